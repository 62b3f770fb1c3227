#include "document/mesh/mesh_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "base/io/io_test_support.h"
#include "document/mesh/testing/mesh_fixtures.h"
#include "document/testing/signal_log.h"
#include "document/testing/temp_folder.h"

using namespace omb;
using omb::testing::makeQuadStrip;
using omb::testing::SignalLog;
using omb::testing::TempFolder;

namespace {

ImageBlob bytes(const std::string& text) { return blobFromString(text); }

} // namespace

TEST(MeshModel, NewModelInMemory)
{
    auto m = makeSharedMeshModel();
    EXPECT_TRUE(m->isLoaded());
    EXPECT_TRUE(m->isModified());
    EXPECT_EQ(m->statistics().faceCount, 0u);
    EXPECT_FALSE(m->statistics().hasUV);
    EXPECT_EQ(m->bands(), (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(m->dataType(), DataType8u);
    EXPECT_TRUE(m->isLodDirty());
    EXPECT_TRUE(m->textures().empty());
    EXPECT_EQ(m->nextTextureKey(), 0);
    EXPECT_EQ(m->activeKey(), -1);
    EXPECT_TRUE(m->region().isEmpty());
    EXPECT_EQ(MeshModel::defaultColor(), (MeshModel::Color{128, 128, 176, 255}));
    ASSERT_TRUE(m->model());
    EXPECT_TRUE(m->model()->vertices.empty());
    EXPECT_EQ(m->memoryUsage(), 1u);
    EXPECT_EQ(m->unsavedSize(), 1u);
    m->setModified(false, 0);
    EXPECT_EQ(m->unsavedSize(), 0u);
    EXPECT_TRUE(m->files().empty());

    auto stored = makeSharedMeshModel("/somewhere/model.zip");
    EXPECT_FALSE(stored->isLoaded());
    EXPECT_FALSE(stored->isModified());
    EXPECT_EQ(stored->storagePath(), "/somewhere/model.zip");
}

TEST(MeshModel, ChangeMasks)
{
    SignalLog log;
    auto m = makeSharedMeshModel();
    m->setModified(true, 0);
    m->setModified(false, 0);
    EXPECT_TRUE(log.masksOf(m.get()).empty());
    m->setModified(true, MeshModel::ChangedTextures);
    EXPECT_EQ(log.masksOf(m.get()), (std::vector<int>{512}));
    m->setSignalsBlocked(true);
    m->setModified(true, MeshModel::ChangedTextures);
    EXPECT_EQ(log.masksOf(m.get()).size(), 1u);
    EXPECT_TRUE(m->isModified());
}

TEST(MeshModel, DestroyingRemovesNewFiles)
{
    TempFolder dir;
    std::ofstream(dir / "a.tmp") << "a";
    std::ofstream(dir / "b.tmp") << "b";
    std::filesystem::create_directories(dir / "busy/inside");
    {
        auto m = makeSharedMeshModel();
        m->noteNewFile(dir / "a.tmp");
        m->noteNewFile(dir / "busy"); // a folder: reported, the next one still removed
        m->noteNewFile(dir / "b.tmp");
        ::testing::internal::CaptureStderr();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.tmp"));
    EXPECT_FALSE(std::filesystem::exists(dir / "b.tmp"));
}

TEST(MeshModelTextures, KeysAndActiveTextures)
{
    SignalLog log;
    auto m = makeSharedMeshModel();
    auto first = m->addTexture(Model::DiffuseMap);
    EXPECT_EQ(first->key(), 0);
    EXPECT_EQ(m->activeKey(), 0);
    EXPECT_EQ(m->activeKeyOfType(Model::DiffuseMap), 0);
    EXPECT_EQ(m->nextTextureKey(), 1);
    EXPECT_EQ(log.masksOf(m.get()), (std::vector<int>{512}));
    auto second = m->addTexture(Model::DiffuseMap);
    EXPECT_EQ(second->key(), 1);
    EXPECT_EQ(m->activeKey(), 0);
    EXPECT_EQ(m->activeKeyOfType(Model::DiffuseMap), 0);

    m->createTexture(5, Model::OcclusionMap);
    EXPECT_EQ(m->nextTextureKey(), 6);
    EXPECT_EQ(omb::test::messageOf([&] { m->createTexture(5, Model::NormalMap); }), "Duplicate element keys not allowed");
    EXPECT_EQ(m->texture(Model::OcclusionMap)->key(), 5);
    EXPECT_FALSE(m->texture(Model::NormalMap));
    EXPECT_EQ(m->activeKeyOfType(Model::NormalMap), -1);

    m->setActiveTexture(Model::DiffuseMap, 3);
    EXPECT_EQ(m->activeKey(), 3);
    m->setActiveTexture(Model::OcclusionMap, 3);
    EXPECT_EQ(m->activeKey(), 3);
    EXPECT_EQ(m->activeKeyOfType(Model::OcclusionMap), 3);
    EXPECT_EQ(m->activeTexture()->key(), 0); // key 3 names no texture: the first
    EXPECT_EQ(log.masksOf(m.get()).back(), 2048);

    m->removeTexture(0);
    EXPECT_EQ(m->activeTexture()->key(), 1);

    m->setMeta("atlas/atlas_width", "8");
    m->setMeta("BuildTexture/duration", "3");
    m->setMeta("BuildModel/duration", "5");
    m->clearTextures();
    EXPECT_TRUE(m->textures().empty());
    EXPECT_EQ(m->nextTextureKey(), 0);
    EXPECT_EQ(m->Object::meta().keys().count("BuildModel/duration"), 1u);
    EXPECT_EQ(m->Object::meta().size(), 1u + 2u); // the origin stamps stay
    EXPECT_EQ(m->addTexture(Model::DiffuseMap)->key(), 0);
    EXPECT_EQ(m->activeKeyOfType(Model::DiffuseMap), 0);

    auto empty = makeSharedMeshModel();
    SignalLog quiet;
    empty->clearTextures();
    EXPECT_TRUE(quiet.masksOf(empty.get()).empty());
}

TEST(MeshModelTextures, Bands)
{
    auto m = makeSharedMeshModel();
    auto t = m->addTexture(Model::DiffuseMap);
    t->setBands({"Red", "ALPHA", "Green"});
    EXPECT_EQ(t->bands(), (std::vector<std::string>{"Red", "Green"}));
    t->setLabel("colour");
    auto copy = m->addTextureCopy(t);
    EXPECT_EQ(copy->label(), "colour");
    EXPECT_EQ(copy->key(), 1);
    EXPECT_EQ(copy->owner(), m);
}

TEST(MeshModelMeta, LegacyKeys)
{
    auto m = makeSharedMeshModel();
    m->setMeta("model/resolution", "0.01");
    m->setMeta("BuildModel/duration", "10");
    m->setMeta("model/duration", "20");
    m->setMeta("atlas/atlas_width", "4096");
    m->setMeta("atlas/atlas_height", "8192");
    MetaData meta = m->meta();
    EXPECT_EQ(meta.get("BuildModel/resolution"), "0.01");
    EXPECT_FALSE(meta.contains("model/resolution"));
    EXPECT_EQ(meta.get("BuildModel/duration"), "20");
    EXPECT_EQ(meta.get("BuildTexture/texture_size"), "8192");
    EXPECT_TRUE(m->Object::meta().contains("model/resolution"));

    EXPECT_EQ(m->meshFaceSize(), 3);
    m->setMeta("model/mesh_face_size", "4");
    EXPECT_EQ(m->meshFaceSize(), 4);
    m->setMeta("model/mesh_face_size", "true");
    EXPECT_EQ(m->meshFaceSize(), 1);
    m->setMeta("model/mesh_face_size", "x");
    EXPECT_EQ(m->meshFaceSize(), 0);
    m->setMeshFaceSize(3);
    m->setMeshFaceSize(4);
    EXPECT_EQ(m->Object::meta().get("ImportModel/mesh_face_size"), "4");
    m->setMeshFaceSize(3);
    EXPECT_FALSE(m->Object::meta().contains("ImportModel/mesh_face_size"));
}

TEST(MeshModelMeta, TextureKeysMoveToTheActiveTexture)
{
    auto m = makeSharedMeshModel();
    auto t = m->addTexture(Model::DiffuseMap);
    m->setMeta("BuildTexture/blending_mode", "1");
    t->setMeta("BuildTexture/blending_mode", "2");
    t->setMeta("BuildTexture/fill_holes", "true");
    m->moveTextureMetaToTexture();
    EXPECT_EQ(t->Object::meta().get("BuildTexture/blending_mode"), "2");
    EXPECT_EQ(t->Object::meta().get("BuildTexture/fill_holes"), "true");
    EXPECT_FALSE(m->Object::meta().hasGroup("BuildTexture"));

    auto plain = makeSharedMeshModel();
    plain->setModified(false, 0);
    plain->moveTextureMetaToTexture();
    EXPECT_FALSE(plain->isModified());
}

TEST(MeshModelPages, SetGetRemove)
{
    SignalLog log;
    auto m = makeSharedMeshModel();
    std::vector<std::set<size_t>> changed;
    const size_t id = Texture::pagesChanged().connect(
        [&](const Texture*, const std::set<size_t>& pages) { changed.push_back(pages); });
    m->setPageImage(0, bytes("occ"), Model::OcclusionMap);
    auto t = m->texture(Model::OcclusionMap);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->key(), 0);
    EXPECT_EQ(m->pageSlot(0, 0).state, MeshModel::PageSlot::Unsaved);
    EXPECT_EQ(log.masksOf(m.get()), (std::vector<int>{512, 512}));
    EXPECT_EQ(blobToString(m->pageImage(0, Model::OcclusionMap)), "occ");
    EXPECT_TRUE(blobIsEmpty(m->pageImage(0, Model::NormalMap)));
    EXPECT_EQ(m->pageCount(Model::NormalMap), 0u);
    EXPECT_TRUE(blobIsEmpty(m->pageImageByKey(0, 9, true)));
    EXPECT_EQ(m->pageSlot(0, 9).state, MeshModel::PageSlot::Unsaved);

    m->removePagesByKey(0, {4, 5}); // not there: still reported
    EXPECT_EQ(changed.back(), (std::set<size_t>{4, 5}));
    EXPECT_EQ(log.masksOf(m.get()).back(), 512);
    EXPECT_EQ(m->pageCountByKey(0), 1u);
    m->removePage(0, Model::OcclusionMap);
    EXPECT_EQ(m->pageCountByKey(0), 0u);
    Texture::pagesChanged().disconnect(id);

    EXPECT_EQ(m->pageScale(7), (std::pair<double, double>(1, 1)));
    m->setPageScale(7, {2, 3});
    EXPECT_EQ(m->pageScale(7), (std::pair<double, double>(2, 3)));
}

TEST(MeshModelPages, RemoveUnusedPagesRenumbers)
{
    SignalLog log;
    auto m = makeSharedMeshModel();
    auto mesh = makeQuadStrip();
    for (auto& t : mesh->texFaces) t.page = t.page == 0 ? 2 : 5;
    m->setModel(mesh);
    for (uint64_t p : {0, 2, 3, 5}) {
        m->setPageImage(p, bytes("d" + std::to_string(p)), Model::DiffuseMap);
        m->setPageImage(p, bytes("n" + std::to_string(p)), Model::NormalMap);
    }
    const size_t before = log.masksOf(m.get()).size();
    m->removeUnusedPages();
    EXPECT_EQ(m->pageIndexes(Model::DiffuseMap), (std::set<size_t>{0, 1}));
    EXPECT_EQ(blobToString(m->pageImage(1, Model::NormalMap)), "n5");
    EXPECT_EQ(m->model()->texFaces[3].page, 1);
    EXPECT_EQ(mesh->texFaces[3].page, 5); // a copy was installed
    const std::vector<int> masks = log.masksOf(m.get());
    EXPECT_EQ(std::vector<int>(masks.begin() + before, masks.end()), (std::vector<int>{256, 512}));

    m->setPageImage(2, bytes("extra"), Model::DiffuseMap);
    const size_t again = log.masksOf(m.get()).size();
    m->removeUnusedPages();
    EXPECT_EQ(m->pageIndexes(Model::DiffuseMap), (std::set<size_t>{0, 1}));
    const std::vector<int> later = log.masksOf(m.get());
    EXPECT_EQ(std::vector<int>(later.begin() + again, later.end()), (std::vector<int>{512}));
}

TEST(MeshModelContent, ToModelAndAssignModel)
{
    auto m = makeSharedMeshModel();
    m->setModel(makeQuadStrip());
    EXPECT_EQ(m->statistics().faceCount, 4u);
    EXPECT_TRUE(m->statistics().hasUV);
    EXPECT_TRUE(m->statistics().hasFaceCameras);
    m->setPageImage(0, bytes("d0"), Model::DiffuseMap);
    m->setPageImage(0, bytes("shadow"), Model::DelightingShadowMap);
    m->setMeshFaceSize(4);
    const ModelPtr model = m->toModel(false);
    EXPECT_EQ(model->textureTypes(), (std::set<Model::TextureType>{Model::DiffuseMap}));
    EXPECT_EQ(model->faceSize(), 4);
    EXPECT_EQ(model->mesh(), m->model());

    auto other = makeSharedMeshModel();
    other->assignModel(*model);
    EXPECT_EQ(other->model(), model->mesh());
    EXPECT_EQ(blobToString(other->pageImage(0, Model::DiffuseMap)), "d0");
    EXPECT_EQ(other->meshFaceSize(), 4);
    EXPECT_EQ(other->textures().size(), 1u);
}
