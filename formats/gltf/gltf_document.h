#pragma once
// GltfDocument: a glTF 2.0 asset in memory while it is written or read: the
// JSON document and one binary body that becomes buffer 0, with the GLB
// container around them. Writers add buffer views and write GLB; readers
// load GLB and take accessor data through slices of the body.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include <json/value.h>

namespace omb {

// A byte range of a document's body (one buffer view, maybe less a skip).
struct GltfBufferSlice {
    const std::vector<uint8_t>* body = nullptr;
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t byteStride = 0;
    int32_t target = 0;

    // The bytes of the slice that lie inside the body (a slice reaching past
    // the body is clipped).
    std::string bytes() const;
    // Whole elements of the component type (5121, 5123, 5125, 5126; others
    // count 0) and component count that the slice holds.
    uint64_t elementCount(int componentType, int components) const;
};

class GltfDocument {
public:
    // The GLB size limit: lengths are 32-bit fields.
    static constexpr uint64_t kMaxGlbSize = 0xFFFFFFFFull;

    Json::Value json{Json::objectValue};
    std::vector<uint8_t> body;

    // Appends a buffer view holding a copy of the bytes (the body is padded
    // with zeros to a multiple of 4 afterwards); target and stride are left
    // out when 0. Returns the view's index. Throws std::runtime_error
    // "Invalid glTF file: ..." when the document is not an object or its
    // "bufferViews" or "buffers" member is not a list.
    int addBufferView(const void* data, uint64_t length, int target, uint64_t byteStride);
    // The GLB file. False, writing nothing, when it would exceed 4 GiB
    // ("Error: Model size exceeds GLB file size limit of 4GB" on standard error).
    bool writeGlb(std::ostream& out);
    // Replaces json and body with a GLB stream's. False for a wrong magic or
    // version, a chunk longer than the file says or the stream holds, a chunk
    // length that is not a multiple of 4, a header length that counts bytes
    // after the last chunk too few for another, JSON that does not parse or is not
    // an object, or a stored buffer 0 declaring more bytes than the BIN chunk
    // holds.
    bool readGlb(std::istream& in);
    // The part of buffer view `viewIndex` that starts `skip` bytes into it;
    // an all-zero slice for an index that names no view. Throws
    // std::runtime_error "Invalid glTF file: ..." when the document or the
    // view is not a JSON object.
    GltfBufferSlice viewSlice(uint64_t viewIndex, uint64_t skip) const;
};

// Compact JSON text: one line, members in name order.
std::string writeJsonCompact(const Json::Value& value);
// False on a syntax error (an empty text included).
bool parseJsonString(const std::string& text, Json::Value& value);

} // namespace omb
