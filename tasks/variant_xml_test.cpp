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

} // namespace
} // namespace omb
