#include "delighting/engine/texel_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace omb;

namespace {

using Texels = std::vector<std::pair<int32_t, int32_t>>;

Texels draw(vector2<double> a, vector2<double> b, vector2<double> c, int64_t w = 64, int64_t h = 64)
{
    Texels out;
    rasterizeTriangle(a, b, c, 0, 0, w, h, [&](int32_t x, int32_t y) { out.emplace_back(x, y); });
    return out;
}

// Exact oracle on coordinates that are multiples of 1/16: everything is
// scaled to integers. A texel centre (x, y) belongs to the triangle when
// yA < y <= yC and it lies strictly right of the left boundary and at or left
// of the right boundary of the row. Returns 1 inside, 0 outside, -1 when the
// centre lies exactly on a slanted or vertical edge (either answer is a
// faithful rounding there).
int oracle(const vector2<double> (&t)[3], int64_t x, int64_t y)
{
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = std::llround(t[k].x * 16);
        Y[k] = std::llround(t[k].y * 16);
    }
    // Sort by y.
    int o[3] = {0, 1, 2};
    std::sort(o, o + 3, [&](int i, int j) { return Y[i] < Y[j]; });
    const int64_t px = 16 * x, py = 16 * y;
    if (!(Y[o[0]] < py && py <= Y[o[2]])) return 0;
    // Edge crossings of the row as fractions num / den (den > 0).
    auto crossing = [&](int i, int j, int64_t& num, int64_t& den) {
        num = X[i] * (Y[j] - Y[i]) + (py - Y[i]) * (X[j] - X[i]);
        den = Y[j] - Y[i];
    };
    int64_t n1, d1, n2, d2;
    crossing(o[0], o[2], n1, d1);
    if (py <= Y[o[1]])
        crossing(o[0], o[1], n2, d2);
    else
        crossing(o[1], o[2], n2, d2);
    if (d2 == 0) return 0;
    // Compare px with both crossings.
    const __int128 c1 = (__int128)px * d1 - n1, c2 = (__int128)px * d2 - n2;
    const __int128 l1 = (__int128)n1 * d2, l2 = (__int128)n2 * d1; // order of the two crossings
    const bool firstIsLeft = l1 <= l2;
    const __int128 left = firstIsLeft ? c1 : c2, right = firstIsLeft ? c2 : c1;
    if (left == 0 || right == 0) return -1;
    return left > 0 && right < 0 ? 1 : 0;
}

} // namespace

TEST(Rasterizer, EdgeRulesOfTwoFacesSharingAnEdge)
{
    const Texels first = draw({0.5, 0.5}, {3.5, 0.5}, {0.5, 3.5});
    EXPECT_EQ(first, (Texels{{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {1, 3}}));
    const Texels second = draw({3.5, 0.5}, {3.5, 3.5}, {0.5, 3.5});
    const std::set<std::pair<int32_t, int32_t>> s(second.begin(), second.end());
    EXPECT_FALSE(s.count({3, 1}));
    EXPECT_TRUE(s.count({3, 2}));
    EXPECT_TRUE(s.count({2, 3}));
    for (const auto& t : first) EXPECT_FALSE(s.count(t)) << t.first << "," << t.second;
}

TEST(Rasterizer, DegenerateAndUnusableFacesVisitNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        vector2<double> a, b, c;
    } cases[] = {
        {{0.5, 2.0}, {5.5, 2.0}, {9.5, 2.0}},     // one row
        {{3.25, 3.25}, {3.25, 3.25}, {3.25, 3.25}}, // one point
        {{1.0, 1.0}, {2.0, 2.0}, {3.0, 3.0}},     // collinear
        {{nan, 1.0}, {5.0, 2.0}, {1.0, 9.0}},
        {{1.0, 1.0}, {inf, 2.0}, {1.0, 9.0}},
        {{1.0, -inf}, {5.0, 2.0}, {1.0, 9.0}},
        {{-50.0, -50.0}, {-40.0, -50.0}, {-45.0, -30.0}}, // off the page
        {{1e12, 1e12}, {2e12, 1e12}, {1e12, 3e12}},
    };
    for (const auto& c : cases) EXPECT_TRUE(draw(c.a, c.b, c.c).empty());
}

TEST(Rasterizer, HugeFacesAreClippedToThePage)
{
    // A face reaching far beyond every side covers the whole page once, at
    // no more cost than the page itself.
    const Texels all = draw({-1e9, -1e9}, {4e9, -1e9}, {-1e9, 4e9}, 16, 8);
    ASSERT_EQ(all.size(), 16u * 8u);
    std::set<std::pair<int32_t, int32_t>> s(all.begin(), all.end());
    EXPECT_EQ(s.size(), all.size());
    // Rows and columns come in ascending order.
    EXPECT_EQ(all.front(), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(all.back(), (std::pair<int32_t, int32_t>{15, 7}));
}

TEST(Rasterizer, BoundsOutsideInt32AreRefused)
{
    auto none = [](int32_t, int32_t) {};
    EXPECT_THROW(rasterizeTriangle({0, 0}, {1, 0}, {0, 1}, -1, 0, 4, 4, none), assertion_error);
    EXPECT_THROW(rasterizeTriangle({0, 0}, {1, 0}, {0, 1}, 0, 0, int64_t(1) << 31, 4, none), assertion_error);
    EXPECT_THROW(rasterizeTriangle({0, 0}, {1, 0}, {0, 1}, 5, 0, 4, 4, none), assertion_error);
}

TEST(Rasterizer, CoverageMatchesBruteForceOracle)
{
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(-40, 16 * 40); // multiples of 1/16, some off the page
    int ties = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        vector2<double> t[3];
        for (auto& p : t) p = {coord(rng) / 16.0, coord(rng) / 16.0};
        std::map<std::pair<int32_t, int32_t>, int> visits;
        rasterizeTriangle(t[0], t[1], t[2], 0, 0, 36, 36, [&](int32_t x, int32_t y) { ++visits[{x, y}]; });
        const double area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
        for (int32_t y = 0; y < 36; ++y)
            for (int32_t x = 0; x < 36; ++x) {
                const int expect = area == 0.0 ? 0 : oracle(t, x, y);
                const auto it = visits.find({x, y});
                const int got = it == visits.end() ? 0 : it->second;
                ASSERT_LE(got, 1) << "texel visited twice";
                if (expect < 0) {
                    ++ties;
                    continue;
                }
                ASSERT_EQ(got, expect) << "trial " << trial << " texel " << x << "," << y;
            }
    }
    EXPECT_GT(ties, 0); // the coordinates do put centres on edges
}

TEST(Rasterizer, FacesOfAMeshCoverEveryTexelExactlyOnce)
{
    // A jittered grid of vertices (multiples of 1/32, never on a texel centre
    // column) triangulated into a mesh: every texel centre inside the mesh's
    // outline belongs to exactly one face, also where it lies on a shared edge.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> jitter(-24, 24);
    const int n = 12;
    const double step = 5.0;
    std::vector<vector2<double>> v;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const bool border = i == 0 || j == 0 || i == n || j == n;
            double x = 2.0 + i * step + (border ? 0 : jitter(rng) / 32.0);
            const double y = 2.0 + j * step + (border ? 0 : jitter(rng) / 32.0);
            if (x == std::floor(x)) x += 1.0 / 32.0;
            v.push_back({x, y});
        }
    std::vector<int> count(80 * 80, 0);
    auto draw3 = [&](int a, int b, int c) {
        rasterizeTriangle(v[a], v[b], v[c], 0, 0, 80, 80, [&](int32_t x, int32_t y) { ++count[y * 80 + x]; });
    };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            if ((i + j) % 2) {
                draw3(a, b, d);
                draw3(a, d, c);
            } else {
                draw3(a, b, c);
                draw3(b, d, c);
            }
        }
    const double lo = 2.0, hi = 2.0 + n * step;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x > lo + 1.0 / 16 && x <= hi && y > lo && y <= hi;
            if (x < lo || x > hi + 1 || y < lo || y > hi + 1) {
                EXPECT_EQ(count[y * 80 + x], 0) << x << "," << y;
            } else if (inside) {
                EXPECT_EQ(count[y * 80 + x], 1) << x << "," << y;
            }
        }
}

TEST(Rasterizer, BarycentricWeights)
{
    const vector2<int32_t> a{0, 0}, b{4, 0}, c{0, 4};
    const vector3<float> w = barycentricWeights(a, b, c, {1, 1});
    EXPECT_FLOAT_EQ(w.x, 0.5f);
    EXPECT_FLOAT_EQ(w.y, 0.25f);
    EXPECT_FLOAT_EQ(w.z, 0.25f);
    const vector3<float> corner = barycentricWeights(a, b, c, {4, 0});
    EXPECT_EQ(corner.y, 1.0f);
    // Outside the triangle the weights leave 0..1.
    EXPECT_LT(barycentricWeights(a, b, c, {5, 0}).x, 0.0f);
    // Degenerate: a third each.
    const vector3<float> d = barycentricWeights(a, a, a, {1, 2});
    EXPECT_EQ(d.x, 1.0f / 3.0f);
    EXPECT_EQ(d.y, 1.0f / 3.0f);
    EXPECT_EQ(d.z, 1.0f / 3.0f);
    // Large pages: products beyond 32 bits stay exact.
    const vector3<float> big = barycentricWeights({0, 0}, {200000, 0}, {0, 200000}, {100000, 0});
    EXPECT_FLOAT_EQ(big.x, 0.5f);
    EXPECT_FLOAT_EQ(big.y, 0.5f);
}

TEST(Rasterizer, RasterSpaceOfAPage)
{
    // Texel (0, 0) of a 4 x 4 page is the centre of texture coordinate
    // (0.125, 0.125); its image row is 3.
    const vector2<double> p = rasterPoint(0.125f, 0.125f, 4, 4);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(cornerTexel({-0.7, 3.9}), (vector2<int32_t>{-1, 3}));
    EXPECT_EQ(cornerTexel({1e300, -1e300}), (vector2<int32_t>{536870912, -536870912}));
}
