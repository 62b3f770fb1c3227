#include "formats/gltf/gltf_document.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace omb {

namespace {

constexpr uint32_t kMagic = 0x46546C67;
constexpr uint32_t kJsonChunk = 0x4E4F534A;
constexpr uint32_t kBinChunk = 0x004E4942;

void putUint32(std::ostream& out, uint32_t v)
{
    const unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.write(reinterpret_cast<const char*>(b), 4);
}

bool getUint32(std::istream& in, uint32_t& v)
{
    unsigned char b[4];
    if (in.rdbuf()->sgetn(reinterpret_cast<char*>(b), 4) != 4) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

// Reads n bytes in pieces, so that a length the stream does not hold
// allocates no more than what actually arrives.
template <class Bytes>
bool readPieces(std::istream& in, Bytes& out, uint64_t n)
{
    constexpr uint64_t kPiece = 16 << 20;
    out.clear();
    while (n > 0) {
        const uint64_t take = std::min(n, kPiece);
        const size_t at = out.size();
        out.resize(at + take);
        if (uint64_t(in.rdbuf()->sgetn(reinterpret_cast<char*>(out.data()) + at, std::streamsize(take))) != take)
            return false;
        n -= take;
    }
    return true;
}

} // namespace

std::string writeJsonCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["precision"] = 17;
    return Json::writeString(builder, value);
}

bool parseJsonString(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &value, &errors);
}

std::string GltfBufferSlice::bytes() const
{
    if (!body || offset >= body->size()) return {};
    const uint64_t n = std::min<uint64_t>(length, body->size() - offset);
    return std::string(reinterpret_cast<const char*>(body->data() + offset), size_t(n));
}

uint64_t GltfBufferSlice::elementCount(int componentType, int components) const
{
    uint64_t size = 0;
    switch (componentType) {
    case 5120:
    case 5121: size = 1; break;
    case 5122:
    case 5123: size = 2; break;
    case 5125:
    case 5126: size = 4; break;
    default: return 0;
    }
    if (!body || components <= 0 || offset > body->size()) return 0;
    const uint64_t available = std::min<uint64_t>(body->size() - offset, length);
    const uint64_t elementBytes = size * uint64_t(components);
    if (available < elementBytes) return 0;
    const uint64_t step = byteStride != 0 ? byteStride : elementBytes;
    return (available - elementBytes) / step + 1;
}

int GltfDocument::addBufferView(const void* data, uint64_t length, int target, uint64_t byteStride)
{
    if (!json.isObject() && !json.isNull()) throw std::runtime_error("Invalid glTF file: the document is not an object");
    for (const char* list : {"bufferViews", "buffers"})
        if (json.isMember(list) && !json[list].isArray() && !json[list].isNull())
            throw std::runtime_error(std::string("Invalid glTF file: \"") + list + "\" is not a list");
    Json::Value view(Json::objectValue);
    view["buffer"] = 0;
    view["byteOffset"] = Json::UInt64(body.size());
    view["byteLength"] = Json::UInt64(length);
    if (byteStride != 0) view["byteStride"] = Json::UInt64(byteStride);
    if (target != 0) view["target"] = target;
    Json::Value& views = json["bufferViews"];
    const int index = views.isArray() ? int(views.size()) : 0;
    views.append(view);
    const auto* bytes = static_cast<const uint8_t*>(data);
    body.insert(body.end(), bytes, bytes + length);
    body.resize((body.size() + 3) & ~size_t(3), 0);
    Json::Value& buffers = json["buffers"];
    buffers.resize(1);
    buffers[0]["byteLength"] = Json::UInt64(body.size());
    return index;
}

bool GltfDocument::writeGlb(std::ostream& out)
{
    std::string text = writeJsonCompact(json);
    text.resize((text.size() + 3) & ~size_t(3), ' ');
    body.resize((body.size() + 3) & ~size_t(3), 0);
    uint64_t total = uint64_t(text.size()) + 20;
    if (!body.empty()) total += body.size() + 8;
    if (total > kMaxGlbSize) {
        std::cerr << "Error: Model size exceeds GLB file size limit of 4GB" << std::endl;
        return false;
    }
    putUint32(out, kMagic);
    putUint32(out, 2);
    putUint32(out, uint32_t(total));
    putUint32(out, uint32_t(text.size()));
    putUint32(out, kJsonChunk);
    out.write(text.data(), std::streamsize(text.size()));
    if (!body.empty()) {
        putUint32(out, uint32_t(body.size()));
        putUint32(out, kBinChunk);
        out.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
    }
    return true;
}

bool GltfDocument::readGlb(std::istream& in)
{
    uint32_t magic = 0, version = 0, length = 0;
    if (!getUint32(in, magic) || !getUint32(in, version) || !getUint32(in, length)) return false;
    if (magic != kMagic || version != 2 || length < 12) return false;
    std::string text;
    uint32_t remaining = length - 12;
    while (remaining >= 8) {
        uint32_t chunkLength = 0, chunkType = 0;
        if (!getUint32(in, chunkLength) || !getUint32(in, chunkType)) return false;
        // A chunk cannot be longer than the rest of the file says, and
        // chunks keep the 4-byte alignment of the container.
        if (uint64_t(chunkLength) + 8 > remaining || chunkLength % 4 != 0) return false;
        if (chunkType == kJsonChunk) {
            if (!readPieces(in, text, chunkLength)) return false;
        } else if (chunkType == kBinChunk) {
            if (!readPieces(in, body, chunkLength)) return false;
        } else {
            std::string skipped;
            if (!readPieces(in, skipped, chunkLength)) return false;
        }
        remaining -= chunkLength + 8;
    }
    // Declared bytes too few for another chunk: the length is not the file's.
    if (remaining != 0) return false;
    json = Json::Value();
    if (!parseJsonString(text, json) || !json.isObject()) return false;
    // The buffer stored in the container must hold the bytes it declares.
    const Json::Value& buffers = json["buffers"];
    if (buffers.isArray() && !buffers.empty() && buffers[0].isObject() && !buffers[0].isMember("uri")) {
        const Json::Value& declared = buffers[0]["byteLength"];
        if (declared.isUInt64() && declared.asUInt64() > body.size()) return false;
    }
    return true;
}

GltfBufferSlice GltfDocument::viewSlice(uint64_t viewIndex, uint64_t skip) const
{
    GltfBufferSlice slice;
    slice.body = &body;
    if (!json.isObject()) throw std::runtime_error("Invalid glTF file: the document is not an object");
    const Json::Value& views = json["bufferViews"];
    if (!views.isArray() || viewIndex >= views.size()) return slice;
    const Json::Value& v = views[Json::ArrayIndex(viewIndex)];
    if (!v.isObject())
        throw std::runtime_error("Invalid glTF file: buffer view " + std::to_string(viewIndex) + " is not an object");
    auto number = [&](const char* key) -> uint64_t {
        const Json::Value& x = v[key];
        return x.isUInt64() ? x.asUInt64() : 0;
    };
    const uint64_t offset = number("byteOffset");
    const uint64_t length = number("byteLength");
    slice.offset = offset + skip;
    slice.length = length > skip ? length - skip : 0;
    slice.byteStride = number("byteStride");
    slice.target = v["target"].isInt() ? v["target"].asInt() : 0;
    return slice;
}

} // namespace omb
