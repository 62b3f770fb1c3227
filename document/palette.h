#pragma once
// Palette: the colour map that colours scalar data (colour ramps of image
// colour transforms and elevation renderings), an ordered list of stops.

#include <cstdint>
#include <string>
#include <vector>

#include "base/geom/vector.h"

namespace omb {

struct PaletteEntry {
    float value = 0;            // the data value the colour applies at
    vector3<unsigned char> color{0, 0, 0}; // red, green, blue

    // Values compare as floats: an entry whose value is NaN equals nothing.
    friend bool operator==(const PaletteEntry& a, const PaletteEntry& b)
    {
        return a.value == b.value && a.color == b.color;
    }
    // By value, then red, green, blue.
    friend bool operator<(const PaletteEntry& a, const PaletteEntry& b);
};

enum PalettePreset : int32_t { Terrain = 0, Spectrum = 1, Grayscale = 2, Rainbow = 3 };

// Kept in insertion order; neither sorted nor deduplicated.
class Palette : public std::vector<PaletteEntry> {
public:
    using std::vector<PaletteEntry>::vector;

    // Smallest and largest value (FLT_MAX and -FLT_MAX for an empty
    // palette); each written when its pointer is not null. Returns the smallest.
    float valueRange(float* smallest, float* largest) const;
    // The built-in palette of a kind; empty for any other kind.
    static Palette preset(int kind);

    friend bool operator==(const Palette& a, const Palette& b)
    {
        return static_cast<const std::vector<PaletteEntry>&>(a) == static_cast<const std::vector<PaletteEntry>&>(b);
    }
};

} // namespace omb
