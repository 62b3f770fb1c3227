#include "formats/gltf/meshopt.h"

#include <meshoptimizer.h>

#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/gltf/gltf_document.h"

namespace omb {

namespace {

const char* const kExtension = "EXT_meshopt_compression";

uint64_t memberUInt(const Json::Value& object, const char* key)
{
    const Json::Value& v = object[key];
    return v.isUInt64() ? v.asUInt64() : 0;
}

bool validVertexSize(uint64_t stride)
{
    return stride > 0 && stride <= 256 && stride % 4 == 0;
}

[[noreturn]] void invalidView(Json::ArrayIndex view, const std::string& what)
{
    throw std::runtime_error("Invalid glTF file: compressed buffer view " + std::to_string(view) + " " + what);
}

} // namespace

bool octahedralPrefilter(void* data, uint64_t count, uint64_t byteStride)
{
    if (count == 0 || (byteStride != 4 && byteStride != 8)) return false;
    std::vector<float> values(count * 4);
    auto* bytes = static_cast<uint8_t*>(data);
    for (uint64_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c) {
            if (byteStride == 4) {
                values[i * 4 + c] = float(int8_t(bytes[i * 4 + c]));
            } else {
                int16_t s;
                std::memcpy(&s, bytes + i * 8 + c * 2, 2);
                values[i * 4 + c] = float(s);
            }
        }
    meshopt_encodeFilterOct(data, count, byteStride, byteStride == 4 ? 8 : 16, values.data());
    return true;
}

void meshoptCompress(GltfDocument& document)
{
    Json::Value& json = document.json;
    Json::Value& views = json["bufferViews"];
    // Check every view before changing anything.
    if (views.isArray())
        for (Json::ArrayIndex i = 0; i < views.size(); ++i) {
            const uint64_t stride = memberUInt(views[i], "byteStride");
            if (stride == 0) throw std::runtime_error("Zero vertex size");
            if (!validVertexSize(stride)) throw std::runtime_error("Invalid vertex size: " + std::to_string(stride));
        }

    std::vector<uint8_t> old = std::move(document.body);
    document.body.clear();

    std::set<Json::ArrayIndex> normalAccessors;
    const Json::Value& meshes = json["meshes"];
    if (meshes.isArray())
        for (const Json::Value& mesh : meshes) {
            if (!mesh.isMember("primitives")) continue;
            for (const Json::Value& primitive : mesh["primitives"])
                if (primitive.isMember("attributes") && primitive["attributes"].isMember("NORMAL"))
                    normalAccessors.insert(primitive["attributes"]["NORMAL"].asUInt());
        }
    std::map<uint64_t, int> normalViews;
    const Json::Value& accessors = json["accessors"];
    for (Json::ArrayIndex a : normalAccessors) {
        if (!accessors.isArray() || a >= accessors.size()) continue;
        const int type = accessors[a]["componentType"].asInt();
        if (type == 5120 || type == 5122) normalViews[accessors[a]["bufferView"].asUInt64()] = type;
    }

    if (views.isArray())
        for (Json::ArrayIndex i = 0; i < views.size(); ++i) {
            Json::Value& view = views[i];
            const uint64_t offset = memberUInt(view, "byteOffset");
            const uint64_t length = memberUInt(view, "byteLength");
            const uint64_t stride = memberUInt(view, "byteStride");
            if (offset > old.size() || length > old.size() - offset)
                throw std::runtime_error("Buffer view " + std::to_string(i) + " lies outside the buffer");
            const uint64_t count = length / stride;
            Json::Value ext(Json::objectValue);
            const auto normal = normalViews.find(i);
            if (normal != normalViews.end() && ((normal->second == 5120 && stride == 4) ||
                                                (normal->second == 5122 && stride == 8))) {
                if (octahedralPrefilter(old.data() + offset, count, stride)) ext["filter"] = "OCTAHEDRAL";
            }
            meshopt_encodeVertexVersion(0);
            std::vector<uint8_t> scratch(meshopt_encodeVertexBufferBound(count, stride));
            const size_t size =
                meshopt_encodeVertexBuffer(scratch.data(), scratch.size(), old.data() + offset, count, stride);
            ext["buffer"] = 0;
            ext["byteOffset"] = Json::UInt64(document.body.size());
            ext["byteLength"] = Json::UInt64(size);
            ext["byteStride"] = Json::UInt64(stride);
            ext["mode"] = "ATTRIBUTES";
            ext["count"] = Json::UInt64(count);
            view["extensions"][kExtension] = ext;
            document.body.insert(document.body.end(), scratch.begin(), scratch.begin() + ptrdiff_t(size));
            document.body.resize((document.body.size() + 3) & ~size_t(3), 0);
            view["buffer"] = 1;
        }

    Json::Value& buffers = json["buffers"];
    buffers.resize(2);
    buffers[0]["byteLength"] = Json::UInt64(document.body.size());
    buffers[1]["byteLength"] = Json::UInt64(old.size());
    buffers[1]["extensions"][kExtension]["fallback"] = true;
    json["extensionsUsed"].append(kExtension);
    json["extensionsRequired"].append(kExtension);
}

void meshoptDecompress(GltfDocument& document)
{
    Json::Value& json = document.json;
    const Json::Value& required = json["extensionsRequired"];
    bool needed = false;
    if (required.isArray())
        for (const Json::Value& name : required) needed = needed || (name.isString() && name.asString() == kExtension);
    if (!needed) return;

    Json::Value& views = json["bufferViews"];
    if (!views.isArray()) return;
    const uint64_t base = document.body.size();
    for (Json::ArrayIndex i = 0; i < views.size(); ++i) {
        Json::Value& view = views[i];
        if (!view.isObject() || !view.isMember("extensions") || !view["extensions"].isObject() ||
            !view["extensions"].isMember(kExtension))
            continue;
        const Json::Value& ext = view["extensions"][kExtension];
        if (!ext.isObject() || memberUInt(view, "buffer") != 1) continue;

        const uint64_t viewOffset = memberUInt(view, "byteOffset");
        const uint64_t viewLength = memberUInt(view, "byteLength");
        const uint64_t offset = memberUInt(ext, "byteOffset");
        const uint64_t length = memberUInt(ext, "byteLength");
        const uint64_t count = memberUInt(ext, "count");
        const uint64_t stride = memberUInt(ext, "byteStride");
        const std::string mode = ext["mode"].isString() ? ext["mode"].asString() : "";
        const std::string filter = ext["filter"].isString() ? ext["filter"].asString() : "";

        if (offset > base || length > base - offset) invalidView(i, "lies outside the buffer");
        if (count > (uint64_t(1) << 40) || stride > 256) invalidView(i, "has an impossible count or stride");
        const uint64_t decoded = count * stride;
        if (decoded > viewLength) invalidView(i, "decodes to more bytes than the view holds");
        // The codecs cannot expand data more than this; a larger claim only asks for memory.
        if (viewLength > 64 * length + 65536) invalidView(i, "claims more data than its compressed bytes can hold");
        const uint64_t target = base + viewOffset;
        if (target < base || target + viewLength < target) invalidView(i, "lies outside the buffer");
        if (document.body.size() < target + viewLength) document.body.resize(target + viewLength, 0);

        uint8_t* dst = document.body.data() + target;
        const uint8_t* src = document.body.data() + offset;
        if (mode == "TRIANGLES") {
            if ((stride != 2 && stride != 4) || count % 3 != 0) invalidView(i, "has an invalid index layout");
            if (meshopt_decodeIndexBuffer(dst, count, stride, src, length) != 0) invalidView(i, "does not decode");
        } else if (mode == "ATTRIBUTES") {
            if (!validVertexSize(stride)) invalidView(i, "has an invalid vertex size");
            if (meshopt_decodeVertexBuffer(dst, count, stride, src, length) != 0) invalidView(i, "does not decode");
            if (filter == "OCTAHEDRAL") {
                if (stride != 4 && stride != 8) invalidView(i, "has an invalid octahedral stride");
                meshopt_decodeFilterOct(dst, count, stride);
            } else if (filter == "QUATERNION") {
                if (stride != 8) invalidView(i, "has an invalid quaternion stride");
                meshopt_decodeFilterQuat(dst, count, stride);
            } else if (filter == "EXPONENTIAL") {
                meshopt_decodeFilterExp(dst, count, stride);
            }
        }
        view["buffer"] = 0;
        view["byteOffset"] = Json::UInt64(target);
    }
}

} // namespace omb
