#pragma once
// The interleaved vertex records of the renderer's vertex formats, tightly
// packed as the draws read them.

#include <cstdint>

namespace omb::render {

struct VertexC4UB_V3F { // format 4: colour r, g, b, a; position
    uint8_t r, g, b, a;
    float x, y, z;
};
struct VertexV3F_C4UB { // format 5: position; colour b, g, r, a
    float x, y, z;
    uint8_t b, g, r, a;
};
struct VertexC4F_N3F_V3F { // format 6: colour floats; normal; position
    float r, g, b, a;
    float nx, ny, nz;
    float x, y, z;
};
struct VertexV3F_N3F_C4UB { // format 7: position; normal; colour b, g, r, a
    float x, y, z;
    float nx, ny, nz;
    uint8_t b, g, r, a;
};
struct VertexT2F_V3F { // format 8: texture coordinate; position
    float u, v;
    float x, y, z;
};
struct VertexT2F_N3F_V3F { // format 9: texture coordinate; normal; position
    float u, v;
    float nx, ny, nz;
    float x, y, z;
};

static_assert(sizeof(VertexC4UB_V3F) == 16 && sizeof(VertexV3F_C4UB) == 16);
static_assert(sizeof(VertexC4F_N3F_V3F) == 40 && sizeof(VertexV3F_N3F_C4UB) == 28);
static_assert(sizeof(VertexT2F_V3F) == 20 && sizeof(VertexT2F_N3F_V3F) == 32);

} // namespace omb::render
