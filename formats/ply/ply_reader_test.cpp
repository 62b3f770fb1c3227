#include "formats/ply/ply_reader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace omb {
namespace {

bool parses(const std::string& text, PlyReader** out = nullptr)
{
    static std::istringstream in;
    static std::unique_ptr<PlyReader> r;
    in = std::istringstream(text);
    r = std::make_unique<PlyReader>(in);
    const bool ok = r->readHeader();
    if (out) *out = r.get();
    return ok;
}

TEST(PlyReader, HeaderGrammar)
{
    PlyReader* r = nullptr;
    // CR LF line ends, and blanks, tabs and carriage returns ending a line, as
    // other writers leave them.
    for (const char* text : {"ply\r\nformat ascii 1.0\r\nelement vertex 3\r\nproperty float nx\r\n"
                             "property list uchar int vertex_indices\r\nend_header\r\n",
                             "ply \nformat ascii 1.0          \r\nelement vertex 3\t \nproperty float nx   \n"
                             "property list uchar int vertex_indices \r\nend_header  \r\n"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(parses(text, &r));
        EXPECT_EQ(r->format, PlyFormatAscii);
        ASSERT_EQ(r->elements.size(), 1u);
        EXPECT_EQ(r->elements[0].count, 3);
        ASSERT_EQ(r->elements[0].properties.size(), 2u);
        const PlyProperty& nx = r->elements[0].properties[0];
        EXPECT_EQ(nx.type, PlyTypeFloat32);
        EXPECT_EQ(nx.role, PlyRoleNx);
        const PlyProperty& list = r->elements[0].properties[1];
        EXPECT_EQ(list.isList, 1);
        EXPECT_EQ(list.countType, PlyTypeUInt8);
        EXPECT_EQ(list.type, PlyTypeInt32);
        EXPECT_EQ(list.name, "vertex_indices");
        EXPECT_EQ(list.role, PlyRoleNone);
    }

    // Unknown type names give type 0; two blanks give an empty type word.
    ASSERT_TRUE(parses("ply\nformat binary_big_endian 1.0\nelement v 1\nproperty int64 a\nproperty  float b\nend_header\n", &r));
    EXPECT_EQ(r->format, PlyFormatBinaryBigEndian);
    EXPECT_EQ(r->elements[0].properties[0].type, PlyTypeNone);
    EXPECT_EQ(r->elements[0].properties[1].type, PlyTypeNone);
    EXPECT_EQ(r->elements[0].properties[1].name, "float");
}

TEST(PlyReader, EmptyItemsAndListsOfUnknownItemsReadNothing)
{
    PlyReader* r = nullptr;
    // A list whose items have an unknown type gives no items, whatever its
    // length says; an element whose items take no bytes is skipped at once.
    ASSERT_TRUE(parses("ply\nformat binary_little_endian 1.0\nelement e 4611686018427387903\n"
                       "element f 1\nproperty list int int64 l\nend_header\n" + std::string("\xff\xff\xff\x7f\x05", 5),
                       &r));
    EXPECT_EQ(r->minimumItemBytes(r->elements[0]), 0u);
    r->skipElement(r->elements[0]);
    std::vector<float> items;
    r->readFloatList(r->elements[1].properties[0], items);
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(r->read<int32_t>(PlyTypeUInt8), 5);
    EXPECT_FALSE(r->ranShort());
}

TEST(PlyReader, RejectedHeaders)
{
    const char* bad[] = {
        "plyx\nformat ascii 1.0\nend_header\n",
        "ply\nformat  ascii 1.0\nend_header\n",
        "ply\nformat ascii 1.0 extra\nend_header\n",
        "ply\nformat utf8 1.0\nend_header\n",
        "ply\nformat ascii 1.0\nelement vertex 3\n",  // ends before end_header
        "ply\nformat ascii 1.0\nelement vertex\nend_header\n",
        "ply\nformat ascii 1.0\nelement v 1\nproperty float\nend_header\n",
        "ply\nformat ascii 1.0\nelement v 1\nproperty list uchar int\nend_header\n",
        "ply\nformat ascii 1.0\nproperty float x\nend_header\n",
        "ply\nformat ascii 1.0\nelement v 99999999999999999999\nend_header\n",
        "",
    };
    for (const char* text : bad) EXPECT_FALSE(parses(text)) << text;
    EXPECT_FALSE(parses("ply\nformat ascii 1.0\ncomment " + std::string(PlyReader::kMaxHeaderLine + 1, 'x') + "\n"));
}

TEST(PlyReader, TextureFileCommentsKeepTheirPlaces)
{
    PlyReader* r = nullptr;
    ASSERT_TRUE(parses("ply\nformat ascii 1.0\ncomment TextureFile  my tex.png \ncomment TextureFile\n"
                       "comment other\ncomment TextureFile b.jpg\nend_header\n",
                       &r));
    ASSERT_EQ(r->textureFiles.size(), 3u);
    EXPECT_EQ(r->textureFiles[0], "my tex.png");
    EXPECT_EQ(r->textureFiles[1], "");
    EXPECT_EQ(r->textureFiles[2], "b.jpg");
}

TEST(PlyReader, ValuesInEveryEncoding)
{
    PlyReader* r = nullptr;
    ASSERT_TRUE(parses(std::string("ply\nformat binary_big_endian 1.0\nend_header\n") + std::string("\x01\x02\x3c\x00", 4), &r));
    EXPECT_EQ(r->read<uint16_t>(PlyTypeUInt16), 258);
    EXPECT_EQ(r->read<float>(PlyTypeFloat16), 1.0f);

    ASSERT_TRUE(parses(std::string("ply\nformat binary_little_endian 1.0\nend_header\n") + std::string("\x01\x02\x00\x3c", 4), &r));
    EXPECT_EQ(r->read<uint16_t>(PlyTypeUInt16), 513);
    EXPECT_EQ(r->read<float>(PlyTypeFloat16), 1.0f);
    EXPECT_FALSE(r->ranShort());
    EXPECT_EQ(r->read<int32_t>(PlyTypeInt32), 0);
    EXPECT_TRUE(r->ranShort());

    ASSERT_TRUE(parses("ply\nformat ascii 1.0\nend_header\n255 300\n-1\t2.75 junk 7", &r));
    EXPECT_EQ(r->read<uint8_t>(PlyTypeUInt8), 255);
    EXPECT_EQ(r->read<uint8_t>(PlyTypeUInt8), 44);
    EXPECT_EQ(r->read<uint16_t>(PlyTypeInt16), 65535);
    EXPECT_EQ(r->read<int32_t>(PlyTypeFloat32), 2);
    EXPECT_EQ(r->read<double>(PlyTypeFloat64), 0.0);  // not a number
    EXPECT_EQ(r->read<int32_t>(PlyTypeInt32), 7);
    EXPECT_FALSE(r->ranShort());
    EXPECT_EQ(r->read<int32_t>(PlyTypeInt32), 0);
    EXPECT_TRUE(r->ranShort());
}

TEST(PlyReader, SkipsListsAndUnknownTypes)
{
    PlyReader* r = nullptr;
    const std::string body("\x02\x05\x00\x06\x00\x09", 6);
    ASSERT_TRUE(parses("ply\nformat binary_little_endian 1.0\nelement e 1\nproperty list uchar short l\n"
                       "property int64 unknown\nproperty uchar c\nend_header\n" + body, &r));
    r->skipElement(PlyElement{"x", 1, {r->elements[0].properties[0], r->elements[0].properties[1]}});
    EXPECT_EQ(r->read<int32_t>(PlyTypeUInt8), 9);
    EXPECT_FALSE(r->ranShort());
}

TEST(PlyReader, CountsMustFitTheBody)
{
    PlyReader* r = nullptr;
    // A tiny file claiming two billion vertices: refused before anything is sized.
    ASSERT_TRUE(parses("ply\nformat binary_little_endian 1.0\nelement vertex 2000000000\nproperty float x\n"
                       "property float y\nproperty float z\nend_header\n0123456789ab", &r));
    EXPECT_EQ(r->bodyBytesLeft(), 12u);
    try {
        r->checkCounts();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid PLY file: element \"vertex\" declares 2000000000 items, more than the 12 "
                               "bytes of data can hold");
    }
    ASSERT_TRUE(parses("ply\nformat binary_little_endian 1.0\nelement vertex 1\nproperty float x\n"
                       "property float y\nproperty float z\nend_header\n0123456789ab", &r));
    EXPECT_NO_THROW(r->checkCounts());
}

TEST(PlyReader, TypeTables)
{
    EXPECT_EQ(plyTypeCode("uchar"), PlyTypeUInt8);
    EXPECT_EQ(plyTypeCode("float64"), PlyTypeFloat64);
    EXPECT_EQ(plyTypeCode("int64"), PlyTypeNone);
    EXPECT_EQ(dataTypeFromPlyType(0), DataTypeUndefined);
    EXPECT_EQ(dataTypeFromPlyType(7), DataType16f);
    EXPECT_THROW(dataTypeFromPlyType(10), std::runtime_error);
    EXPECT_EQ(plyTypeName(DataType8u), "uchar");
    EXPECT_EQ(plyTypeName(DataType64u), "");
    EXPECT_EQ(halfToFloat(0x3C00), 1.0f);
}

} // namespace
} // namespace omb
