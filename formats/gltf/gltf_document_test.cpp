#include "formats/gltf/gltf_document.h"

#include <gtest/gtest.h>

#include <sstream>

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

} // namespace
} // namespace omb
