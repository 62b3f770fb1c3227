#include "formats/gltf/draco_geometry.h"

#include <gtest/gtest.h>

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>
#include <draco/metadata/geometry_metadata.h>

namespace omb {
namespace {

// A cube of 8 points and 12 triangles coded by the library itself; the
// position attribute gets the given type (its three bytes per point then
// taken from the corner numbers); metadata and the coding are chosen.
std::string codedCube(bool edgebreaker, bool metadata, draco::DataType positionType = draco::DT_FLOAT32,
                      uint8_t byteValue = 1)
{
    draco::Mesh mesh;
    mesh.set_num_points(8);
    draco::GeometryAttribute ga;
    const int size = positionType == draco::DT_FLOAT32 ? 4 : 1;
    ga.Init(draco::GeometryAttribute::POSITION, nullptr, 3, positionType, false, 3 * size, 0);
    const int id = mesh.AddAttribute(ga, true, 8);
    for (uint32_t i = 0; i < 8; ++i) {
        const float xyz[3] = {float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)};
        const uint8_t bytes[3] = {byteValue, uint8_t(i & 1), byteValue};
        mesh.attribute(id)->SetAttributeValue(draco::AttributeValueIndex(i),
                                              size == 4 ? static_cast<const void*>(xyz) : bytes);
    }
    const uint32_t f[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                               {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    for (const auto& t : f) mesh.AddFace({draco::PointIndex(t[0]), draco::PointIndex(t[1]), draco::PointIndex(t[2])});
    if (metadata) {
        auto m = std::make_unique<draco::GeometryMetadata>();
        m->AddEntryString("name", "cube");
        m->AddEntryInt("answer", 42);
        mesh.AddMetadata(std::move(m));
    }
    draco::Encoder encoder;
    encoder.SetEncodingMethod(edgebreaker ? draco::MESH_EDGEBREAKER_ENCODING : draco::MESH_SEQUENTIAL_ENCODING);
    draco::EncoderBuffer buffer;
    EXPECT_TRUE(encoder.EncodeMeshToBuffer(mesh, &buffer).ok());
    return std::string(buffer.data(), buffer.size());
}

uint32_t decodedPoints(const std::string& bytes)
{
    draco::DecoderBuffer buffer;
    buffer.Init(bytes.data(), bytes.size());
    auto decoded = draco::Decoder().DecodeMeshFromBuffer(&buffer);
    EXPECT_TRUE(decoded.ok());
    return decoded.ok() ? decoded.value()->num_points() : 0;
}

// The counts read ahead of the data are those the library decodes, in
// both codings, with and without metadata before them.
TEST(DracoGeometry, DeclaredCountsAreTheDecodedOnes)
{
    for (const bool edgebreaker : {false, true})
        for (const bool metadata : {false, true}) {
            SCOPED_TRACE(std::string(edgebreaker ? "edgebreaker" : "sequential") + (metadata ? ", metadata" : ""));
            const std::string bytes = codedCube(edgebreaker, metadata);
            DracoDeclaration d;
            std::string error;
            ASSERT_TRUE(readDracoDeclaration(bytes, d, error)) << error;
            EXPECT_TRUE(d.mesh);
            EXPECT_EQ(d.edgebreaker, edgebreaker);
            EXPECT_EQ(d.faces, 12u);
            EXPECT_EQ(d.points, edgebreaker ? 8u : decodedPoints(bytes));

            DracoPrimitive out;
            ASSERT_TRUE(decodeDracoPrimitive(bytes, 0, -1, {decodedPoints(bytes), 36}, out, error)) << error;
            EXPECT_EQ(out.corners.size(), 36u);
        }
}

// Blocks whose counts the accessors or the block's size cannot back are
// refused before the decoder is asked (the message says what they declare).
TEST(DracoGeometry, LyingBlocksAreRefusedBeforeDecoding)
{
    const std::string sequential = codedCube(false, false);
    const uint32_t points = decodedPoints(sequential);
    // 33 bytes: an edgebreaker header, then 4 billion vertices and 1.4
    // billion triangles, for which the decoder would reserve gigabytes.
    std::string huge = codedCube(true, false).substr(0, 12) + "\x80\xd0\xac\xf3\x0e" "\x80\x9c\xc9\x9b\x05";
    huge.resize(33, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        DracoExpectation expected;
        std::string error;
    };
    const Case cases[] = {
        {"counts beyond the size", huge, {-1, -1}, "Draco data of 33 bytes declare 1400000000 triangles and 4000000000 points"},
        {"points the accessor has not", sequential, {int64_t(points) + 1, 36}, "which the accessors do not"},
        {"triangles the indices have not", sequential, {points, 30}, "which the accessors do not"},
        {"not Draco", "DRACX" + sequential.substr(5), {-1, -1}, "Not a Draco file."},
        {"cut short", sequential.substr(0, 12), {-1, -1}, "Draco connectivity header is cut short"},
    };
    for (const Case& c : cases) {
        DracoPrimitive out;
        std::string error;
        EXPECT_FALSE(decodeDracoPrimitive(c.bytes, 0, -1, c.expected, out, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

// An attribute of truth values (here holding bytes that are no truth value)
// is not read as numbers.
TEST(DracoGeometry, AttributesOfTruthValuesAreRefused)
{
    const std::string bytes = codedCube(false, false, draco::DT_BOOL, 2);
    DracoPrimitive out;
    std::string error;
    EXPECT_FALSE(decodeDracoPrimitive(bytes, 0, -1, {-1, 36}, out, error));
    EXPECT_EQ(error, "Draco attribute 0 does not hold numbers");
    EXPECT_TRUE(decodeDracoPrimitive(codedCube(false, false, draco::DT_UINT8, 2), 0, -1, {-1, 36}, out, error)) << error;
    EXPECT_EQ(out.positions[0], 2.0f);
}

} // namespace
} // namespace omb
