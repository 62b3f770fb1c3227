#pragma once
// Test support: small position maps made in a test.

#include <cstdint>
#include <functional>

#include "base/geom/vector.h"
#include "image/typed_image.h"

namespace omb::densetest {

// A w x h position map: coverage 1 and the point `at` gives where `valid`
// says, all zero elsewhere.
inline typed_image<float> positionsOf(uint64_t w, uint64_t h, const std::function<bool(int, int)>& valid,
                                      const std::function<vector3<float>(int, int)>& at)
{
    typed_image<float> map(w, h, 4);
    map.setZero();
    for (int y = 0; y < int(h); ++y)
        for (int x = 0; x < int(w); ++x) {
            if (!valid(x, y)) continue;
            const vector3<float> p = at(x, y);
            float* t = &map.at(uint64_t(x), uint64_t(y));
            t[0] = p.x;
            t[1] = p.y;
            t[2] = p.z;
            t[3] = 1.0f;
        }
    return map;
}

} // namespace omb::densetest
