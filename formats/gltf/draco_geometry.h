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

// What the glTF accessors of a primitive say its block decodes to; -1 where
// they say nothing.
struct DracoExpectation {
    int64_t points = -1;  // the POSITION accessor's count
    int64_t corners = -1; // the indices accessor's count (three per triangle)
};

// The counts a block declares ahead of its data: the geometry kind, the
// connectivity coding, the triangles and the points (the vertices of the
// connectivity for edgebreaker coding, before attribute seams split them).
struct DracoDeclaration {
    bool mesh = false;
    bool edgebreaker = false;
    uint64_t faces = 0;
    uint64_t points = 0;
};
// False with a message in error when the block's header cannot be read.
bool readDracoDeclaration(const std::string& bytes, DracoDeclaration& out, std::string& error);

// Decodes a block; the attribute numbers come from the extension's
// "attributes" (-1 for absent). Before the decoder runs, the counts the
// block declares must match the accessors and be within what its size can
// hold (so that a lying block cannot make the decoder claim memory); after
// it, the points and triangles must match the accessors and every attribute
// read must hold numbers. False with a message in error for data that do not
// decode or break these checks, or an attribute number the block has not.
bool decodeDracoPrimitive(const std::string& bytes, int positionAttribute, int texCoordAttribute,
                          const DracoExpectation& expected, DracoPrimitive& out, std::string& error);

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
