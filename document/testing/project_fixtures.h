#pragma once
// Small projects for the tests of project saving and opening: a workspace
// with a chunk, a frame and a textured mesh model, and the mesh coder that
// the model archive uses while the model formats are not linked in.

#include <memory>
#include <string>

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

} // namespace omb::testing
