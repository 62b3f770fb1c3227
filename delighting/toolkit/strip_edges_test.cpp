#include "delighting/toolkit/strip_edges.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/parallelism.h"
#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/toolkit/hard_edges.h"
#include "image/testing/support.h"

namespace omb {
namespace {

uint64_t xorshift(uint64_t& s)
{
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

TEST(StripEdges, SamplingChancesFollowTheEdgeStrength)
{
    // f = 1 on a small image, so c = 1: the tests draw modulo 2, 4, 8, 10.
    typed_image<float> edges(4, 1, 1);
    const float strengths[] = {0.3f, 0.15f, 0.07f, 0.0f};
    for (uint64_t x = 0; x < 4; ++x) edges.at(x, 0) = strengths[x];
    const uint64_t moduli[4][4] = {{2, 4, 8, 10}, {4, 8, 10, 0}, {8, 10, 0, 0}, {10, 0, 0, 0}};
    uint64_t state = 1, mirror = 1;
    for (int round = 0; round < 200; ++round)
        for (uint64_t x = 0; x < 4; ++x) {
            float expected = 0.0f;
            for (uint64_t m : moduli[x]) {
                if (m == 0) break;
                if (xorshift(mirror) % m == 0) {
                    expected = 1.0f;
                    break;
                }
            }
            ASSERT_EQ(acceptStripSample(edges, x, 0, state), expected) << "round " << round << " texel " << x;
            ASSERT_EQ(state, mirror) << "one draw per test reached";
        }
    uint64_t zero = 0;
    acceptStripSample(edges, 3, 0, zero);
    EXPECT_NE(zero, 0u) << "a zero state restarts at 1";
}

TEST(StripEdges, EdgeStrengthIsTheLocalSpreadOfTheSmoothedMatte)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(30, 12));
    typed_image<float> flat(30, 12, 1);
    flat.fill(0.4f);
    const typed_image<float> none = stripEdgesImage(flat, maps);
    for (uint64_t y = 0; y < 12; ++y)
        for (uint64_t x = 0; x < 30; ++x) EXPECT_NEAR(none.at(x, y), 0.0f, 1e-6);

    typed_image<float> step(30, 12, 1);
    for (uint64_t y = 0; y < 12; ++y)
        for (uint64_t x = 0; x < 30; ++x) step.at(x, y) = x < 15 ? 1.0f : 0.0f;
    const typed_image<float> e = stripEdgesImage(step, maps);
    EXPECT_GT(e.at(14, 6), e.at(3, 6));
    EXPECT_GT(e.at(15, 6), 0.05f);
    EXPECT_LT(e.at(0, 6), 0.01f) << "far from the step";

    EXPECT_EQ(imagetest::messageOf([&] { stripEdgesImage(typed_image<float>(30, 12, 2), maps); }),
              "Invalid number of channels");
}

TEST(StripEdges, SamplesAreDeterministicAndKeepHealedTexels)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(30, 12));
    typed_image<float> matte(30, 12, 1);
    typed_image<uint8_t> lit(30, 12, 3), observed(30, 12, 3), penumbra(30, 12, 1), none(30, 12, 1);
    none.setZero();
    for (uint64_t y = 0; y < 12; ++y)
        for (uint64_t x = 0; x < 30; ++x) {
            matte.at(x, y) = x < 15 ? 1.0f : 0.2f;
            penumbra.at(x, y) = 255;
            for (uint64_t c = 0; c < 3; ++c) {
                lit.at(x, y, c) = 200;
                observed.at(x, y, c) = x < 15 ? 100 : 180;
            }
        }
    auto run = [&](typed_image<float>& out) {
        scaleStripEdges<uint8_t>(out, matte, penumbra, none, none, lit, observed, maps);
    };
    typed_image<float> a(30, 12, 3), b(30, 12, 3);
    a.setZero();
    b.setZero();
    b.at(5, 5, 0) = 9.0f; // a healed texel keeps its value
    run(a);
    {
        ThreadParallelismScope serial(false);
        run(b);
    }
    int sampled = 0;
    for (uint64_t y = 0; y < 12; ++y)
        for (uint64_t x = 0; x < 30; ++x) {
            if (x == 5 && y == 5) continue;
            for (uint64_t c = 0; c < 3; ++c) ASSERT_EQ(a.at(x, y, c), b.at(x, y, c)) << x << "," << y;
            if (a.at(x, y, 0) != 0.0f) {
                ++sampled;
                EXPECT_NEAR(a.at(x, y, 0), 0.5f, 1e-4) << x << "," << y;
            }
        }
    EXPECT_EQ(b.at(5, 5, 0), 9.0f);
    EXPECT_GT(sampled, 0);
}

} // namespace
} // namespace omb
