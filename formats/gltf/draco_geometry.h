#pragma once
// Draco coding of one glTF primitive (KHR_draco_mesh_compression): the
// decoded points and triangle corners of a compressed block, and the block
// made from welded primitive arrays.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

namespace omb {

struct DracoPrimitive {
    // Three floats per point; two per point when texture coordinates exist.
    std::vector<float> positions;
    std::vector<float> texCoords;
    // Three point indices per triangle, in order.
    std::vector<uint32_t> corners;
};

// Decodes a block; the attribute numbers come from the extension's
// "attributes" (-1 for absent). False with the decoder's message in error
// for data that do not decode or an attribute number the block has not.
bool decodeDracoPrimitive(const std::string& bytes, int positionAttribute, int texCoordAttribute,
                          DracoPrimitive& out, std::string& error);

// Encodes n points (positions, and normals, texture coordinates and RGB0
// colours when not empty) with the triangles of indices. Positions are
// quantised to 14 bits over the box (minimum x, y, z, maximum x, y, z),
// normals to 8 bits, texture coordinates to 12. The attribute numbers go
// into attributes under "POSITION", "NORMAL", "TEXCOORD_0" and "COLOR_0".
bool encodeDracoPrimitive(size_t n, const std::vector<float>& positions, const std::vector<float>& normals,
                          const std::vector<float>& texCoords, const std::vector<uint8_t>& rgba,
                          const std::vector<uint32_t>& indices, const std::array<float, 6>& box,
                          Json::Value& attributes, std::string& bytes, std::string& error);

} // namespace omb
