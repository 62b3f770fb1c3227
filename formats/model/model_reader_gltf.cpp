#include "formats/model/model_reader_gltf.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include "base/io/utf8_fstream.h"
#include "base/io/zip_reader.h"
#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "formats/gltf/draco_geometry.h"
#include "formats/gltf/gltf_document.h"
#include "formats/gltf/meshopt.h"
#include "image/io/image_format.h"

namespace omb {

namespace {

const Json::Value& at(const Json::Value& array, int64_t index)
{
    static const Json::Value null;
    if (!array.isArray() || index < 0 || uint64_t(index) >= array.size()) return null;
    return array[Json::ArrayIndex(index)];
}

const Json::Value& member(const Json::Value& object, const char* key)
{
    static const Json::Value null;
    if (!object.isObject()) return null;
    return object[key];
}

int64_t intMember(const Json::Value& object, const char* key, int64_t fallback)
{
    const Json::Value& v = member(object, key);
    return v.isNull() ? fallback : v.asInt64();
}

// Exactly n numbers, else n zeros.
std::vector<double> numbers(const Json::Value& v, size_t n)
{
    std::vector<double> out(n, 0.0);
    if (!v.isArray() || v.size() != n) return out;
    for (Json::ArrayIndex i = 0; i < n; ++i) {
        if (!v[i].isNumeric()) return std::vector<double>(n, 0.0);
        out[i] = v[i].asDouble();
    }
    return out;
}

matrix4x4<double> localMatrix(const Json::Value& node)
{
    matrix4x4<double> local = matrix4x4<double>::identity();
    if (node.isMember("matrix")) {
        const Json::Value& m = node["matrix"];
        if (m.isArray() && m.size() == 16) {
            const std::vector<double> e = numbers(m, 16);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) local(size_t(r), size_t(c)) = e[size_t(c * 4 + r)];
        }
        return local;
    }
    if (node.isMember("scale")) {
        const std::vector<double> s = numbers(node["scale"], 3);
        matrix4x4<double> S = matrix4x4<double>::identity();
        S(0, 0) = s[0];
        S(1, 1) = s[1];
        S(2, 2) = s[2];
        local = S * local;
    }
    if (node.isMember("rotation")) {
        const std::vector<double> q = numbers(node["rotation"], 4);
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        const double n2 = x * x + y * y + z * z + w * w;
        // A zero quaternion has no rotation: keep the identity.
        if (n2 > 0) {
            const double s = 2 / n2;
            matrix4x4<double> R{{1 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y), 0,
                                 s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x), 0,
                                 s * (x * z - w * y), s * (y * z + w * x), 1 - s * (x * x + y * y), 0, 0, 0, 0, 1}};
            local = R * local;
        }
    }
    if (node.isMember("translation")) {
        const std::vector<double> t = numbers(node["translation"], 3);
        matrix4x4<double> T = matrix4x4<double>::identity();
        T(0, 3) = t[0];
        T(1, 3) = t[1];
        T(2, 3) = t[2];
        local = T * local;
    }
    return local;
}

template <class T>
T load(const std::vector<uint8_t>& body, uint64_t at)
{
    T v;
    std::memcpy(&v, body.data() + at, sizeof v);
    return v;
}

} // namespace

vector2<double> readGltfVector2(const Json::Value& value)
{
    const std::vector<double> v = numbers(value, 2);
    return {v[0], v[1]};
}

bool readGltfPrimitive(ModelReader& reader, Model& model, const GltfDocument& document, const Json::Value& primitive,
                       const matrix4x4<double>& node)
{
    const bool transform = reader.needsTransform();
    const bool identity = node == matrix4x4<double>::identity();
    const Json::Value& json = document.json;
    const Json::Value& accessors = member(json, "accessors");
    const Json::Value& attributes = member(primitive, "attributes");
    const Json::Value& position = at(accessors, intMember(attributes, "POSITION", -1));
    const Json::Value& texcoord = at(accessors, intMember(attributes, "TEXCOORD_0", -1));
    const Json::Value& indices = at(accessors, intMember(primitive, "indices", -1));
    const int64_t mode = intMember(primitive, "mode", 4);

    // The primitive's arrays as read, before any mapping.
    std::vector<float> positions, uvs;
    std::vector<uint32_t> list;
    bool listIsFaces = false;
    const std::vector<uint8_t>& body = document.body;

    const Json::Value& draco = member(member(primitive, "extensions"), "KHR_draco_mesh_compression");
    std::string dracoBytes;
    if (!draco.isNull()) dracoBytes = document.viewSlice(uint64_t(intMember(draco, "bufferView", -1)), 0).bytes();
    if (!dracoBytes.empty()) {
        if (mode != 4 && mode != 5) return false;
        const Json::Value& ids = member(draco, "attributes");
        DracoPrimitive decoded;
        std::string error;
        DracoExpectation expected;
        expected.points = std::max<int64_t>(-1, intMember(position, "count", -1));
        if (mode == 4) expected.corners = std::max<int64_t>(-1, intMember(indices, "count", -1));
        if (!decodeDracoPrimitive(dracoBytes, int(intMember(ids, "POSITION", -1)), int(intMember(ids, "TEXCOORD_0", -1)),
                                  expected, decoded, error)) {
            std::cerr << "Warning: " << error << std::endl;
            return false;
        }
        positions = std::move(decoded.positions);
        uvs = std::move(decoded.texCoords);
        list = std::move(decoded.corners);
        if (mode == 4) {
            listIsFaces = true;
        } else {
            const uint64_t count = uint64_t(intMember(indices, "count", 0));
            if (list.size() > count) list.resize(size_t(count));
        }
    } else {
        if (mode != 4 && mode != 5) return false;
        struct Access {
            GltfBufferSlice slice;
            uint64_t count = 0;
            int type = 0;
        };
        auto access = [&](const Json::Value& accessor, int components, Access& a) {
            a.count = uint64_t(intMember(accessor, "count", 0));
            a.type = int(intMember(accessor, "componentType", 0));
            if (a.count == 0) return true;
            a.slice = document.viewSlice(uint64_t(intMember(accessor, "bufferView", -1)),
                                         uint64_t(intMember(accessor, "byteOffset", 0)));
            return a.slice.elementCount(a.type, components) >= a.count;
        };
        Access pos, tex, idx;
        if (!access(position, 3, pos) || !access(texcoord, 2, tex) || !access(indices, 1, idx)) return false;
        positions.assign(pos.count * 3, 0.0f);
        for (uint64_t j = 0; j < pos.count; ++j) {
            if (pos.type == 5126) {
                const uint64_t at0 = pos.slice.offset + j * (pos.slice.byteStride ? pos.slice.byteStride : 12);
                for (int k = 0; k < 3; ++k) positions[3 * j + size_t(k)] = load<float>(body, at0 + 4 * uint64_t(k));
            } else if (pos.type == 5123) {
                const uint64_t at0 = pos.slice.offset + j * (pos.slice.byteStride ? pos.slice.byteStride : 6);
                for (int k = 0; k < 3; ++k) positions[3 * j + size_t(k)] = load<uint16_t>(body, at0 + 2 * uint64_t(k));
            }
        }
        uvs.assign(tex.count * 2, 0.0f);
        for (uint64_t j = 0; j < tex.count; ++j) {
            if (tex.type == 5126) {
                const uint64_t at0 = tex.slice.offset + j * (tex.slice.byteStride ? tex.slice.byteStride : 8);
                uvs[2 * j] = load<float>(body, at0);
                uvs[2 * j + 1] = load<float>(body, at0 + 4);
            } else if (tex.type == 5123) {
                const uint64_t at0 = tex.slice.offset + j * (tex.slice.byteStride ? tex.slice.byteStride : 4);
                uvs[2 * j] = float(load<uint16_t>(body, at0)) * (1.0f / 65535.0f);
                uvs[2 * j + 1] = float(load<uint16_t>(body, at0 + 2)) * (1.0f / 65535.0f);
            }
        }
        list.resize(idx.count);
        for (uint64_t j = 0; j < idx.count; ++j) {
            const uint64_t stride = idx.slice.byteStride;
            if (idx.type == 5125)
                list[j] = load<uint32_t>(body, idx.slice.offset + j * (stride ? stride : 4));
            else if (idx.type == 5123)
                list[j] = load<uint16_t>(body, idx.slice.offset + j * (stride ? stride : 2));
            else if (idx.type == 5121)
                list[j] = body[idx.slice.offset + j * (stride ? stride : 1)];
        }
        listIsFaces = mode == 4;
    }

    Mesh& mesh = *model.mesh();
    const size_t n = positions.size() / 3;
    for (uint32_t i : list)
        if (i >= n) return false;
    mesh.vertices.resize(n);
    for (size_t j = 0; j < n; ++j) {
        vector3<double> v{positions[3 * j], positions[3 * j + 1], positions[3 * j + 2]};
        if (!identity) v = node.transformPoint(v);
        if (transform) reader.transformVertex(v);
        mesh.vertices[j] = {float(v.x), float(v.y), float(v.z), 0};
    }
    mesh.texCoords.resize(uvs.size() / 2);
    for (size_t j = 0; j < mesh.texCoords.size(); ++j) mesh.texCoords[j] = {uvs[2 * j], 1.0f - uvs[2 * j + 1]};

    if (listIsFaces) {
        for (size_t k = 0; k + 2 < list.size(); k += 3) mesh.faces.push_back({{list[k], list[k + 1], list[k + 2]}});
    } else if (list.size() > 2) {
        for (size_t j = 0; j + 2 < list.size(); ++j) {
            uint32_t a = list[j], b = list[j + 1], c = list[j + 2];
            if (j % 2 == 1) std::swap(b, c);
            if (a != b && b != c && a != c) mesh.faces.push_back({{a, b, c}});
        }
    }
    if (!mesh.texCoords.empty()) {
        if (mesh.texCoords.size() < n) return false;
        mesh.texFaces.resize(mesh.faces.size());
        for (size_t f = 0; f < mesh.faces.size(); ++f)
            mesh.texFaces[f] = {{mesh.faces[f].v[0], mesh.faces[f].v[1], mesh.faces[f].v[2]}, 0};
    }

    const int64_t materialIndex = intMember(primitive, "material", -1);
    if (materialIndex < 0) return true;
    const Json::Value& baseColor =
        member(member(at(member(json, "materials"), materialIndex), "pbrMetallicRoughness"), "baseColorTexture");
    const int64_t textureIndex = intMember(baseColor, "index", -1);
    if (textureIndex < 0) return true;
    const Json::Value& texture = at(member(json, "textures"), textureIndex);
    int64_t source = intMember(texture, "source", -1);
    const Json::Value& textureExtensions = member(texture, "extensions");
    if (source < 0) source = intMember(member(textureExtensions, "EXT_texture_webp"), "source", -1);
    if (source < 0) source = intMember(member(textureExtensions, "KHR_texture_basisu"), "source", -1);
    if (source < 0) return true;
    const Json::Value& image = at(member(json, "images"), source);
    // Images given by URI are not part of a GLB's data.
    if (!member(image, "bufferView").isIntegral()) return true;
    const std::string bytes = document.viewSlice(uint64_t(intMember(image, "bufferView", 0)), 0).bytes();
    model.setTextureImage(0, blobFromString(bytes), Model::DiffuseMap);

    const Json::Value& transformExt = member(member(baseColor, "extensions"), "KHR_texture_transform");
    if (!transformExt.isNull()) {
        const vector2<double> offset =
            transformExt.isMember("offset") ? readGltfVector2(transformExt["offset"]) : vector2<double>{0, 0};
        const vector2<double> scale =
            transformExt.isMember("scale") ? readGltfVector2(transformExt["scale"]) : vector2<double>{1, 1};
        for (vector2<float>& t : mesh.texCoords) {
            t.x = float(t.x * scale.x + offset.x);
            t.y = float(1.0 - (offset.y + (1.0 - t.y) * scale.y));
        }
    }
    return true;
}

bool readGlbScene(ModelReader& reader, Model& model, std::istream& in, const matrix4x4<double>& root)
{
    GltfDocument document;
    if (!document.readGlb(in)) return false;
    meshoptDecompress(document);
    const Json::Value& json = document.json;
    const Json::Value& scenes = member(json, "scenes");
    const Json::Value& nodes = member(json, "nodes");
    const Json::Value& meshes = member(json, "meshes");
    if (!scenes.isArray()) return true;
    const matrix4x4<float> identity = matrix4x4<float>::identity();
    for (const Json::Value& scene : scenes) {
        struct Item {
            int64_t node;
            matrix4x4<double> parent;
        };
        std::vector<Item> stack;
        const Json::Value& roots = member(scene, "nodes");
        if (roots.isArray())
            for (const Json::Value& n : roots) stack.push_back({n.asInt64(), root});
        std::set<int64_t> visited;
        std::vector<std::pair<int64_t, matrix4x4<double>>> instances;
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            if (!visited.insert(item.node).second) continue;
            const Json::Value& node = at(nodes, item.node);
            const matrix4x4<double> global = item.parent * localMatrix(node);
            const Json::Value& children = member(node, "children");
            if (children.isArray()) {
                for (const Json::Value& c : children) stack.push_back({c.asInt64(), global});
            }
            if (node.isObject() && node.isMember("mesh")) instances.emplace_back(node["mesh"].asInt64(), global);
        }
        for (const auto& [meshIndex, matrix] : instances) {
            const Json::Value& primitives = member(at(meshes, meshIndex), "primitives");
            if (!primitives.isArray()) continue;
            for (const Json::Value& primitive : primitives) {
                Model part;
                if (!readGltfPrimitive(reader, part, document, primitive, matrix)) return false;
                model.append(part, identity);
            }
        }
    }
    return true;
}

bool ModelReaderGLTF::readEntry(Model& model, ZipReader& archive, const std::string& entry,
                                const ProgressCallback& /*progress*/)
{
    try {
        std::istream& in = archive.openFile(entry);
        return readGlbScene(*this, model, in, matrix4x4<double>::identity());
    } catch (const std::exception&) {
        return false;
    }
}

bool ModelReaderGLTF::read(Model& model, const std::string& path, const ProgressCallback& /*progress*/)
{
    try {
        utf8::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
        return readGlbScene(*this, model, in, matrix4x4<double>::identity());
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace omb
