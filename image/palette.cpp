#include "image/palette.h"

#include <algorithm>
#include <cfloat>
#include <tuple>

namespace omb {

bool operator<(const PaletteEntry& a, const PaletteEntry& b)
{
    return std::tie(a.value, a.color.x, a.color.y, a.color.z) < std::tie(b.value, b.color.x, b.color.y, b.color.z);
}

float Palette::valueRange(float* smallest, float* largest) const
{
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const PaletteEntry& e : *this) {
        lo = std::min(lo, e.value);
        hi = std::max(hi, e.value);
    }
    if (smallest) *smallest = lo;
    if (largest) *largest = hi;
    return lo;
}

Palette Palette::preset(int kind)
{
    using C = vector3<unsigned char>;
    switch (kind) {
    case Terrain:
        return {{-1.0f, C{5, 24, 82}},  {0.0f, C{255, 255, 255}}, {0.1f, C{191, 165, 127}},
                {0.3f, C{135, 184, 0}}, {0.6f, C{0, 115, 0}},     {1.0f, C{0, 0, 0}}};
    case Spectrum:
        return {{0.0f, C{0, 0, 255}},
                {0.25f, C{0, 255, 255}},
                {0.5f, C{0, 255, 0}},
                {0.75f, C{255, 255, 0}},
                {1.0f, C{255, 0, 0}}};
    case Grayscale:
        return {{0.0f, C{0, 0, 0}}, {1.0f, C{255, 255, 255}}};
    case Rainbow:
        return {{0.0f, C{50, 50, 222}},
                {0.25f, C{50, 222, 222}},
                {0.5f, C{50, 222, 50}},
                {0.75f, C{222, 222, 50}},
                {1.0f, C{222, 50, 50}}};
    default:
        return {};
    }
}

} // namespace omb
