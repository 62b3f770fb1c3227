#include "document/mesh/model.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "base/errors.h"
#include "base/io/io_test_support.h"
#include "base/geom/oriented_box.h"
#include "document/mesh/testing/mesh_fixtures.h"
#include "document/null_object.h"
#include "document/testing/temp_folder.h"

using namespace omb;
using omb::testing::makeCube;
using omb::testing::makeQuadStrip;

namespace {

const matrix4x4<float> kIdentity = matrix4x4<float>::identity();

ImageBlob blob(const std::string& text) { return blobFromString(text); }
std::string text(const ImageBlob& b) { return blobToString(b); }

template <class T>
any_image pattern(uint64_t w, uint64_t h, uint64_t c)
{
    typed_image<T> img(w, h, c);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t k = 0; k < c; ++k) img.at(x, y, k) = T((x + 2 * y + 3 * k) % 100);
    return img;
}

std::string tiffInfo(const ImageBlob& b)
{
    // A folder of this process: test runs of other builds share the temporary folder.
    const omb::testing::TempFolder folder;
    const std::string path = folder / "encoded_page.tif";
    std::ofstream(path, std::ios::binary) << blobToString(b);
    std::string out;
    omb::test::run("tiffinfo " + path, &out);
    return out;
}

} // namespace

TEST(Model, NewModel)
{
    Model m;
    ASSERT_TRUE(m.mesh());
    EXPECT_TRUE(m.mesh()->vertices.empty());
    EXPECT_TRUE(m.textureTypes().empty());
    EXPECT_FALSE(m.selectedFaces());
    EXPECT_FALSE(m.faceFilter());
    EXPECT_EQ(m.faceSize(), 3);
    EXPECT_EQ(meshVertexCount(nullptr), 0u);
    EXPECT_EQ(meshFaceCount(makeCube()), 12u);
}

TEST(Model, TextureStore)
{
    Model m;
    m.setTextureImage(0, blob("a"), Model::DiffuseMap);
    m.setTextureImage(1, blob("b"), Model::DiffuseMap);
    EXPECT_TRUE(blobIsEmpty(m.textureImage(3, Model::DiffuseMap)));
    EXPECT_FALSE(m.hasTextureImage(3, Model::DiffuseMap));
    EXPECT_EQ(m.texturePageCount(Model::DiffuseMap), 2u);
    EXPECT_EQ(text(m.textureImage(1, Model::DiffuseMap)), "b");
    EXPECT_EQ(m.textureImage(1, Model::DiffuseMap).buffer.data(),
              m.textureImage(1, Model::DiffuseMap).buffer.data()); // shared, not copied

    m.setTextureImage(0, blob("o"), Model::OcclusionMap);
    EXPECT_EQ(m.textureTypes(), (std::set<Model::TextureType>{Model::DiffuseMap, Model::OcclusionMap}));
    m.removeTextureImage(0, Model::OcclusionMap);
    EXPECT_FALSE(m.hasTexture(Model::OcclusionMap));
    EXPECT_EQ(m.textureTypes(), (std::set<Model::TextureType>{Model::DiffuseMap}));
    m.removeTextureImage(7, Model::DiffuseMap);
    EXPECT_EQ(m.texturePages(Model::DiffuseMap), (std::set<uint64_t>{0, 1}));
    m.removeTextureImage(0, Model::NormalMap); // absent type: nothing
}

TEST(Model, AppendRenumbersPagesAfterUsedAndStoredOnes)
{
    Model a; // texture faces on pages 0, 1, 2
    auto mesh = makeQuadStrip();
    mesh->texFaces[3].page = 2;
    a.setMesh(mesh);
    Model b;
    b.setMesh(makeQuadStrip());
    b.setTextureImage(0, blob("b0"), Model::DiffuseMap);
    b.setTextureImage(1, blob("b1"), Model::DiffuseMap);
    a.append(b, kIdentity);
    EXPECT_EQ(a.texturePages(Model::DiffuseMap), (std::set<uint64_t>{3, 4}));
    EXPECT_EQ(text(a.textureImage(4, Model::DiffuseMap)), "b1");
    EXPECT_EQ(a.mesh()->texFaces[6].page, 4);

    // A mesh without texture faces but with stored pages: the stored pages stay.
    Model c;
    c.setMesh(makeCube());
    c.setTextureImage(0, blob("c0"), Model::DiffuseMap);
    c.setTextureImage(1, blob("c1"), Model::NormalMap);
    c.append(b, kIdentity);
    EXPECT_EQ(text(c.textureImage(0, Model::DiffuseMap)), "c0");
    EXPECT_EQ(text(c.textureImage(1, Model::NormalMap)), "c1");
    EXPECT_EQ(c.texturePages(Model::DiffuseMap), (std::set<uint64_t>{0, 2, 3}));

    Model empty;
    empty.append(b, kIdentity);
    EXPECT_EQ(empty.texturePages(Model::DiffuseMap), (std::set<uint64_t>{0, 1}));
    EXPECT_TRUE(empty.mesh()->hasUV());
}

TEST(Model, AppendWithoutMesh)
{
    Model a, b;
    a.setMesh(nullptr);
    b.setTextureImage(0, blob("x"), Model::DiffuseMap);
    try {
        a.append(b, kIdentity);
        FAIL();
    } catch (const null_mesh& e) {
        EXPECT_STREQ(e.what(), "Null mesh");
    }
    EXPECT_TRUE(a.textureTypes().empty());
    EXPECT_THROW(b.append(a, kIdentity), null_mesh);
    EXPECT_TRUE(b.mesh()->vertices.empty());
}

TEST(Model, Extractions)
{
    Model m;
    m.setMesh(makeQuadStrip());
    m.setFaceSize(4);
    for (uint64_t p = 0; p < 4; ++p) {
        m.setTextureImage(p, blob("d" + std::to_string(p)), Model::DiffuseMap);
        m.setTextureImage(p, blob("n" + std::to_string(p)), Model::NormalMap);
    }
    auto page = m.extractPage(1);
    EXPECT_EQ(page->faceSize(), 3);
    EXPECT_EQ(page->texturePages(Model::DiffuseMap), (std::set<uint64_t>{0}));
    EXPECT_EQ(text(page->textureImage(0, Model::NormalMap)), "n1");
    EXPECT_EQ(page->textureImage(0, Model::NormalMap).buffer.data(),
              m.textureImage(1, Model::NormalMap).buffer.data());
    EXPECT_EQ(page->mesh()->faces.size(), 2u);

    auto region = m.extractRegion(OrientedBox{matrix3x3<double>::identity(), {1, 0.5, 0}, {4, 4, 4}}, 0);
    EXPECT_EQ(region->faceSize(), 4);
    EXPECT_TRUE(region->textureTypes().empty());
    EXPECT_EQ(region->mesh()->faces.size(), 4u);
    EXPECT_EQ(m.extractFaces({1})->faceSize(), 4);
}

TEST(EncodeImageBlob, TiledDeflateTiffWithThePredictorOfTheType)
{
    OMB_REQUIRE_TOOL("tiffinfo");
    struct Case {
        any_image image;
        const char* predictor; // text tiffinfo prints, or null for none
    };
    const std::vector<Case> cases = {
        {pattern<uint8_t>(300, 20, 3), "horizontal differencing"},
        {pattern<float>(40, 30, 1), "floating point predictor"},
        {pattern<int16_t>(20, 20, 1), nullptr},
    };
    for (const Case& c : cases) {
        const ImageBlob b = encodeImageBlob(c.image, ImageFormatNone);
        ASSERT_EQ(detectImageFormatOfBlob(b), ImageFormatTIFF);
        const std::string info = tiffInfo(b);
        EXPECT_NE(info.find("Tile Width: 256 Tile Length: 256"), std::string::npos) << info;
        EXPECT_NE(info.find("AdobeDeflate"), std::string::npos) << info;
        if (c.predictor)
            EXPECT_NE(info.find(c.predictor), std::string::npos) << info;
        else
            EXPECT_EQ(info.find("Predictor"), std::string::npos) << info;
        const any_image back = decodeImageBlob(b);
        EXPECT_EQ(back.width(), c.image.width());
        EXPECT_EQ(back.dataType(), c.image.dataType());
    }
}

TEST(EncodeImageBlob, OtherFormatsAndEmptyImages)
{
    const ImageBlob jpeg = encodeImageBlob(pattern<uint8_t>(16, 16, 3), ImageFormatJPEG);
    EXPECT_EQ(detectImageFormatOfBlob(jpeg), ImageFormatJPEG);
    EXPECT_THROW(encodeImageBlob(any_image(), ImageFormatNone), empty_image);
}

TEST(DecodeImageBlobUInt8, ConvertsToBytes)
{
    const ImageBlob b = encodeImageBlob(pattern<uint16_t>(8, 4, 3), ImageFormatPNG);
    const typed_image<uint8_t> img = decodeImageBlobUInt8(b, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    ASSERT_EQ(img.width(), 8u);
    EXPECT_EQ(img.channels(), 3u);
    EXPECT_TRUE(decodeImageBlobUInt8(ImageBlob(), {}).empty());
}
