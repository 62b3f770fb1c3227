#include "formats/gltf/draco_geometry.h"

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/compression/point_cloud/point_cloud_decoder.h>
#include <draco/core/varint_decoding.h>
#include <draco/mesh/mesh.h>
#include <draco/metadata/geometry_metadata.h>
#include <draco/metadata/metadata_decoder.h>

#include <algorithm>
#include <cstring>

namespace omb {

namespace {

// The most triangles or points a block may declare per byte of its size,
// and the least it may always declare. Scans code to a few triangles per
// byte; the valence coding of a flat regular grid of two million triangles
// reaches about 1,100.
constexpr uint64_t kElementsPerByte = 4096;
constexpr uint64_t kElementsAlways = 1 << 20;

bool numericType(draco::DataType type) { return type >= draco::DT_INT8 && type <= draco::DT_FLOAT64; }

} // namespace

bool readDracoDeclaration(const std::string& bytes, DracoDeclaration& out, std::string& error)
{
    draco::DecoderBuffer buffer;
    buffer.Init(bytes.data(), bytes.size());
    draco::DracoHeader header;
    const draco::Status status = draco::PointCloudDecoder::DecodeHeader(&buffer, &header);
    if (!status.ok()) {
        error = status.error_msg_string();
        return false;
    }
    const uint16_t version = DRACO_BITSTREAM_VERSION(header.version_major, header.version_minor);
    buffer.set_bitstream_version(version);
    if (header.flags & METADATA_FLAG_MASK) {
        draco::GeometryMetadata metadata;
        if (!draco::MetadataDecoder().DecodeGeometryMetadata(&buffer, &metadata)) {
            error = "Draco metadata do not decode";
            return false;
        }
    }
    out.mesh = header.encoder_type == draco::TRIANGULAR_MESH;
    out.edgebreaker = header.encoder_method == draco::MESH_EDGEBREAKER_ENCODING;
    if (!out.mesh) return true;
    // The counts lead the connectivity: 32-bit numbers in older streams,
    // variable-length ones since.
    bool varint = version >= DRACO_BITSTREAM_VERSION(2, 2);
    if (out.edgebreaker) {
        uint8_t traversal = 0;
        uint32_t newVertices = 0;
        if (!buffer.Decode(&traversal) ||
            (version < DRACO_BITSTREAM_VERSION(2, 0) && !buffer.Decode(&newVertices))) {
            error = "Draco connectivity header is cut short";
            return false;
        }
        varint = version >= DRACO_BITSTREAM_VERSION(2, 0);
    }
    uint32_t first = 0, second = 0;
    const bool read = varint ? draco::DecodeVarint(&first, &buffer) && draco::DecodeVarint(&second, &buffer)
                             : buffer.Decode(&first) && buffer.Decode(&second);
    if (!read) {
        error = "Draco connectivity header is cut short";
        return false;
    }
    // Sequential coding gives faces, then points; edgebreaker vertices, then faces.
    out.faces = out.edgebreaker ? second : first;
    out.points = out.edgebreaker ? first : second;
    return true;
}

bool decodeDracoPrimitive(const std::string& bytes, int positionAttribute, int texCoordAttribute,
                          const DracoExpectation& expected, DracoPrimitive& out, std::string& error)
{
    error.clear();
    DracoDeclaration declared;
    if (!readDracoDeclaration(bytes, declared, error)) return false;
    const uint64_t limit = std::max<uint64_t>(kElementsAlways, kElementsPerByte * uint64_t(bytes.size()));
    if (!declared.mesh) {
        error = "Draco data hold no triangle mesh";
        return false;
    }
    if (declared.faces > limit || declared.points > limit) {
        error = "Draco data of " + std::to_string(bytes.size()) + " bytes declare " + std::to_string(declared.faces) +
                " triangles and " + std::to_string(declared.points) + " points";
        return false;
    }
    const bool pointsMatch = expected.points < 0 || (declared.edgebreaker ? declared.points <= uint64_t(expected.points)
                                                                          : declared.points == uint64_t(expected.points));
    if (!pointsMatch || (expected.corners >= 0 && 3 * declared.faces != uint64_t(expected.corners))) {
        error = "Draco data declare " + std::to_string(declared.faces) + " triangles and " +
                std::to_string(declared.points) + " points, which the accessors do not";
        return false;
    }

    draco::DecoderBuffer buffer;
    buffer.Init(bytes.data(), bytes.size());
    draco::Decoder decoder;
    auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
    if (!decoded.ok()) {
        error = decoded.status().error_msg_string();
        return false;
    }
    const draco::Mesh& mesh = *decoded.value();
    const uint32_t n = mesh.num_points();
    if ((expected.points >= 0 && uint64_t(n) != uint64_t(expected.points)) ||
        (expected.corners >= 0 && 3 * uint64_t(mesh.num_faces()) != uint64_t(expected.corners))) {
        error = "Draco data decode to " + std::to_string(mesh.num_faces()) + " triangles and " + std::to_string(n) +
                " points, which the accessors do not";
        return false;
    }
    auto attribute = [&](int id, int components) -> const draco::PointAttribute* {
        if (id < 0) return nullptr;
        if (id >= mesh.num_attributes() || mesh.attribute(id)->num_components() < components) {
            error = "Draco attribute " + std::to_string(id) + " is missing";
            return nullptr;
        }
        if (!numericType(mesh.attribute(id)->data_type())) {
            error = "Draco attribute " + std::to_string(id) + " does not hold numbers";
            return nullptr;
        }
        return mesh.attribute(id);
    };
    const draco::PointAttribute* position = attribute(positionAttribute, 3);
    const draco::PointAttribute* texCoord = attribute(texCoordAttribute, 2);
    if (!error.empty()) return false;
    out.positions.assign(size_t(n) * 3, 0.0f);
    if (position)
        for (uint32_t i = 0; i < n; ++i)
            position->ConvertValue<float>(position->mapped_index(draco::PointIndex(i)), 3, &out.positions[3 * i]);
    if (texCoord) {
        out.texCoords.assign(size_t(n) * 2, 0.0f);
        for (uint32_t i = 0; i < n; ++i)
            texCoord->ConvertValue<float>(texCoord->mapped_index(draco::PointIndex(i)), 2, &out.texCoords[2 * i]);
    }
    out.corners.resize(size_t(mesh.num_faces()) * 3);
    for (uint32_t f = 0; f < mesh.num_faces(); ++f)
        for (int k = 0; k < 3; ++k) out.corners[3 * f + size_t(k)] = mesh.face(draco::FaceIndex(f))[k].value();
    return true;
}

bool encodeDracoPrimitive(size_t n, const std::vector<float>& positions, const std::vector<float>& normals,
                          const std::vector<float>& texCoords, const std::vector<uint8_t>& rgba,
                          const std::vector<uint32_t>& indices, const std::array<float, 6>& box,
                          Json::Value& attributes, std::string& bytes, std::string& error)
{
    draco::Mesh mesh;
    mesh.set_num_points(uint32_t(n));
    auto add = [&](draco::GeometryAttribute::Type type, int components, draco::DataType dataType, bool normalized,
                   int64_t stride, const void* data, const char* name) {
        draco::GeometryAttribute ga;
        ga.Init(type, nullptr, uint8_t(components), dataType, normalized, stride, 0);
        const int id = mesh.AddAttribute(ga, true, uint32_t(n));
        const auto* bytesOf = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i)
            mesh.attribute(id)->SetAttributeValue(draco::AttributeValueIndex(uint32_t(i)), bytesOf + i * size_t(stride));
        attributes[name] = id;
    };
    add(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32, false, 12, positions.data(), "POSITION");
    if (!normals.empty()) add(draco::GeometryAttribute::NORMAL, 3, draco::DT_FLOAT32, false, 12, normals.data(), "NORMAL");
    if (!texCoords.empty())
        add(draco::GeometryAttribute::TEX_COORD, 2, draco::DT_FLOAT32, false, 8, texCoords.data(), "TEXCOORD_0");
    if (!rgba.empty()) add(draco::GeometryAttribute::COLOR, 3, draco::DT_UINT8, true, 4, rgba.data(), "COLOR_0");
    mesh.SetNumFaces(indices.size() / 3);
    for (size_t f = 0; f < indices.size() / 3; ++f)
        mesh.SetFace(draco::FaceIndex(uint32_t(f)),
                     {draco::PointIndex(indices[3 * f]), draco::PointIndex(indices[3 * f + 1]),
                      draco::PointIndex(indices[3 * f + 2])});

    draco::Encoder encoder;
    if (n > 0) {
        const float range = std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2]});
        encoder.SetAttributeExplicitQuantization(draco::GeometryAttribute::POSITION, 14, 3, box.data(), range);
        encoder.SetAttributeQuantization(draco::GeometryAttribute::NORMAL, 8);
        encoder.SetAttributeQuantization(draco::GeometryAttribute::TEX_COORD, 12);
        encoder.SetAttributeQuantization(draco::GeometryAttribute::GENERIC, 8);
    }
    draco::EncoderBuffer buffer;
    const draco::Status status = encoder.EncodeMeshToBuffer(mesh, &buffer);
    if (!status.ok()) {
        error = status.error_msg_string();
        return false;
    }
    bytes.assign(buffer.data(), buffer.size());
    return true;
}

} // namespace omb
