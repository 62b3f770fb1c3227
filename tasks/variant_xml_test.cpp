#include "tasks/variant_xml.h"

#include <gtest/gtest.h>

#include "base/xml/xml_io.h"
#include "tasks/task_enums.h"

namespace omb {
namespace {

TEST(VariantXml, MapsWrittenInByteOrderAndReadFromTemplates)
{
    PropertyMap map;
    map["z"] = Variant(1);
    map["B"] = Variant(0.1);
    map["a"] = Variant(DataSource::Elevation);
    map["vp"] = Variant(GLViewpoint{});
    map["t"] = Variant(matrix2x3<double>{{1, 2, 3, 4, 5, 6.5}});
    auto root = XmlElement::create("job");
    writeVariantMap(*root, map);
    EXPECT_EQ(root->child(0)->name(), "B");
    EXPECT_EQ(root->child(0)->text(), "0.10000000000000001");
    EXPECT_EQ(root->findChild("a")->text(), "4");
    EXPECT_EQ(root->findChild("vp")->findChild("angle")->text(), "30");
    EXPECT_EQ(root->findChild("t")->text(), "1 2 3 4 5 6.5");

    // Numbers keep their significant digits, in arrays too.
    struct Case {
        Variant value;
        const char* text;
    };
    const Case plain[] = {
        {Variant(std::vector<double>{0.1, 30}), "0.10000000000000001;30"},
        {Variant(0.1f), "0.100000001"},
        {Variant(std::vector<float>{0.1f, 2}), "0.100000001;2"},
        {Variant(half(0.1f)), "0.099976"},
        {Variant(std::vector<int32_t>{1, -2}), "1;-2"},
        {Variant(true), "true"},
        {Variant(), ""},
    };
    for (const Case& c : plain) {
        auto e = XmlElement::create("v");
        writeVariantElement(*e, c.value);
        EXPECT_EQ(e->text(), c.text);
        if (c.value.isValid()) {
            EXPECT_TRUE(readVariantElement(*e, c.value) == c.value) << c.text;
        }
    }

    PropertyMap templates = map;
    templates["unknown"] = Variant();
    root->addChild("unknown")->setText(Variant("x"));
    root->addChild("other")->setText(Variant("x"));
    const PropertyMap back = readVariantMap(*root, templates);
    EXPECT_EQ(back.size(), 5u);
    EXPECT_EQ(back.at("t"), map.at("t"));
    EXPECT_EQ(back.at("a").value<DataSource>(), DataSource::Elevation);
    EXPECT_EQ(back.at("vp").value<GLViewpoint>(), GLViewpoint{});
}

TEST(VariantXml, LenientReading)
{
    struct Case {
        const char* text;
        Variant templateValue;
        Variant expected;
    };
    const Case cases[] = {
        {"12abc", Variant(0), Variant(12)},       {"abc", Variant(0), Variant(0)},
        {"True", Variant(false), Variant(false)}, {"yes", Variant(false), Variant(true)},
        {"1", Variant(false), Variant(true)},     {"77", Variant(DataSource::Model), Variant(DataSource(77))},
    };
    for (const Case& c : cases) {
        const auto e = parseXml(std::string("<v>") + c.text + "</v>");
        EXPECT_TRUE(readVariantElement(*e, c.templateValue) == c.expected) << c.text;
    }
    const auto two = parseXml("<v>1;2</v>");
    EXPECT_EQ(readVariantElement(*two, Variant(0)).count(), 2u);
    const auto partial = parseXml("<v>1 2 3</v>");
    const matrix3x3<double> m = readVariantElement(*partial, Variant(matrix3x3<double>())).value<matrix3x3<double>>();
    EXPECT_EQ(m.m[2], 3);
    EXPECT_EQ(m.m[3], 0);
    const auto empty = parseXml("<v/>");
    const ImageCompression c = readVariantElement(*empty, Variant(ImageCompression())).value<ImageCompression>();
    EXPECT_EQ(c.tiff_compression, 5);
    EXPECT_EQ(c.jpeg_quality, 90);
}

TEST(VariantXml, Projections)
{
    OrthoProjection plain;
    auto e = XmlElement::create("projection");
    writeVariantElement(*e, Variant(plain));
    EXPECT_NE(e->findChild("crs"), nullptr);
    EXPECT_EQ(e->findChild("transform")->text(), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    EXPECT_EQ(e->findChild("surface")->text(), "0");
    EXPECT_EQ(e->findChild("radius")->text(), "1");
    EXPECT_EQ(e->findChild("interior"), nullptr);

    matrix4x4<double> m = matrix4x4<double>::identity();
    m.m[3] = 0.1;
    OrthoProjection curved(CoordinateSystem(), m);
    curved.surface = OrthoProjection::Sphere;
    curved.radius = 6378137;
    curved.interior = true;
    auto c = XmlElement::create("projection");
    writeVariantElement(*c, Variant(curved));
    EXPECT_EQ(c->findChild("interior")->text(), "true");
    const OrthoProjection back =
        readVariantElement(*parseXml(writeXml(*c)), Variant(OrthoProjection())).value<OrthoProjection>();
    EXPECT_TRUE(back == curved);
    EXPECT_TRUE(back.hasTransform());

    // Missing children keep the plain frame; a short transform fills with zeros.
    const auto partial = parseXml("<p><surface>2</surface></p>");
    const OrthoProjection sphere = readVariantElement(*partial, Variant(OrthoProjection())).value<OrthoProjection>();
    EXPECT_EQ(sphere.surface, OrthoProjection::Sphere);
    EXPECT_FALSE(sphere.hasTransform());
    const auto shortMatrix = parseXml("<p><transform>2 0 0</transform></p>");
    const OrthoProjection zeros = readVariantElement(*shortMatrix, Variant(OrthoProjection())).value<OrthoProjection>();
    EXPECT_EQ(zeros.transform().m[0], 2);
    EXPECT_EQ(zeros.transform().m[5], 0);
}

TEST(VariantXml, PaletteEntries)
{
    const Palette palette{{10, {255, 0, 0}}, {0.5f, {1, 2, 3}}, {-2.25f, {0, 128, 255}}};
    const std::string text = formatPaletteEntries(palette);
    EXPECT_EQ(text, R"([{"10.0":[255,0,0]},{"0.5":[1,2,3]},{"-2.25":[0,128,255]}])");
    EXPECT_EQ(parsePaletteEntries(text), palette);
    EXPECT_EQ(formatPaletteEntries(Palette()), "null");

    auto e = XmlElement::create("palette");
    writeVariantElement(*e, Variant(palette));
    EXPECT_EQ(e->findChild("entries")->text(), text);
    EXPECT_EQ(readVariantElement(*parseXml(writeXml(*e)), Variant(Palette())).value<Palette>(), palette);
    EXPECT_TRUE(readVariantElement(*parseXml("<palette/>"), Variant(Palette())).value<Palette>().empty());

    struct Case {
        const char* text;
        Palette expected;
    };
    const Case cases[] = {
        {"null", {}},
        {"not json", {}},
        {"{\"1\":[1,2,3]}", {}},               // an object, not an array
        {"[{\"1\":[1,2,3]}, 5]", {}},          // an entry that is no object
        {"[{\"1\":7}]", {}},                    // colours that are no array
        {"[{\"3\":[257,2]}]", {{3, {1, 2, 0}}}}, // low 8 bits; a missing byte reads 0
    };
    for (const Case& c : cases) EXPECT_EQ(parsePaletteEntries(c.text), c.expected) << c.text;
}

} // namespace
} // namespace omb
