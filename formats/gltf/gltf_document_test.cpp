#include "formats/gltf/gltf_document.h"

#include <gtest/gtest.h>

#include <sstream>

#include <json/value.h>

namespace omb {
namespace {

uint32_t word(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}

std::string glb(GltfDocument& d)
{
    std::ostringstream out;
    EXPECT_TRUE(d.writeGlb(out));
    return out.str();
}

TEST(GltfDocument, BufferViewsArePaddedAndCounted)
{
    GltfDocument d;
    const char three[3] = {1, 2, 3};
    EXPECT_EQ(d.addBufferView(three, 3, 0, 0), 0);
    EXPECT_EQ(d.json["bufferViews"][0]["byteOffset"].asUInt(), 0u);
    EXPECT_EQ(d.json["bufferViews"][0]["byteLength"].asUInt(), 3u);
    EXPECT_FALSE(d.json["bufferViews"][0].isMember("byteStride"));
    EXPECT_FALSE(d.json["bufferViews"][0].isMember("target"));
    EXPECT_EQ(d.body.size(), 4u);
    EXPECT_EQ(d.addBufferView(three, 3, 34962, 4), 1);
    EXPECT_EQ(d.json["bufferViews"][1]["byteOffset"].asUInt(), 4u);
    EXPECT_EQ(d.json["bufferViews"][1]["byteStride"].asUInt(), 4u);
    EXPECT_EQ(d.json["bufferViews"][1]["target"].asInt(), 34962);
    EXPECT_EQ(d.json["buffers"].size(), 1u);
    EXPECT_EQ(d.json["buffers"][0]["byteLength"].asUInt(), 8u);
}

TEST(GltfDocument, GlbLayoutAndRoundTrip)
{
    GltfDocument empty;
    empty.json["asset"]["version"] = "2.0";
    const std::string a = glb(empty);
    EXPECT_EQ(a.substr(0, 4), "glTF");
    EXPECT_EQ(word(a, 4), 2u);
    EXPECT_EQ(word(a, 8), a.size());
    EXPECT_EQ(word(a, 16), 0x4E4F534Au);
    EXPECT_EQ(a.size(), 20 + word(a, 12));  // no BIN chunk
    EXPECT_EQ(word(a, 12) % 4, 0u);
    EXPECT_EQ(a.substr(20), std::string("{\"asset\":{\"version\":\"2.0\"}}") + " ");  // 27 bytes padded to 28

    GltfDocument d;
    d.json["asset"]["version"] = "2.0";
    const float values[3] = {1, 2, 3};
    d.addBufferView(values, 12, 34962, 0);
    const std::string b = glb(d);
    const size_t bin = 20 + word(b, 12);
    EXPECT_EQ(word(b, bin), 12u);
    EXPECT_EQ(word(b, bin + 4), 0x004E4942u);
    GltfDocument back;
    std::istringstream in(b);
    ASSERT_TRUE(back.readGlb(in));
    EXPECT_EQ(back.body, d.body);
    EXPECT_EQ(writeJsonCompact(back.json), writeJsonCompact(d.json));
    const GltfBufferSlice slice = back.viewSlice(0, 4);
    EXPECT_EQ(slice.offset, 4u);
    EXPECT_EQ(slice.length, 8u);
    EXPECT_EQ(slice.elementCount(5126, 2), 1u);
    EXPECT_EQ(back.viewSlice(1, 0).elementCount(5126, 1), 0u);
}

TEST(GltfDocument, ElementCounts)
{
    std::vector<uint8_t> body(36);
    GltfBufferSlice s{&body, 0, 36, 0, 0};
    EXPECT_EQ(s.elementCount(5126, 3), 3u);
    s.byteStride = 16;
    EXPECT_EQ(s.elementCount(5126, 3), 2u);
    EXPECT_EQ(s.elementCount(1234, 3), 0u);
    s.offset = 40;
    EXPECT_EQ(s.elementCount(5121, 1), 0u);
}

TEST(GltfDocument, DamagedContainersAreRefused)
{
    GltfDocument d;
    d.json["asset"]["version"] = "2.0";
    const char data[8] = {};
    d.addBufferView(data, 8, 0, 0);
    const std::string good = glb(d);
    auto reads = [](std::string bytes) {
        GltfDocument x;
        std::istringstream in(bytes);
        return x.readGlb(in);
    };
    EXPECT_TRUE(reads(good));
    std::string bad = good;
    bad[0] = 'x';
    EXPECT_FALSE(reads(bad));
    bad = good;
    bad[4] = 1;  // version 1
    EXPECT_FALSE(reads(bad));
    EXPECT_FALSE(reads(good.substr(0, good.size() - 3)));  // truncated BIN chunk
    // A chunk longer than the file: refused before anything is read.
    bad = good;
    bad[12] = char(0xF0);
    bad[13] = char(0xFF);
    bad[14] = char(0xFF);
    bad[15] = char(0x7F);
    EXPECT_FALSE(reads(bad));
    // Header length 12: no chunk, no JSON.
    bad = good.substr(0, 12);
    bad[8] = 12;
    bad[9] = bad[10] = bad[11] = 0;
    EXPECT_FALSE(reads(bad));
    // A header length beyond the data: the short read fails.
    bad = good;
    bad[11] = 0x10;
    EXPECT_FALSE(reads(bad));
}

// A GLB made by hand: the JSON text and the BIN bytes as given, unpadded.
std::string handMadeGlb(const std::string& json, const std::string& bin)
{
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string out = "glTF" + u32(2) + u32(uint32_t(20 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
    out += u32(uint32_t(json.size())) + "JSON" + json;
    if (!bin.empty()) out += u32(uint32_t(bin.size())) + std::string("BIN\0", 4) + bin;
    return out;
}

// Containers whose layout or buffer breaks the rules read as nothing (false),
// never as an empty document.
TEST(GltfDocument, UnalignedChunksAndShortBuffersAreRefused)
{
    struct Case {
        const char* what;
        std::string json, bin;
        bool reads;
    };
    const std::string buffer8 = R"({"buffers":[{"byteLength":8}]}  )"; // 32 bytes
    const Case cases[] = {
        {"aligned", buffer8, std::string(8, '\1'), true},
        {"unaligned JSON chunk", R"({"buffers":[{"byteLength":8}]})", std::string(8, '\1'), false},
        {"unaligned BIN chunk", buffer8, std::string(7, '\1'), false},
        {"buffer longer than the BIN chunk", R"({"buffers":[{"byteLength":12}]} )", std::string(8, '\1'), false},
        {"buffer without a BIN chunk", R"({"buffers":[{"byteLength":12}]} )", "", false},
        {"external buffer 0", R"({"buffers":[{"byteLength":99,"uri":"a.bin"}]}   )", "", true},
        {"root is a list", "[1, 2, 3]   ", "", false},
        {"root is a text", "\"glTF\"  ", "", false},
    };
    for (const Case& c : cases) {
        GltfDocument d;
        std::istringstream in(handMadeGlb(c.json, c.bin));
        EXPECT_EQ(d.readGlb(in), c.reads) << c.what;
    }
    // A header length one byte past the last chunk.
    std::string longer = handMadeGlb(buffer8, std::string(8, '\1')) + "x";
    longer[8] = char(longer.size());
    GltfDocument d;
    std::istringstream in(longer);
    EXPECT_FALSE(d.readGlb(in));
}

// Documents whose parts have the wrong JSON kind raise this system's
// error naming them, not the JSON library's.
TEST(GltfDocument, MembersOfTheWrongKindRaiseOurError)
{
    auto message = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const Json::Exception& e) {
            return std::string("JSON library: ") + e.what();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    };
    GltfDocument d;
    ASSERT_TRUE(parseJsonString(R"({"bufferViews":[7, {"byteLength":4}]})", d.json));
    d.body.resize(4);
    EXPECT_EQ(message([&] { d.viewSlice(0, 0); }), "Invalid glTF file: buffer view 0 is not an object");
    EXPECT_EQ(message([&] { EXPECT_EQ(d.viewSlice(1, 0).length, 4u); }), "");
    ASSERT_TRUE(parseJsonString("[1]", d.json));
    EXPECT_EQ(message([&] { d.viewSlice(0, 0); }), "Invalid glTF file: the document is not an object");
    EXPECT_EQ(message([&] { d.addBufferView("abcd", 4, 0, 0); }), "Invalid glTF file: the document is not an object");
    ASSERT_TRUE(parseJsonString(R"({"bufferViews":{}})", d.json));
    EXPECT_EQ(message([&] { d.addBufferView("abcd", 4, 0, 0); }), "Invalid glTF file: \"bufferViews\" is not a list");
}

} // namespace
} // namespace omb
