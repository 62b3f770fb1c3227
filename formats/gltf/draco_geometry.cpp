#include "formats/gltf/draco_geometry.h"

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>

#include <algorithm>
#include <cstring>

namespace omb {

bool decodeDracoPrimitive(const std::string& bytes, int positionAttribute, int texCoordAttribute,
                          DracoPrimitive& out, std::string& error)
{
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
    auto attribute = [&](int id, int components) -> const draco::PointAttribute* {
        if (id < 0) return nullptr;
        if (id >= mesh.num_attributes() || mesh.attribute(id)->num_components() < components) {
            error = "Draco attribute " + std::to_string(id) + " is missing";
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
