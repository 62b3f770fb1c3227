// The atlas-aware filters across a UV seam: the two-chart strip of the test
// fixtures, rasterised from its mesh, against references built here by brute
// force from the surface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/toolkit/box_filter.h"
#include "delighting/toolkit/max_filter.h"

namespace omb {
namespace {

struct Texel {
    int x, y;
    bool operator==(const Texel&) const = default;
};

class SeamFilters : public ::testing::Test {
protected:
    void SetUp() override
    {
        strip = atlastest::makeSeamStrip(n);
        positions = typed_image<float>(buildPositionMap(*strip.mesh, strip.pages));
        W = int(positions.width());
        H = int(positions.height());
    }
    bool valid(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < W && y < H && positions.at(uint64_t(x), uint64_t(y), 3) == 1.0f;
    }
    // The texel's place on the unwrapped 2n x n strip.
    Texel unwrapped(int x, int y) const
    {
        const float* p = &positions.at(uint64_t(x), uint64_t(y));
        return {int(std::lround(p[0] * float(n) - 0.5f)), int(std::lround(p[1] * float(n) - 0.5f))};
    }
    // The partner by brute force: the 8 border texels nearest in 3D (ties by
    // row-major order), the first not reachable within radius 5 of its chart.
    Texel bruteForcePartner(int x, int y) const
    {
        std::vector<Texel> border;
        for (int yy = 0; yy < H; ++yy)
            for (int xx = 0; xx < W; ++xx) {
                if (!valid(xx, yy)) continue;
                bool b = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = xx + dx, ny = yy + dy;
                        if (nx >= 0 && ny >= 0 && nx < W && ny < H && !valid(nx, ny)) b = true;
                    }
                if (b) border.push_back({xx, yy});
            }
        if (std::find(border.begin(), border.end(), Texel{x, y}) == border.end()) return {-1, -1};
        auto d2 = [&](const Texel& t) {
            const float* a = &positions.at(uint64_t(x), uint64_t(y));
            const float* b = &positions.at(uint64_t(t.x), uint64_t(t.y));
            return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
        };
        std::vector<std::pair<float, size_t>> order;
        for (size_t i = 0; i < border.size(); ++i) order.push_back({d2(border[i]), i});
        std::sort(order.begin(), order.end());
        std::vector<Texel> patch{{x, y}};
        std::deque<Texel> queue{{x, y}};
        while (!queue.empty()) {
            const Texel t = queue.front();
            queue.pop_front();
            for (const Texel m : {Texel{t.x - 1, t.y}, Texel{t.x + 1, t.y}, Texel{t.x, t.y - 1}, Texel{t.x, t.y + 1}}) {
                if (!valid(m.x, m.y) || (m.x - x) * (m.x - x) + (m.y - y) * (m.y - y) > 25) continue;
                if (std::find(patch.begin(), patch.end(), m) != patch.end()) continue;
                patch.push_back(m);
                queue.push_back(m);
            }
        }
        for (size_t k = 0; k < std::min<size_t>(8, order.size()); ++k) {
            const Texel c = border[order[k].second];
            if (std::find(patch.begin(), patch.end(), c) == patch.end()) return c;
        }
        return {-1, -1};
    }

    int n = 8;
    atlastest::SeamStrip strip;
    typed_image<float> positions;
    int W = 0, H = 0;
};

TEST_F(SeamFilters, TeleportMapMatchesTheBruteForcePartners)
{
    UVAtlasMaps maps(positions);
    const typed_image<int32_t> teleport = maps.teleportMap(uint64_t(W), uint64_t(H));
    int seamLinks = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Texel p = bruteForcePartner(x, y);
            const int32_t expected = p.x < 0 ? -1 : p.y * W + p.x;
            EXPECT_EQ(teleport.at(uint64_t(x), uint64_t(y)), expected) << x << "," << y;
            if (expected >= 0 && std::abs(unwrapped(x, y).x - unwrapped(p.x, p.y).x) == 1 &&
                unwrapped(x, y).y == unwrapped(p.x, p.y).y)
                ++seamLinks;
        }
    EXPECT_EQ(seamLinks, 2 * n) << "every seam texel links to its neighbour on the other side";
}

TEST_F(SeamFilters, MaximumFilterAcrossTheSeamEqualsTheUnwrappedSurface)
{
    UVAtlasMaps maps(positions);
    // A line along the seam on chart A's side; dilated once and twice it
    // reaches chart B exactly as it does on the unwrapped strip.
    for (int line : {n - 1, n - 2}) {
        typed_image<uint8_t> mask(uint64_t(W), uint64_t(H), 1);
        mask.setZero();
        std::vector<uint8_t> flat(size_t(2 * n * n), 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (valid(x, y) && unwrapped(x, y).x == line) mask.at(uint64_t(x), uint64_t(y)) = 255;
        for (int j = 0; j < n; ++j) flat[size_t(j * 2 * n + line)] = 255;
        for (int passes = 1; passes <= 3; ++passes) {
            const typed_image<uint8_t> out = maxFilterIterations<uint8_t>(mask, maps, passes);
            std::vector<uint8_t> ref = flat;
            for (int k = 0; k < passes; ++k) {
                std::vector<uint8_t> next(ref.size(), 0);
                for (int j = 0; j < n; ++j)
                    for (int i = 0; i < 2 * n; ++i)
                        for (int dj = -1; dj <= 1; ++dj)
                            for (int di = -1; di <= 1; ++di) {
                                const int a = i + di, b = j + dj;
                                if ((di || dj) && a >= 0 && b >= 0 && a < 2 * n && b < n)
                                    next[size_t(j * 2 * n + i)] =
                                        std::max(next[size_t(j * 2 * n + i)], ref[size_t(b * 2 * n + a)]);
                            }
                ref = next;
            }
            // The corners of the charts may teleport diagonally; compare the
            // rows between them on both sides of the seam.
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    if (!valid(x, y)) {
                        EXPECT_EQ(out.at(uint64_t(x), uint64_t(y)), 0);
                        continue;
                    }
                    const Texel u = unwrapped(x, y);
                    if (u.y < passes || u.y >= n - passes) continue;
                    EXPECT_EQ(out.at(uint64_t(x), uint64_t(y)), ref[size_t(u.y * 2 * n + u.x)])
                        << "line " << line << " passes " << passes << " at " << u.x << "," << u.y;
                }
        }
    }
}

TEST_F(SeamFilters, BoxFilterAcrossTheSeamEqualsTheBruteForceMean)
{
    UVAtlasMaps maps(positions);
    // A value that varies over the surface.
    typed_image<float> image(uint64_t(W), uint64_t(H), 2);
    image.setZero();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (valid(x, y)) {
                const float* p = &positions.at(uint64_t(x), uint64_t(y));
                image.at(uint64_t(x), uint64_t(y), 0) = std::sin(3.0f * p[0]) + p[1];
                image.at(uint64_t(x), uint64_t(y), 1) = p[0] * p[0];
            } else {
                image.at(uint64_t(x), uint64_t(y), 0) = 1000.0f; // never enters a mean
            }
    const typed_image<float> out = box3x3Iterations<float>(image, maps, 1, typed_image<uint8_t>());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (!valid(x, y)) {
                EXPECT_EQ(out.at(uint64_t(x), uint64_t(y), 0), 0.0f);
                continue;
            }
            double sum[2] = {0, 0};
            int count = 0;
            auto add = [&](int a, int b) {
                for (int c = 0; c < 2; ++c) sum[c] += image.at(uint64_t(a), uint64_t(b), uint64_t(c));
                ++count;
            };
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (valid(x + dx, y + dy)) add(x + dx, y + dy);
            const Texel p = bruteForcePartner(x, y);
            if (p.x >= 0) add(p.x, p.y);
            for (int c = 0; c < 2; ++c)
                EXPECT_NEAR(out.at(uint64_t(x), uint64_t(y), uint64_t(c)), sum[c] / count, 1e-6) << x << "," << y;
        }
}

} // namespace
} // namespace omb
