#include "image/palette.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace omb {
namespace {

TEST(Palette, PresetsValueRangeAndOrder)
{
    struct Case {
        int kind;
        size_t size;
        float lowest, highest;
        vector3<unsigned char> last;
    };
    for (const Case c : {Case{Terrain, 6, -1.0f, 1.0f, {0, 0, 0}}, Case{Spectrum, 5, 0.0f, 1.0f, {255, 0, 0}},
                         Case{Grayscale, 2, 0.0f, 1.0f, {255, 255, 255}}, Case{Rainbow, 5, 0.0f, 1.0f, {222, 50, 50}}}) {
        const Palette p = Palette::preset(c.kind);
        ASSERT_EQ(p.size(), c.size) << c.kind;
        float lo = 0, hi = 0;
        EXPECT_EQ(p.valueRange(&lo, &hi), c.lowest);
        EXPECT_EQ(hi, c.highest);
        EXPECT_EQ(p.back().color, c.last) << c.kind;
    }
    EXPECT_TRUE(Palette::preset(4).empty());
    float hi = 0;
    EXPECT_EQ(Palette().valueRange(nullptr, &hi), FLT_MAX);
    EXPECT_EQ(hi, -FLT_MAX);
    EXPECT_TRUE((PaletteEntry{0.5f, {1, 2, 3}} < PaletteEntry{0.5f, {1, 2, 4}}));
    EXPECT_FALSE((PaletteEntry{NAN, {0, 0, 0}} == PaletteEntry{NAN, {0, 0, 0}}));
    Palette reordered = Palette::preset(Spectrum);
    std::swap(reordered[0], reordered[1]);
    EXPECT_FALSE(reordered == Palette::preset(Spectrum));
}

} // namespace
} // namespace omb
