#include "formats/gltf/meshopt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "formats/gltf/gltf_document.h"

namespace omb {
namespace {

// A document with a float position view (stride 12), a signed-byte normal
// view (stride 4) and an unrelated view (stride 8).
GltfDocument sample()
{
    GltfDocument d;
    d.json["asset"]["version"] = "2.0";
    std::vector<float> positions;
    for (int i = 0; i < 300; ++i) positions.push_back(float(i % 17) * 0.25f);
    d.addBufferView(positions.data(), positions.size() * 4, 34962, 12);
    std::vector<int8_t> normals;
    for (int i = 0; i < 100; ++i) normals.insert(normals.end(), {0, 0, 127, 0});
    d.addBufferView(normals.data(), normals.size(), 34962, 4);
    std::vector<uint8_t> other(64);
    for (size_t i = 0; i < other.size(); ++i) other[i] = uint8_t(i * 3);
    d.addBufferView(other.data(), other.size(), 34962, 8);
    Json::Value normal;
    normal["bufferView"] = 1;
    normal["componentType"] = 5120;
    d.json["accessors"].append(Json::Value());
    d.json["accessors"].append(normal);
    d.json["meshes"][0]["primitives"][0]["attributes"]["NORMAL"] = 1;
    return d;
}

std::vector<uint8_t> viewBytes(const GltfDocument& d, Json::ArrayIndex i)
{
    const std::string s = d.viewSlice(i, 0).bytes();
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(Meshopt, RoundTripThroughGlb)
{
    GltfDocument d = sample();
    const GltfDocument before = d;
    meshoptCompress(d);
    EXPECT_EQ(d.json["buffers"].size(), 2u);
    EXPECT_EQ(d.json["buffers"][0]["byteLength"].asUInt64() % 4, 0u);
    EXPECT_TRUE(d.json["buffers"][1]["extensions"]["EXT_meshopt_compression"]["fallback"].asBool());
    for (const Json::Value& v : d.json["bufferViews"]) EXPECT_EQ(v["buffer"].asInt(), 1);
    EXPECT_EQ(d.json["bufferViews"][1]["extensions"]["EXT_meshopt_compression"]["filter"].asString(), "OCTAHEDRAL");
    EXPECT_FALSE(d.json["bufferViews"][0]["extensions"]["EXT_meshopt_compression"].isMember("filter"));
    EXPECT_LT(d.body.size(), before.body.size());

    std::ostringstream out;
    ASSERT_TRUE(d.writeGlb(out));
    GltfDocument back;
    std::istringstream in(out.str());
    ASSERT_TRUE(back.readGlb(in));
    meshoptDecompress(back);
    EXPECT_EQ(viewBytes(back, 0), viewBytes(before, 0));
    EXPECT_EQ(viewBytes(back, 2), viewBytes(before, 2));
    // Octahedral normals come back as the filter decodes them: still +z.
    const std::vector<uint8_t> n = viewBytes(back, 1);
    ASSERT_EQ(n.size(), 400u);
    EXPECT_EQ(int8_t(n[0]), 0);
    EXPECT_EQ(int8_t(n[2]), 127);
}

TEST(Meshopt, StridesTheCodecCannotTakeAreRefused)
{
    for (uint64_t stride : {uint64_t(0), uint64_t(6), uint64_t(260)}) {
        GltfDocument d;
        const char bytes[12] = {};
        d.addBufferView(bytes, 12, 34962, stride);
        const GltfDocument before = d;
        try {
            meshoptCompress(d);
            FAIL() << stride;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), stride == 0 ? "Zero vertex size" : "Invalid vertex size: " + std::to_string(stride));
        }
        EXPECT_EQ(d.body, before.body);
    }
}

TEST(Meshopt, DecompressChecksEveryRange)
{
    GltfDocument compressed = sample();
    meshoptCompress(compressed);
    auto damaged = [&](const char* key, Json::UInt64 value, bool extension) {
        GltfDocument d = compressed;
        Json::Value& view = d.json["bufferViews"][0];
        (extension ? view["extensions"]["EXT_meshopt_compression"] : view)[key] = value;
        try {
            meshoptDecompress(d);
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(damaged("byteOffset", 1u << 30, true), "Invalid glTF file: compressed buffer view 0 lies outside the buffer");
    EXPECT_EQ(damaged("byteLength", 1u << 30, true), "Invalid glTF file: compressed buffer view 0 lies outside the buffer");
    EXPECT_EQ(damaged("count", 1u << 20, true),
              "Invalid glTF file: compressed buffer view 0 decodes to more bytes than the view holds");
    EXPECT_EQ(damaged("byteStride", 6, true), "Invalid glTF file: compressed buffer view 0 has an invalid vertex size");
    EXPECT_EQ(damaged("byteLength", Json::UInt64(1) << 40, false),
              "Invalid glTF file: compressed buffer view 0 claims more data than its compressed bytes can hold");
    EXPECT_EQ(damaged("byteLength", 8, true), "Invalid glTF file: compressed buffer view 0 does not decode");
    EXPECT_EQ(damaged("count", 100, true), "");

    // Listed only as used: nothing happens.
    GltfDocument usedOnly = compressed;
    usedOnly.json.removeMember("extensionsRequired");
    const std::vector<uint8_t> body = usedOnly.body;
    meshoptDecompress(usedOnly);
    EXPECT_EQ(usedOnly.body, body);
    EXPECT_EQ(usedOnly.json["bufferViews"][0]["buffer"].asInt(), 1);
}

TEST(Meshopt, OctahedralPrefilterStrides)
{
    int8_t n[8] = {0, 0, 127, 0, 127, 0, 0, 0};
    EXPECT_TRUE(octahedralPrefilter(n, 2, 4));
    EXPECT_FALSE(octahedralPrefilter(n, 0, 4));
    EXPECT_FALSE(octahedralPrefilter(n, 1, 6));
}

} // namespace
} // namespace omb
