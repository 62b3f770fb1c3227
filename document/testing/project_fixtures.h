#pragma once
// Small projects for the tests of project saving and opening: a workspace
// with a chunk, a frame and a textured mesh model, the mesh coder that the
// model archive uses while the model formats are not linked in, and folder
// projects that list many chunks and frames.

#include <functional>
#include <memory>
#include <string>

#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "base/xml/xml_io.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_entry_codec.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/testing/mesh_fixtures.h"
#include "document/mesh/testing/raw_mesh_codec.h"
#include "document/workspace/workspace.h"
#include "image/io/image_format.h"

namespace omb::testing {

// A 2 x 1 RGB PNG.
inline std::string tinyPng()
{
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0x00, 0x04, 0xff, 0x01, 0x07, 0x00, 0x01, 0xff,
        0xe2, 0x23, 0x9e, 0x59, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Installs the raw mesh coder for the lifetime of the guard.
class InstalledRawMeshCodec {
public:
    InstalledRawMeshCodec() : codec(std::make_shared<RawMeshCodec>()) { setMeshEntryCodec(codec); }
    ~InstalledRawMeshCodec() { setMeshEntryCodec(nullptr); }
    std::shared_ptr<RawMeshCodec> codec;
};

// A two-page textured quad strip in the frame, as its active model.
inline std::shared_ptr<MeshModel> addTexturedModel(const std::shared_ptr<Frame>& frame, const std::string& label)
{
    auto model = makeSharedMeshModel();
    model->setModel(makeQuadStrip());
    model->setPageImage(0, blobFromString(tinyPng()), Model::DiffuseMap);
    model->setPageImage(1, blobFromString(tinyPng() + std::string()), Model::DiffuseMap);
    frame->addAsset(MeshModel::kTypeIndex, model);
    if (const auto record = model->assetBase()) record->setLabel(label);
    return model;
}

// A workspace with one chunk of one frame that holds a textured model.
inline std::shared_ptr<Workspace> makeProject()
{
    auto workspace = Workspace::create();
    auto chunk = workspace->addChunk();
    addTexturedModel(chunk->frames().front(), "Scan");
    workspace->setMeta("Info/Comment", "a test project");
    return workspace;
}

// Replaces doc.xml of a folder project's archive by its rewritten text.
inline void rewriteDoc(const std::string& archive, const std::function<void(XmlElement&)>& change)
{
    std::string text;
    {
        ZipReader zip;
        zip.open(archive);
        zip.readFile("doc.xml", text);
    }
    XmlElementPtr root = parseXml(text);
    change(*root);
    ZipWriter zip;
    zip.create(archive);
    zip.writeFile("doc.xml", writeXml(*root), true);
    zip.close();
}

// A saved project of one chunk and one frame whose documents then list
// `chunks` chunks (only chunk 0 has an archive) and `frames` frames in
// chunk 0 (only frame 0 has an archive), as a large project lists them.
inline void writeLargeProject(const std::string& folder, int chunks, int frames)
{
    auto w = Workspace::create();
    w->addChunk();
    w->saveAs(folder + "/p.cvx", ProgressCallback());
    rewriteDoc(folder + "/p.files/project.zip", [&](XmlElement& root) {
        XmlElement* list = root.findChild("chunks");
        list->setAttribute("next_id", std::to_string(chunks));
        for (int k = 1; k < chunks; ++k) {
            XmlElement* c = list->addChild("chunk");
            c->setAttribute("id", std::to_string(k));
            c->setAttribute("path", std::to_string(k) + "/chunk.zip");
        }
    });
    rewriteDoc(folder + "/p.files/0/chunk.zip", [&](XmlElement& root) {
        XmlElement* list = root.findChild("frames");
        list->setAttribute("next_id", std::to_string(frames));
        for (int k = 1; k < frames; ++k) {
            XmlElement* f = list->addChild("frame");
            f->setAttribute("id", std::to_string(k));
            f->setAttribute("path", std::to_string(k) + "/frame.zip");
        }
    });
}

} // namespace omb::testing
