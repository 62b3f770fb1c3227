#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "base/xml/xml_io.h"
#include "document/chunk.h"
#include "document/xml/chunk_settings_elements.h"
#include "document/xml/document_context.h"
#include "document/xml/elements.h"

namespace omb {
namespace {

TEST(DocumentVersion, GateAgainstTheMaximum)
{
    const DocumentVersion max{1, 6, 0};
    for (const char* ok : {"1.6.0", "1.6", "1.5.9", "", "abc"})
        EXPECT_NO_THROW(checkProjectVersion(DocumentVersion::parse(ok), max)) << ok;
    struct Case {
        const char* version;
        const char* shown;
    };
    for (const Case c : {Case{"1.6.1", "1.6.1"}, Case{"1.7", "1.7"}, Case{"2.0.0", "2.0.0"}, Case{"1.6.0.0", "1.6.0"},
                         Case{"1.10.0", "1.10.0"}}) {
        ::testing::internal::CaptureStdout();
        try {
            checkProjectVersion(DocumentVersion::parse(c.version), max);
            FAIL() << c.version;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unsupported project version");
        }
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  std::string("Software version ") + c.shown + " or later is required to open this file.\n");
    }
    ::testing::internal::CaptureStdout();
    EXPECT_THROW(checkDocumentVersion(DocumentVersion::parse("2.3.2.1")), std::runtime_error);
    ::testing::internal::GetCapturedStdout();
    EXPECT_NO_THROW(checkDocumentVersion(DocumentVersion::parse("2.3.2")));
    EXPECT_EQ(DocumentVersion::parse("").text(), "");
    EXPECT_EQ(DocumentVersion::parse("2.2").text(), "2.2");
    // What the writers stamp must open again, whatever the start-up limit.
    const DocumentVersion initial = supportedDocumentVersion();
    setSupportedDocumentVersion({1, 6, 0});
    EXPECT_EQ(supportedDocumentVersion(), kHighestWrittenDocumentVersion);
    EXPECT_NO_THROW(checkProjectVersion(std::string("2.3.0")));
    setSupportedDocumentVersion(initial);
}

TEST(DocumentWriteContext, RequiredVersionOnlyGrows)
{
    DocumentWriteContext c;
    EXPECT_TRUE(c.includes(99));
    c.requireVersion({});
    EXPECT_FALSE(c.requiredVersion.isValid());
    c.requireVersion({1, 2, 0});
    c.requireVersion({1, 1, 0});
    EXPECT_EQ(c.requiredVersion, (DocumentVersion{1, 2, 0}));
    c.requireVersion({2, 2, 0, 1});
    EXPECT_EQ(c.requiredVersion.text(), "2.2.0");
    c.sections = {DocumentSection::Cameras, DocumentSection::Sensors, DocumentSection::Components};
    EXPECT_FALSE(c.includes(DocumentSection::FrameList));
    c.setSections(c.sections);
    EXPECT_EQ(c.sections.size(), 3u);
}

TEST(DocumentElements, MetadataAndProperties)
{
    const auto meta = parseXml("<meta><property name=\"a\" value=\"1\"/><property name=\"a\" value=\"2\"/>"
                               "<property name=\"b\"/><meta name=\"c\" value=\"3\"/></meta>");
    MetaData m = readMetaData(meta.get());
    EXPECT_EQ(m.size(), 1u);
    EXPECT_EQ(m.get("a"), "2");

    auto root = XmlElement::create("root");
    MetaData written;
    written.set("b", "1");
    written.set("A", "2");
    written.set("a", "");
    writeMetaData(root.get(), written);
    const std::string xml = writeXml(*root);
    EXPECT_LT(xml.find("\"A\""), xml.find("\"a\""));
    EXPECT_LT(xml.find("\"a\""), xml.find("\"b\""));
    EXPECT_FALSE(readMetaData(root->findChild("meta")).contains("a"));
    EXPECT_EQ(writeMetaData(root.get(), MetaData()), nullptr);

    auto p = XmlElement::create("p");
    writePropertyNode(*p, "x", 0.1);
    writePropertyNode(*p, "y", true);
    writeMetaValue(*p, "z", 0.1f);
    EXPECT_EQ(p->child(0)->attribute("value", std::string()), "0.10000000000000001");
    EXPECT_EQ(p->child(0)->attributes().front().name, "name");
    EXPECT_EQ(p->child(1)->attribute("value", std::string()), "true");
    EXPECT_EQ(p->child(2)->attribute("value", std::string()), "0.100000001");
}

TEST(DocumentElements, RegionsAndTransforms)
{
    ChunkRegion region;
    region.rotation = matrix3x3<double>::fromRows({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    region.centre = {1, 2, 3};
    region.size = {4, 5, 6};
    auto root = XmlElement::create("r");
    writeRegion(root.get(), region);
    EXPECT_EQ(root->findChild("region")->findChild("R")->text(), "0 1 0 -1 0 0 0 0 1");
    const ChunkRegion back = readRegion(root->findChild("region"));
    EXPECT_EQ(back.rotation, region.rotation);
    EXPECT_EQ(back.centre, region.centre);

    ChunkRegion scaled;
    scaled.rotation = matrix3x3<double>::fromRows({2, 0, 0}, {0, 2, 0}, {0, 0, 2});
    auto r2 = XmlElement::create("r");
    writeRegion(r2.get(), scaled);
    EXPECT_EQ(r2->findChild("region")->findChild("R")->text(), "1 0 0 0 1 0 0 0 1");

    const auto fifteen = parseXml("<transform>1 2 3 4 5 6 7 8 9 10 11 12 13 14 15</transform>");
    EXPECT_EQ(readTransformMatrix(*fifteen), matrix4x4<double>());

    const auto onlyScale = parseXml("<transform><scale>2</scale></transform>");
    EXPECT_TRUE(readChunkTransform(onlyScale.get()).scaleLocked);
    const auto twoParts = parseXml("<transform><rotation>1 0 0 0 1 0 0 0 1</rotation><translation>1 2 3</translation></transform>");
    const ChunkTransform t = readChunkTransform(twoParts.get());
    EXPECT_FALSE(t.rotationLocked);
    EXPECT_FALSE(t.translationLocked);
    const auto shortRotation = parseXml("<transform><rotation>1 0 0 0 1 0 0 0</rotation><scale>2</scale></transform>");
    EXPECT_EQ(readChunkTransform(shortRotation.get()), ChunkTransform());
    const auto matrix = parseXml("<transform><matrix>2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</matrix></transform>");
    EXPECT_DOUBLE_EQ(readChunkTransform(matrix.get()).scale, 2);
}

TEST(DocumentElements, CompactTriplesAndAccuracies)
{
    struct Case {
        const char* text;
        vector3<double> expected;
    };
    for (const Case c : {Case{"1/2/", {1, 2, 2}}, Case{"1//3", {1, 1, 3}}, Case{"5", {5, 5, 5}}}) {
        vector3<double> v{9, 9, 9};
        EXPECT_TRUE(parseCompactTriple(c.text, v));
        EXPECT_EQ(v, c.expected) << c.text;
    }
    vector3<double> unchanged{9, 9, 9};
    EXPECT_FALSE(parseCompactTriple("1/2", unchanged));
    EXPECT_EQ(unchanged, (vector3<double>{9, 9, 9}));
    EXPECT_EQ(formatCompactTriple({1, 2, 2}), "1/2/");
    EXPECT_EQ(formatCompactTriple({1, 1, 3}), "1//3");

    auto chunk = makeChunk();
    ChunkAccuracy a;
    a.cameraLocation = {3, 3, 5};
    chunk->setAccuracy(a);
    auto parent = XmlElement::create("chunk");
    XmlElement* settings = writeChunkSettingsElement(*parent, *chunk, {1, 3, 9});
    const std::string xml = writeXml(*settings);
    EXPECT_NE(xml.find("accuracy_cameras_xy"), std::string::npos);
    auto other = makeChunk();
    chunk->setPrimaryChannel(2);
    auto p2 = XmlElement::create("chunk");
    EXPECT_NE(writeXml(*writeChunkSettingsElement(*p2, *chunk, {1, 3, 9})).find("master_channel"), std::string::npos);
    auto p3 = XmlElement::create("chunk");
    XmlElement* s3 = writeChunkSettingsElement(*p3, *chunk, {1, 4, 0});
    EXPECT_NE(writeXml(*s3).find("primary_channel"), std::string::npos);
    readChunkSettingsElement(*s3, *other);
    EXPECT_EQ(other->accuracy(), chunk->accuracy());
    EXPECT_EQ(other->primaryChannel(), 2);
}

TEST(DocumentElements, NumberLists)
{
    double v[4] = {9, 9, 9, 9};
    EXPECT_TRUE(parseDoubles(formatDoubles(std::array<double, 4>{1.5, NAN, -INFINITY, 0.1}.data(), 4), v, 4));
    EXPECT_EQ(v[0], 1.5);
    EXPECT_TRUE(std::isnan(v[1]));
    EXPECT_EQ(v[2], -INFINITY);
    EXPECT_EQ(v[3], 0.1);
    double w[3] = {9, 9, 9};
    EXPECT_FALSE(parseDoubles(" 1 +2x 3", w, 3));
    EXPECT_EQ(w[1], 2);
    EXPECT_EQ(w[2], 9);
    EXPECT_FALSE(parseDoubles("1 1e999 2", w, 3));
    EXPECT_EQ(parseDoubleList("\t4 5\n6 seven 8"), (std::vector<double>{4, 5, 6}));
    EXPECT_TRUE(parseDoubleList("").empty());
    std::vector<int32_t> ints{7};
    parseIntList("1 -2 x 3", ints);
    EXPECT_EQ(ints, (std::vector<int32_t>{7, 1, -2}));
    EXPECT_EQ(formatIntList({1, -2}), "1 -2");
    EXPECT_EQ(withoutAlphaBands({"R", "ALPHA", "alpha", "nir"}), (std::vector<std::string>{"R", "nir"}));
}

TEST(DocumentElements, PathsInsideTheProject)
{
    EXPECT_TRUE(isPathInside("/p/data/0/chunk.zip", "/p/data"));
    EXPECT_FALSE(isPathInside("/p/data/../victim/chunk.zip", "/p/data"));
    EXPECT_FALSE(isPathInside("/p/data", "/p/data"));
    EXPECT_FALSE(isPathInside("/p/database/x", "/p/data"));
    EXPECT_NO_THROW(requirePathInside("/anything", "", "x.path"));
    try {
        requirePathInside("/etc/passwd", "/p/data", "model.path");
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid model.path: /etc/passwd");
    }
}

} // namespace
} // namespace omb
