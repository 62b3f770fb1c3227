#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/errors.h"
#include "base/io/io_test_support.h"
#include "base/io/zip_reader.h"
#include "base/io/zip_writer.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/testing/mesh_fixtures.h"
#include "document/mesh/testing/raw_mesh_codec.h"
#include "document/testing/temp_folder.h"

using namespace omb;
using omb::testing::makeQuadStrip;
using omb::testing::RawMeshCodec;
using omb::testing::TempFolder;

namespace {

std::string output(const std::string& command)
{
    std::string out;
    omb::test::run(command, &out);
    return out;
}

ImageBlob jpegPage(int seed)
{
    typed_image<uint8_t> img(24, 16, 3);
    for (uint64_t y = 0; y < 16; ++y)
        for (uint64_t x = 0; x < 24; ++x)
            for (int c = 0; c < 3; ++c) img.at(x, y, c) = uint8_t(x * 7 + y * 3 + c * 40 + seed);
    return encodeImageBlob(img, ImageFormatJPEG);
}

ImageBlob pngPage(int seed)
{
    typed_image<uint8_t> img(8, 8, 1);
    for (uint64_t y = 0; y < 8; ++y)
        for (uint64_t x = 0; x < 8; ++x) img.at(x, y) = uint8_t(x * y + seed);
    return encodeImageBlob(img, ImageFormatPNG);
}

// Writes an archive by hand: doc.xml and the given entries.
void writeArchiveByHand(const std::string& path, const std::string& doc,
                        const std::vector<std::pair<std::string, std::string>>& entries)
{
    ZipWriter zip;
    zip.create(path);
    for (const auto& [name, data] : entries) zip.writeFile(name, data, false);
    zip.writeFile("doc.xml", doc, true);
    zip.close();
}

class MeshModelArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        codec = std::make_shared<RawMeshCodec>();
        setMeshEntryCodec(codec);
    }
    void TearDown() override { setMeshEntryCodec(nullptr); }

    // A textured model: the quad strip, a diffuse texture with pages 0 and 1
    // (JPEG), a labelled normal map with page 1 (PNG) and a shadow map.
    MeshModelPtr texturedModel()
    {
        auto m = makeSharedMeshModel();
        m->setModel(makeQuadStrip());
        m->setPageImage(0, jpegPage(0), Model::DiffuseMap);
        m->setPageImage(1, jpegPage(9), Model::DiffuseMap);
        m->setPageImage(1, pngPage(3), Model::NormalMap);
        m->texture(Model::NormalMap)->setLabel("normals of the strip");
        m->texture(Model::NormalMap)->setMeta("BuildTexture/texture_size", "4096");
        m->setPageImage(0, pngPage(5), Model::DelightingShadowMap);
        m->setPageScale(1, {0.5, 0.25});
        m->setMeta("ImportModel/mesh_face_size", "4");
        m->setOwnColor(MeshModel::Color{255, 128, 0, 200});
        m->setBlock({1, 2}, {3});
        return m;
    }

    std::shared_ptr<RawMeshCodec> codec;
    TempFolder dir;
};

} // namespace

TEST_F(MeshModelArchive, SavedArchiveOpensWithZipfileAndXmllint)
{
    auto m = texturedModel();
    const std::string path = dir / "model/model.zip";
    m->writeArchive(path, ProgressCallback());
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    EXPECT_EQ(m->storagePath(), path);
    EXPECT_FALSE(m->isModified());

    OMB_REQUIRE_TOOL("python3");
    // Page bytes as written by us, to compare with what zipfile reads.
    const std::string expected = dir / "expected";
    std::filesystem::create_directories(expected);
    auto dump = [&](const std::string& name, const ImageBlob& b) { std::ofstream(expected + "/" + name, std::ios::binary) << blobToString(b); };
    dump("texture0_0.jpg", jpegPage(0));
    dump("texture0_1.jpg", jpegPage(9));
    dump("texture1_1.png", pngPage(3));
    dump("texture2.png", pngPage(5));
    const std::string script = R"(
import sys, zipfile, os
z = zipfile.ZipFile(sys.argv[1])
print(z.testzip())
for i in z.infolist():
    data = z.read(i.filename)
    same = ''
    p = os.path.join(sys.argv[2], i.filename)
    if os.path.exists(p):
        same = 'same' if open(p, 'rb').read() == data else 'differs'
    print(i.filename, 'deflated' if i.compress_type == zipfile.ZIP_DEFLATED else 'stored', same)
z.extract('doc.xml', sys.argv[2])
)";
    std::ofstream(dir / "check.py") << script;
    const std::string out = output("python3 " + (dir / "check.py") + " " + path + " " + expected);
    EXPECT_EQ(out, "None\n"
                   "mesh.ply deflated \n"
                   "texture0_0.jpg stored same\n"
                   "texture0_1.jpg stored same\n"
                   "texture1_1.png stored same\n"
                   "texture2.png stored same\n"
                   "doc.xml deflated \n");
    OMB_REQUIRE_TOOL("xmllint");
    {
        EXPECT_EQ(omb::test::run("xmllint --noout " + expected + "/doc.xml"), 0);
        const std::string doc = output("xmllint --format " + expected + "/doc.xml");
        EXPECT_NE(doc.find("<model version=\"1.6.0\">"), std::string::npos) << doc;
        EXPECT_NE(doc.find("<textures next_id=\"3\">"), std::string::npos) << doc;
        EXPECT_NE(doc.find("type=\"delighting/shadow\""), std::string::npos) << doc;
        EXPECT_NE(doc.find("<color>#c8ff8000</color>"), std::string::npos) << doc;
    }
}

TEST_F(MeshModelArchive, SavedAndLoadedAgainIsEqual)
{
    auto m = texturedModel();
    const std::string path = dir / "model.zip";
    m->writeArchive(path, ProgressCallback());

    auto back = makeSharedMeshModel(path);
    back->load(ProgressCallback());
    EXPECT_TRUE(back->isLoaded());
    EXPECT_FALSE(back->isModified());
    EXPECT_EQ(back->meshSlot().state, MeshModel::MeshSlot::Stored);
    const auto stats = back->statistics();
    EXPECT_EQ(stats.faceCount, 4u);
    EXPECT_EQ(stats.vertexCount, 6u);
    EXPECT_TRUE(stats.hasUV && stats.hasVertexColors && stats.hasVertexConfidence && stats.hasFaceCameras);

    const MeshPtr a = m->model();
    const MeshPtr b = back->model();
    EXPECT_EQ(b->vertices, a->vertices);
    EXPECT_EQ(b->faces, a->faces);
    EXPECT_EQ(b->texCoords, a->texCoords);
    EXPECT_EQ(b->texFaces, a->texFaces);
    EXPECT_EQ(b->faceCameras(), a->faceCameras());
    EXPECT_EQ(b->colors(), a->colors());
    EXPECT_TRUE(b->hasVertexConfidence());

    ASSERT_EQ(back->textures().size(), 3u);
    for (const auto& t : m->textures()) {
        const auto u = back->textureByKey(t->key());
        ASSERT_TRUE(u);
        EXPECT_EQ(u->type(), t->type());
        EXPECT_EQ(u->label(), t->label());
        EXPECT_EQ(back->pageIndexesByKey(t->key()), m->pageIndexesByKey(t->key()));
        for (size_t p : m->pageIndexesByKey(t->key()))
            EXPECT_EQ(blobToString(back->pageImageByKey(t->key(), p, false)),
                      blobToString(m->pageImageByKey(t->key(), p, false)));
    }
    EXPECT_EQ(back->textureByKey(1)->Object::meta().get("BuildTexture/texture_size"), "4096");
    EXPECT_EQ(back->activeKey(), 0);
    EXPECT_EQ(back->pageScale(1), (std::pair<double, double>(0.5, 0.25)));
    EXPECT_EQ(back->meshFaceSize(), 4);
    EXPECT_EQ(back->ownColor(), (MeshModel::Color{255, 128, 0, 200}));
    EXPECT_EQ(back->blockIndex(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(back->blockNode(), (std::vector<int32_t>{3}));
    EXPECT_EQ(back->nextTextureKey(), 3);
}

TEST_F(MeshModelArchive, OneDiffusePageWritesTheOldForm)
{
    auto m = makeSharedMeshModel();
    m->setModel(makeQuadStrip());
    m->setPageImage(0, jpegPage(1), Model::DiffuseMap);
    const std::string path = dir / "model.zip";
    m->writeArchive(path, ProgressCallback());
    ZipReader zip;
    zip.open(path);
    EXPECT_EQ(zip.fileNames(), (std::vector<std::string>{"doc.xml", "mesh.ply", "texture.jpg"}));
    std::string doc;
    zip.readFile("doc.xml", doc);
    EXPECT_NE(doc.find("<model version=\"1.2.0\">"), std::string::npos) << doc;
    EXPECT_NE(doc.find("<texture path=\"texture.jpg\"/>"), std::string::npos) << doc;
    EXPECT_EQ(doc.find("<textures"), std::string::npos) << doc;

    m->texture(Model::DiffuseMap)->setBands({"Grey"});
    m->setModified(true, 0);
    m->writeArchive(path, ProgressCallback());
    ZipReader again;
    again.open(path);
    again.readFile("doc.xml", doc);
    EXPECT_NE(doc.find("version=\"1.6.0\""), std::string::npos) << doc;
}

TEST_F(MeshModelArchive, UnchangedModelWritesNothing)
{
    auto m = texturedModel();
    const std::string path = dir / "model.zip";
    m->writeArchive(path, ProgressCallback());
    const auto time = std::filesystem::last_write_time(path);
    const int writes = codec->writes;
    auto back = makeSharedMeshModel(path);
    back->load(ProgressCallback());
    back->writeArchive(path, ProgressCallback());
    EXPECT_EQ(codec->writes, writes);
    EXPECT_EQ(std::filesystem::last_write_time(path), time);
    m->writeArchive(path, ProgressCallback()); // saved model, all slots Stored
    EXPECT_EQ(codec->writes, writes);
}

TEST_F(MeshModelArchive, APageThatCannotBeStoredFailsTheSave)
{
    auto m = texturedModel();
    const std::string path = dir / "model.zip";
    m->writeArchive(path, ProgressCallback());
    const std::string before = output("md5sum " + path);
    for (const ImageBlob& bad : {ImageBlob(), blobFromString("not an image at all, just text")}) {
        m->setPageImage(3, bad, Model::DiffuseMap);
        EXPECT_NE(omb::test::messageOf([&] { m->writeArchive(path, ProgressCallback()); }).find("Can't save texture page 3"),
                  std::string::npos);
        EXPECT_TRUE(m->isModified());
        EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
        EXPECT_EQ(output("md5sum " + path), before);
        EXPECT_EQ(m->pageSlot(m->texture(Model::DiffuseMap)->key(), 3).state, MeshModel::PageSlot::Unsaved);
    }
}

TEST_F(MeshModelArchive, AModelNeverLoadedIsLoadedBeforeWriting)
{
    const std::string path = dir / "a/model.zip";
    texturedModel()->writeArchive(path, ProgressCallback());
    auto stored = makeSharedMeshModel(path);
    ASSERT_FALSE(stored->isLoaded());
    const std::string copy = dir / "b/model.zip";
    stored->writeArchive(copy, ProgressCallback());
    EXPECT_TRUE(stored->isLoaded());
    auto back = makeSharedMeshModel(copy);
    back->load(ProgressCallback());
    EXPECT_EQ(back->model()->faces.size(), 4u);
    EXPECT_EQ(back->textures().size(), 3u);
    EXPECT_EQ(back->pageCount(Model::DiffuseMap), 2u);

    // A model whose archive cannot be read is not written over it.
    auto broken = makeSharedMeshModel(dir / "missing/model.zip");
    EXPECT_THROW(broken->writeArchive(copy, ProgressCallback()), file_io_error);
    back = makeSharedMeshModel(copy);
    back->load(ProgressCallback());
    EXPECT_EQ(back->model()->faces.size(), 4u);
}

TEST_F(MeshModelArchive, SavingWithoutPathNeedsAFrame)
{
    auto m = makeSharedMeshModel();
    EXPECT_EQ(omb::test::messageOf([&] { m->save(); }), "Null frame");
}

TEST_F(MeshModelArchive, MeshReadOnDemandAndShared)
{
    const std::string path = dir / "model.zip";
    texturedModel()->writeArchive(path, ProgressCallback());
    auto m = makeSharedMeshModel(path);
    m->load(ProgressCallback());
    const int reads = codec->reads;
    std::vector<std::thread> threads;
    std::vector<MeshPtr> got(4);
    const MeshPtr held = m->model();
    for (int i = 0; i < 4; ++i) threads.emplace_back([&, i] { got[i] = m->model(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(codec->reads, reads + 1);
    for (const auto& g : got) EXPECT_EQ(g, held);

    const MeshPtr kept = m->model(true);
    EXPECT_EQ(kept, held);
    EXPECT_EQ(m->meshSlot().state, MeshModel::MeshSlot::Stored); // found in the cache, not read

    auto n = makeSharedMeshModel(path);
    n->load(ProgressCallback());
    const MeshPtr first = n->model(true);
    EXPECT_EQ(n->meshSlot().state, MeshModel::MeshSlot::Kept);
    EXPECT_EQ(n->model(), first);
    n->setModified(true, 0);
    n->writeArchive(path, ProgressCallback());
    EXPECT_EQ(n->meshSlot().state, MeshModel::MeshSlot::Stored);
    const int before = codec->reads;
    EXPECT_EQ(n->model(), first); // still held here: the weak cache finds it
    EXPECT_EQ(codec->reads, before);
}

TEST_F(MeshModelArchive, DocumentForms)
{
    const std::string mesh = [] {
        std::ostringstream out;
        Model m;
        m.setMesh(makeQuadStrip());
        RawMeshCodec().writeMesh(out, m, MeshEntryWriteOptions{});
        return out.str();
    }();
    const std::string page = blobToString(pngPage(1));
    const std::string path = dir / "model.zip";
    // Direct "texture" elements followed by "textures": only the latter count.
    writeArchiveByHand(path,
                       "<model version=\"1.6.0\"><mesh path=\"MESH.PLY\"/>"
                       "<texture path=\"a.png\"/>"
                       "<textures next_id=\"9\"><texture id=\"4\" type=\"bogus\" label=\"L\">"
                       "<page path=\"a.png\" id=\"2\"/></texture></textures>"
                       "<pages><page id=\"1\"><scale x=\"0\" y=\"0\"/></page><page id=\"-2\"><scale x=\"3\" y=\"3\"/>"
                       "</page></pages>"
                       "<params><dataType>uint16</dataType><color>#ff8000</color></params></model>",
                       {{"mesh.ply", mesh}, {"a.png", page}});
    auto m = makeSharedMeshModel(path);
    m->load(ProgressCallback());
    ASSERT_EQ(m->textures().size(), 1u);
    const auto t = m->textures()[0];
    EXPECT_EQ(t->key(), 4);
    EXPECT_EQ(t->type(), Model::DiffuseMap); // an unknown name reads as diffuse
    EXPECT_EQ(t->label(), "L");
    EXPECT_EQ(m->pageIndexesByKey(4), (std::set<size_t>{2}));
    EXPECT_EQ(m->nextTextureKey(), 9);
    EXPECT_EQ(m->pageScale(1), (std::pair<double, double>(1, 1)));
    EXPECT_EQ(m->pageScale(uint64_t(-2)), (std::pair<double, double>(1, 1)));
    EXPECT_EQ(m->dataType(), DataType16u);
    EXPECT_EQ(m->ownColor(), (MeshModel::Color{255, 128, 0, 255}));
    EXPECT_EQ(m->model()->faces.size(), 4u);

    // The old form: two elements of one type make one texture with two pages;
    // equal ids: the later one wins.
    const std::string old = dir / "old.zip";
    writeArchiveByHand(old,
                       "<model version=\"1.2.0\"><texture path=\"a.png\" id=\"1\"/><texture path=\"b.png\" id=\"3\"/>"
                       "<texture path=\"c.png\" id=\"3\"/><params><bands><band label=\"Grey\"/></bands></params></model>",
                       {{"a.png", page}, {"b.png", page}, {"c.png", blobToString(pngPage(7))}});
    auto o = makeSharedMeshModel(old);
    o->load(ProgressCallback());
    ASSERT_EQ(o->textures().size(), 1u);
    EXPECT_EQ(o->pageIndexesByKey(0), (std::set<size_t>{1, 3}));
    EXPECT_EQ(blobToString(o->pageImageByKey(0, 3, false)), blobToString(pngPage(7)));
    EXPECT_EQ(o->textures()[0]->bands(), (std::vector<std::string>{"Grey"}));
    EXPECT_EQ(o->meshSlot().state, MeshModel::MeshSlot::Unsaved); // no mesh element
}

TEST_F(MeshModelArchive, LevelOfDetailPathStaysBesideTheArchive)
{
    const std::string path = dir / "model.zip";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"lod1.tls", dir / "lod1.tls"}, {"/etc/passwd", ""}, {"../outside.tls", ""}, {"sub/x.tls", ""}};
    for (const auto& [written, expected] : cases) {
        writeArchiveByHand(path, "<model version=\"1.6.0\"><lod path=\"" + written + "\" dirty=\"true\"/></model>", {});
        auto m = makeSharedMeshModel(path);
        ::testing::internal::CaptureStdout();
        m->load(ProgressCallback());
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(m->path(), expected) << written;
        if (expected.empty()) {
            EXPECT_NE(out.find("Warning: "), std::string::npos) << written;
            EXPECT_TRUE(m->files().count(path) && m->files().size() == 1) << written;
        }
    }
    // Saved again, a bare name is written relative to the archive.
    writeArchiveByHand(path, "<model version=\"1.6.0\"><lod path=\"lod1.tls\"/></model>", {});
    auto m = makeSharedMeshModel(path);
    m->load(ProgressCallback());
    const std::string copy = dir / "copy.zip";
    m->writeArchive(copy, ProgressCallback());
    ZipReader zip;
    zip.open(copy);
    std::string doc;
    zip.readFile("doc.xml", doc);
    EXPECT_NE(doc.find("<lod path=\"lod1.tls\" dirty=\"false\"/>"), std::string::npos) << doc;
}

TEST_F(MeshModelArchive, ReadingErrors)
{
    const std::string path = dir / "model.zip";
    struct Case {
        std::string doc;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"<document/>", {}, "Invalid model document"},
        {"<model version=\"99.0.0\"/>", {}, "Unsupported project version"},
        {"", {}, "Empty XML data"},
        {"<model", {}, "XML syntax error"},
        {"<model><mesh path=\"gone.ply\"/></model>", {}, "Can't find file: gone.ply"},
        {"<model><textures><texture id=\"1\"/><texture id=\"1\"/></textures></model>", {},
         "Duplicate element keys not allowed"},
    };
    for (const Case& c : cases) {
        writeArchiveByHand(path, c.doc, c.entries);
        auto m = makeSharedMeshModel(path);
        ::testing::internal::CaptureStdout();
        const std::string error = omb::test::messageOf([&] { m->load(ProgressCallback()); });
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.doc;
        EXPECT_FALSE(m->isLoaded());
    }
    writeArchiveByHand(path, "<model><mesh path=\"empty.ply\"/></model>", {{"empty.ply", ""}});
    auto m = makeSharedMeshModel(path);
    m->load(ProgressCallback());
    EXPECT_EQ(omb::test::messageOf([&] { m->model(); }), "Zero mesh size");
    EXPECT_EQ(omb::test::messageOf([&] { m->model(); }), "Zero mesh size");
    writeArchiveByHand(path, "<model><mesh path=\"bad.ply\"/></model>", {{"bad.ply", "garbage"}});
    m = makeSharedMeshModel(path);
    m->load(ProgressCallback());
    EXPECT_EQ(omb::test::messageOf([&] { m->model(); }), "Can't read mesh");
    EXPECT_EQ(omb::test::messageOf([&] { makeSharedMeshModel(dir / "none.zip")->load(ProgressCallback()); }).substr(0, 5),
              "Can't");
}

TEST_F(MeshModelArchive, FirstSaveMakesAFolderOfTheFrame)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    frame->setPath(dir / "frame.zip");
    auto m = texturedModel();
    frame->addAsset(MeshModel::kTypeIndex, m);
    EXPECT_TRUE(m->isValid());
    EXPECT_FALSE(makeSharedMeshModel()->isValid()); // in no chunk

    std::filesystem::create_directories(dir / "model"); // taken: the next free name is used
    m->save();
    EXPECT_EQ(m->storagePath(), dir / "model.1/model.zip");
    EXPECT_TRUE(std::filesystem::exists(dir / "model.1/model.zip"));
    EXPECT_EQ(m->files(), (std::set<std::string>{dir / "model.1/model.zip"}));
    chunk->setActiveModel(-1);
    EXPECT_FALSE(m->isValid());
}
