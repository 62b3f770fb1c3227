#pragma once
// The colour settings a chunk renders its images with: the CIR calibration
// matrix and the colour transform record. Both are held by shared pointer
// and replaced, never changed in place.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/palette.h"

namespace omb {

class any_image;

// A 3 x 3 colour matrix applied to the first three channels of an image.
struct CirCalibration {
    std::array<double, 9> coefficients{1, 0, 0, 0, 1, 0, 0, 0, 1}; // row by row
    bool enabled = true;

    std::shared_ptr<CirCalibration> clone() const { return std::make_shared<CirCalibration>(*this); }
    // In place: channels 0 to 2 of every pixel become the matrix times their
    // old values, limited to [0, the type's maximum] (truncated for integer
    // types). False, unchanged, for an empty image or fewer than three
    // channels; float16 throws "Unsupported data type: float16". Write only
    // into pixels you own (a clone).
    bool apply(any_image& image) const;
};

// The band-formula and palette settings of a chunk's images. Only the record
// is here; rendering through it is not available yet, and the chunk renders
// its images without it (saying so once).
struct ColorTransform {
    std::vector<std::string> formulas;
    bool enabled = true;
    Palette colorRamp = Palette::preset(Spectrum);
    double levelMin = 0;
    double levelMax = 1;
    bool interpolate = true;
    uint64_t formulaIndex = 0;
    bool falseColor = false;
    uint64_t channelRed = 0;
    uint64_t channelGreen = 0;
    uint64_t channelBlue = 0;

    friend bool operator==(const ColorTransform&, const ColorTransform&) = default;

    std::shared_ptr<ColorTransform> clone() const { return std::make_shared<ColorTransform>(*this); }
};

} // namespace omb
