#include "tasks/custom_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "tasks/task_enums.h"

namespace omb {
namespace {

TEST(CustomTypes, CodesAreStableAndDistinct)
{
    const int32_t a = Variant::typeCodeOf<BlendingMode>();
    const int32_t b = Variant::typeCodeOf<GLViewpoint>();
    EXPECT_GE(a, 65536);
    EXPECT_GE(b, 65536);
    EXPECT_NE(a, b);
    EXPECT_EQ(Variant::typeCodeOf<BlendingMode>(), a);
}

TEST(CustomTypes, ConcurrentFirstUseGivesOneCodePerType)
{
    std::vector<int32_t> codes(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&codes, i] {
            codes[i] = i % 2 ? Variant::typeCodeOf<TrajectoryFormat>() : Variant::typeCodeOf<RasterFormat>();
        });
    for (auto& t : threads) t.join();
    for (int i = 2; i < 8; ++i) EXPECT_EQ(codes[i], codes[i % 2]);
    EXPECT_NE(codes[0], codes[1]);
}

TEST(CustomTypes, ReadingAnotherTypeGivesTheDefault)
{
    const Variant ds(DataSource(5));
    EXPECT_EQ(ds.value<BlendingMode>(), BlendingMode(0));
    EXPECT_EQ(Variant().value<BlendingMode>(), BlendingMode(0));
    EXPECT_FALSE(Variant(DataSource(2)) == Variant(ImageFormat(2)));
    EXPECT_EQ(Variant(5).value<bbox2<double>>(), bbox2<double>());
    EXPECT_TRUE(Variant(5).value<bbox2<double>>().isEmpty());
    EXPECT_EQ(Variant().value<matrix4x4<double>>(), matrix4x4<double>());
    const GLViewpoint vp = Variant().value<GLViewpoint>();
    EXPECT_EQ(vp.cx, 100);
    EXPECT_EQ(vp.angle, 30.0);
    EXPECT_EQ(vp.R, matrix3x3<double>::identity());
}

TEST(CustomTypes, CopiesAreIndependentAndNaNNeverEquals)
{
    Variant a(vector3<double>{1, 2, 3});
    Variant b = a;
    static_cast<vector3<double>*>(b.customData()->get())->x = 9;
    EXPECT_EQ(a.value<vector3<double>>().x, 1);
    EXPECT_FALSE(Variant(vector3<double>{NAN, 0, 0}) == Variant(vector3<double>{NAN, 0, 0}));
    EXPECT_FALSE(Variant(vector2<double>{NAN, 0}) == Variant(vector2<double>{NAN, 0}));
}

TEST(CustomTypes, ProjectionsAndPalettes)
{
    const OrthoProjection plain = Variant().value<OrthoProjection>();
    EXPECT_TRUE(plain.isIdentity());
    EXPECT_FALSE(plain.isDefined());
    EXPECT_EQ(plain.radius, 1.0);
    OrthoProjection p(CoordinateSystem::fromCode(4326), matrix4x4<double>::identity());
    p.surface = OrthoProjection::Cylinder;
    const Variant vp(p);
    EXPECT_EQ(vp.value<OrthoProjection>(), p);
    EXPECT_FALSE(vp == Variant(OrthoProjection()));

    EXPECT_TRUE(Variant(3).value<Palette>().empty());
    const Variant spectrum(Palette::preset(Spectrum));
    EXPECT_EQ(spectrum.value<Palette>(), Palette::preset(Spectrum));
    Palette reordered = Palette::preset(Spectrum);
    std::swap(reordered[0], reordered[1]);
    EXPECT_FALSE(spectrum == Variant(reordered));
    EXPECT_NE(Variant::typeCodeOf<Palette>(), Variant::typeCodeOf<OrthoProjection>());
}

TEST(CustomTypes, EnumerationsConvertToAndFromIntegers)
{
    int out = -1;
    EXPECT_TRUE(enumToInt(Variant(ModelFormat::ModelFormatPLY), out));
    EXPECT_EQ(out, 4);
    out = -1;
    EXPECT_FALSE(enumToInt(Variant(7), out));
    EXPECT_FALSE(enumToInt(Variant(vector3<double>{}), out));
    EXPECT_EQ(out, -1);
    const Variant v = enumFromInt(77, Variant::typeCodeOf<ModelFormat>());
    EXPECT_EQ(v.typeCode(), Variant::typeCodeOf<ModelFormat>());
    EXPECT_EQ(static_cast<int>(v.value<ModelFormat>()), 77);
    EXPECT_FALSE(enumFromInt(1, Variant::Int).isValid());
    EXPECT_FALSE(enumFromInt(1, Variant::typeCodeOf<GLViewpoint>()).isValid());
}

TEST(CustomTypes, EnumerationNames)
{
    EXPECT_EQ(enumText(enumNames<DataSource>(), 4), "DEM");
    EXPECT_EQ(enumText(enumNames<ImageFormat>(), 9), "9");
    EXPECT_EQ(enumText(enumNames<ServiceType>(), 2), "4DMapper");
    EXPECT_EQ(enumText(enumNames<BlendingMode>(), 3), "MosaicBlending");
    EXPECT_EQ(enumText(nullptr, -3), "-3");
}

} // namespace
} // namespace omb

#include "tasks/task_params.h"

namespace omb {
namespace {

struct CompressionRecord : AbstractTaskParams {
    ImageCompression compression;
    Palette palette;
    std::string name() const override { return "Sample"; }
    TaskScope scope() const override { return TaskScope::Frame; }
    void code(TaskParamMap& map, const CodingMode& mode) override
    {
        const CompressionRecord d;
        map.codeCustom("image_compression", compression, d.compression, mode, "Compression.");
        map.codeCustom("palette", palette, d.palette, mode, nullptr);
    }
};

TEST(CustomTypes, CompressionAndPaletteEncodeWholeOnlyWhenChanged)
{
    CompressionRecord r;
    TaskParamMap map;
    r.encode(map, false, false);
    EXPECT_TRUE(map.empty());

    r.compression.jpeg_quality = 91;
    r.palette = {{0.5f, {1, 2, 3}}, {2.0f, {255, 0, 7}}};
    r.encode(map, false, false);
    ASSERT_EQ(map.size(), 2u);
    const ImageCompression stored = map.value("image_compression").value<ImageCompression>();
    EXPECT_EQ(stored.jpeg_quality, 91);
    EXPECT_EQ(stored.tiff_compression, 5);

    CompressionRecord back;
    back.decode(map, false);
    EXPECT_EQ(back.compression, r.compression);
    EXPECT_EQ(back.palette, r.palette);

    // A value of another type leaves the field as it was.
    TaskParamMap wrong;
    wrong.set("palette", Variant(3));
    back.decode(wrong, false);
    EXPECT_EQ(back.palette, r.palette);
    EXPECT_TRUE(Variant(7).value<Palette>().empty());
}

struct TransformRecord : AbstractTaskParams {
    matrix2x3<double> world_transform;
    std::string name() const override { return "Sample"; }
    TaskScope scope() const override { return TaskScope::Frame; }
    void code(TaskParamMap& map, const CodingMode& mode) override
    {
        map.codeCustom("world_transform", world_transform, matrix2x3<double>(), mode, nullptr);
    }
};

TEST(CustomTypes, Matrix2x3RoundTripsThroughParameterCoding)
{
    TransformRecord r;
    TaskParamMap map;
    r.encode(map, false, false);
    EXPECT_TRUE(map.empty()); // the zero matrix is the default

    r.world_transform = {{0.5, 0, 100, 0, -0.5, 200}};
    r.encode(map, false, false);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.value("world_transform").typeCode(), Variant::typeCodeOf<matrix2x3<double>>());
    TransformRecord back;
    back.decode(map, false);
    EXPECT_EQ(back.world_transform, r.world_transform);
    EXPECT_EQ(back.world_transform(1, 2), 200);

    // Another type leaves the field unchanged; reading another type gives zeros.
    TaskParamMap wrong;
    wrong.set("world_transform", Variant(matrix3x3<double>::identity()));
    back.decode(wrong, false);
    EXPECT_EQ(back.world_transform, r.world_transform);
    EXPECT_EQ(Variant(3).value<matrix2x3<double>>(), matrix2x3<double>());
    EXPECT_NE(Variant::typeCodeOf<matrix2x3<double>>(), Variant::typeCodeOf<matrix3x3<double>>());
    EXPECT_FALSE(Variant(matrix2x3<double>{{NAN}}) == Variant(matrix2x3<double>{{NAN}}));
}

TEST(CustomTypes, PaletteEqualityIsEntryWise)
{
    const Palette a{{1.0f, {1, 2, 3}}};
    Palette b = a;
    EXPECT_EQ(Variant(a), Variant(b));
    b[0].color.z = 4;
    EXPECT_FALSE(Variant(a) == Variant(b));
    b = {{1.0f, {1, 2, 3}}, {1.0f, {1, 2, 3}}};
    EXPECT_FALSE(Variant(a) == Variant(b));
    const Palette nan{{NAN, {1, 2, 3}}};
    EXPECT_FALSE(Variant(nan) == Variant(nan));
}

TEST(CustomTypes, EmptyHolderClonesToTheDefault)
{
    Variant::CustomDataTyped<ImageCompression> holder(ImageCompression{true, true, false, false, 8, 70});
    const auto copy = holder.clone();
    EXPECT_EQ(static_cast<ImageCompression*>(copy->get())->tiff_compression, 8);
    EXPECT_TRUE(copy->equals(holder.get()));
    EXPECT_FALSE(copy->equals(nullptr));
}

} // namespace
} // namespace omb
