#include "document/xml/image_meta_element.h"

#include <gtest/gtest.h>

#include "base/xml/xml_io.h"

namespace omb {
namespace {

MetadataMap read(const std::string& xml)
{
    MetadataMap record;
    readImageMeta(*parseXml(xml), record);
    return record;
}

std::string written(const MetadataMap& record)
{
    auto root = XmlElement::create("photo");
    writeImageMeta(*root, record);
    std::string out;
    for (const XmlElement* m : static_cast<const XmlElement&>(*root).children())
        out += m->attribute("name", std::string()) + "=" + m->attribute("value", std::string()) + ";";
    return out;
}

TEST(ImageMetaElement, ReadingRules)
{
    struct Case {
        const char* xml;
        int field;      // -1: nothing stored
        double value;   // numbers
    };
    for (const Case c : {Case{"<p><meta name='exposure' value='0'/></p>", -1, 0},
                         Case{"<p><meta name='exposure' value='0.0'/></p>", 47, 0},
                         Case{"<p><meta name='width' value='0'/></p>", 0, 0},
                         Case{"<p><meta name='width' value=''/></p>", 0, 0},
                         Case{"<p><meta name='height' value='3000'/></p>", 1, 3000},
                         Case{"<p><meta name='iso' value='0'/></p>", -1, 0},
                         Case{"<p><meta name='iso' value='200'/></p>", 51, 200},
                         Case{"<p><meta name='make' value=''/></p>", -1, 0},
                         Case{"<p><property name='iso' value='5'/><meta name='lens' value='x'/></p>", -1, 0},
                         Case{"<p><meta name='flength' value='24'/><meta name='flength' value='35.5'/></p>", 73, 35.5}}) {
        const MetadataMap m = read(c.xml);
        if (c.field < 0) {
            EXPECT_TRUE(m.empty()) << c.xml;
            continue;
        }
        ASSERT_EQ(m.size(), 1u) << c.xml;
        EXPECT_EQ(m.at(c.field).toDouble(), c.value) << c.xml;
    }
    EXPECT_EQ(read("<p><meta name='flength' value='35.5'/></p>").at(73).typeCode(), Variant::Float);
    EXPECT_EQ(read("<p><meta name='model' value='X100'/></p>").at(14).toString(), "X100");
}

TEST(ImageMetaElement, WritingAndRoundTrip)
{
    MetadataMap r;
    r[0] = Variant(int32_t(6000));
    r[1] = Variant(int32_t(4000));
    r[13] = Variant(std::string("Maker"));
    r[47] = Variant(0.004f);
    r[51] = Variant(int32_t(100));
    r[87] = Variant(2540.0f);
    r[88] = Variant(2540.0f);
    r[89] = Variant(int32_t(2));
    EXPECT_EQ(written(r), "width=6000;height=4000;make=Maker;exposure=0.00400000019;iso=100;fplane_xres=100;fplane_yres=100;");
    MetadataMap units;
    units[87] = Variant(1000.0f);
    units[89] = Variant(int32_t(3));
    EXPECT_EQ(written(units), "fplane_xres=100;");
    units[89] = Variant(int32_t(4));
    EXPECT_EQ(written(units), "fplane_xres=1000;");
    MetadataMap onlyUnit;
    onlyUnit[89] = Variant(int32_t(2));
    EXPECT_EQ(written(onlyUnit), "");

    auto root = XmlElement::create("photo");
    writeImageMeta(*root, r);
    MetadataMap back;
    readImageMeta(*parseXml(writeXml(*root)), back);
    EXPECT_EQ(back.count(89), 0u);
    EXPECT_EQ(back.at(87).toFloat(), 100.0f);
    EXPECT_EQ(back.at(0).toInt(), 6000);
    EXPECT_EQ(back.at(47).toFloat(), 0.004f);
}

} // namespace
} // namespace omb
