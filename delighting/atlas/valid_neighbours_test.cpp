#include "delighting/atlas/valid_neighbours.h"

#include <gtest/gtest.h>

#include <cmath>

#include "delighting/atlas/testing/atlas_fixtures.h"

namespace omb {
namespace {

using List = std::vector<vector2<int>>;

TEST(ValidNeighbours, CasesOfTheNeighbourRule)
{
    // 4 x 4, all valid except (2, 1) at 0.999 and (1, 2) NaN.
    typed_image<float> pos = atlastest::seamlessPositions(4, 4);
    pos.at(2, 1, 3) = 0.999f;
    pos.at(1, 2, 3) = std::nanf("");
    typed_image<int32_t> teleport(4, 4, 1);
    teleport.fill(-1);
    teleport.at(0, 0) = 3 * 4 + 3; // (3, 3)
    teleport.at(3, 3) = 1 * 4 + 2; // (2, 1): not a chart texel
    teleport.at(1, 1) = 0 * 4 + 2; // (2, 0): also its page neighbour
    teleport.at(3, 0) = -7;        // another negative entry: outside

    struct Case {
        vector2<int> p;
        int connectivity;
        bool withTeleport;
        List expected;
    };
    const Case cases[] = {
        {{0, 0}, 8, true, {{1, 0}, {0, 1}, {1, 1}, {3, 3}}},
        {{0, 0}, 8, false, {{1, 0}, {0, 1}, {1, 1}}},
        {{0, 0}, 6, true, {{3, 3}}},
        {{1, 1}, 4, true, {{1, 0}, {0, 1}, {2, 0}}},
        {{1, 1}, 8, true, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {2, 2}, {2, 0}}},
        {{3, 3}, 4, true, {{3, 2}, {2, 3}}},
        {{3, 0}, 8, true, {{2, 0}, {3, 1}}},
        {{1, 3}, 4, true, {{0, 3}, {2, 3}}},
    };
    List list{{9, 9}};
    for (const auto& c : cases) {
        const typed_image<int32_t> t = c.withTeleport ? teleport : typed_image<int32_t>();
        collectValidNeighbours(list, c.p, pos, t, c.connectivity);
        EXPECT_EQ(list, c.expected) << "texel " << c.p.x << "," << c.p.y << " connectivity " << c.connectivity;
    }
}

} // namespace
} // namespace omb
