#include "delighting/engine/latlong_map.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "delighting/engine/page_maps.h"
#include "delighting/engine/texel_passes.h"

namespace omb {
namespace {

constexpr double kFixedOne = 16777216.0; // 2^24
constexpr uint64_t kCells = kLatlongSize * kLatlongSize;

int64_t toFixed(float v)
{
    if (!(v == v)) return 0;
    const double d = std::clamp(static_cast<double>(v), -64.0, 64.0) * kFixedOne;
    return static_cast<int64_t>(std::floor(d + 0.5));
}

// trunc(v) confined to [0, 359]; NaN gives 0.
uint64_t cellIndex(double v)
{
    if (!(v > 0.0)) return 0;
    if (v >= double(kLatlongSize - 1)) return kLatlongSize - 1;
    return static_cast<uint64_t>(v);
}

struct WindowWeights {
    int32_t window = 0;
    std::vector<float> weights; // [du][dv]
};

void makeWeights(WindowWeights& w, int32_t window)
{
    w.window = window;
    w.weights.resize(static_cast<size_t>(window) * static_cast<size_t>(window));
    const int32_t h = -(window / 2);
    for (int32_t i = 0; i < window; ++i)
        for (int32_t j = 0; j < window; ++j) {
            const int32_t du = h + i, dv = h + j;
            const auto dist = static_cast<float>(std::sqrt(static_cast<double>(du * du + dv * dv)));
            w.weights[static_cast<size_t>(i * window + j)] =
                std::exp(-4.0f * dist / static_cast<float>(window));
        }
}

} // namespace

LatlongAccumulator::LatlongAccumulator(const PageImages* pages_)
    : pages(pages_), sums(3 * kCells, 0), counts(kCells, 0)
{
}

typed_image<float> LatlongAccumulator::means() const
{
    typed_image<float> map;
    makeConstantImage(map, kLatlongSize, kLatlongSize, kUnsetColor);
    for (uint64_t c = 0; c < kLatlongSize; ++c)
        for (uint64_t r = 0; r < kLatlongSize; ++r) {
            const uint64_t cell = c * kLatlongSize + r;
            const int64_t n = counts[cell];
            if (n <= 0) continue;
            float* texel = &map.at(c, r);
            for (int k = 0; k < 3; ++k) {
                const double mean = static_cast<double>(sums[3 * cell + k]) / kFixedOne / static_cast<double>(n);
                const auto v = static_cast<float>(mean);
                texel[k] = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
            }
        }
    return map;
}

vector3<float> interpolatedNormal(const TexelFace& face, int32_t x, int32_t y)
{
    const vector3<float> w = barycentricWeights(face, x, y);
    vector3<float> n = face.corner_normals[0] * w.x + face.corner_normals[1] * w.y + face.corner_normals[2] * w.z;
    const float sum = n.x * n.x + n.y * n.y + n.z * n.z;
    const double length = std::sqrt(static_cast<double>(sum));
    if (length < 1e-20) return {0.0f, 0.0f, 0.0f};
    return n * static_cast<float>(1.0 / length);
}

void latlongFractions(const vector3<float>& normal, double& lon, double& polar)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    const float phi = std::atan2(normal.y, normal.x);
    const float theta = std::acos(std::clamp(normal.z, -1.0f, 1.0f));
    lon = static_cast<double>(phi) / twoPi + 0.5;
    polar = static_cast<double>(theta) / twoPi;
}

void accumulateLatlongTexel(LatlongAccumulator& acc, int32_t x, int32_t y)
{
    const typed_image<float>* image = acc.pageImage;
    if (!image) {
        const auto it = acc.pages->find(acc.page);
        if (it == acc.pages->end()) return;
        image = &it->second;
    }
    const vector3<float> n = interpolatedNormal(acc.face, x, y);
    const float* texel = &image->at(static_cast<uint64_t>(x), image->height() - 1 - static_cast<uint64_t>(y));
    if (texel[0] == 0.0f && texel[1] == 0.0f && texel[2] == 0.0f) return;
    double lon, polar;
    latlongFractions(n, lon, polar);
    const float size = static_cast<float>(kLatlongSize);
    const uint64_t c = cellIndex(static_cast<double>(static_cast<float>(lon) * size) - 0.5);
    const uint64_t r = kLatlongSize - 1 - cellIndex(static_cast<double>(static_cast<float>(polar) * size) - 0.5);
    const uint64_t cell = c * kLatlongSize + r;
    for (int k = 0; k < 3; ++k) acc.sums[3 * cell + k] += toFixed(texel[k]);
    acc.counts[cell] += 1;
}

typed_image<float> computeLatlongMap(DelightingContext& ctx, const PageImages& pages)
{
    StageProgress stage(detail::textureFaceCount(ctx), "Calculating latlong map", ctx.stage_weight,
                        &ctx.progress_done, ctx.progress);
    // One accumulator per thread, each made (and first written) by its own
    // thread; the sums are integers, so merging them in any order is exact.
    const int threads = detail::maxThreads();
    std::vector<std::unique_ptr<LatlongAccumulator>> accumulators(static_cast<size_t>(threads));
    parallelFor(0, threads, [&](int64_t t) {
        accumulators[static_cast<size_t>(t)] = std::make_unique<LatlongAccumulator>(&pages);
    }, threads > 1);
    const Mesh& mesh = *ctx.mesh;
    detail::forEachFace(ctx, pages, &stage, [&](uint64_t f, int thread) {
        LatlongAccumulator& acc = *accumulators[static_cast<size_t>(thread)];
        acc.page = detail::facePage(mesh, f);
        acc.pageImage = &pages.find(acc.page)->second;
        const uint64_t w = acc.pageImage->width(), h = acc.pageImage->height();
        uint32_t placed = ~0u;
        detail::rasterizeFace(mesh, f, w, h, [&](int32_t x, int32_t y, uint32_t placement) {
            if (placement != placed) {
                detail::setupTexelFace(ctx, f, w, h, placement, acc.face);
                placed = placement;
            }
            accumulateLatlongTexel(acc, x, y);
        });
    });
    LatlongAccumulator& total = *accumulators[0];
    const auto cells = static_cast<int64_t>(total.counts.size());
#pragma omp parallel for schedule(static) if (threads > 1)
    for (int64_t i = 0; i < cells; ++i)
        for (size_t t = 1; t < accumulators.size(); ++t) {
            const LatlongAccumulator& other = *accumulators[t];
            for (int64_t k = 3 * i; k < 3 * i + 3; ++k) total.sums[static_cast<size_t>(k)] += other.sums[static_cast<size_t>(k)];
            total.counts[static_cast<size_t>(i)] += other.counts[static_cast<size_t>(i)];
        }
    typed_image<float> map = total.means();
    fillUnsetImage(map, kUnsetColor);
    return map;
}

vector3<float> latlongLookup(const typed_image<float>& map, const vector3<float>& normal, int32_t window)
{
    if (window <= 0) return {0.0f, 0.0f, 0.0f};
    static const WindowWeights five = [] {
        WindowWeights w;
        makeWeights(w, 5);
        return w;
    }();
    WindowWeights other;
    const WindowWeights* weights = &five;
    if (window != 5) {
        makeWeights(other, window);
        weights = &other;
    }
    const auto W = static_cast<float>(map.width());
    const float last = W - 1.0f;
    auto clampCoord = [&](float v) { return v > 0.0f ? (v < last ? v : last) : 0.0f; };
    double lon, polar;
    latlongFractions(normal, lon, polar);
    const float u = clampCoord(static_cast<float>(lon) * W);
    const float v = clampCoord(static_cast<float>(polar) * W);

    const bool rgb = map.hasRole(ChannelRed) && map.hasRole(ChannelGreen) && map.hasRole(ChannelBlue);
    const int64_t red = map.role(ChannelRed), green = map.role(ChannelGreen), blue = map.role(ChannelBlue);
    vector3<float> colour{0.0f, 0.0f, 0.0f};
    float sum = 0.0f;
    const int32_t h = -(window / 2);
    for (int32_t i = 0; i < window; ++i) {
        const float su = u + static_cast<float>(h + i);
        if (!(su >= 0.0f && su <= last)) continue;
        const auto column = static_cast<uint64_t>(su);
        for (int32_t j = 0; j < window; ++j) {
            const float sv = v + static_cast<float>(h + j);
            if (!(sv >= 0.0f && sv <= last)) continue;
            const auto row = static_cast<uint64_t>(last - sv);
            const float* cell = &map.at(column, row);
            vector3<float> c;
            if (rgb) {
                c = {cell[red], cell[green], cell[blue]};
            } else {
                c.x = map.hasRole(ChannelRed) ? cell[red] : 0.0f;
                c.y = map.hasRole(ChannelGreen) ? cell[green] : 0.0f;
                c.z = map.hasRole(ChannelBlue) ? cell[blue] : 0.0f;
            }
            if (c.x == kUnsetColor.x && c.y == kUnsetColor.y && c.z == kUnsetColor.z) continue;
            const float w = weights->weights[static_cast<size_t>(i * window + j)];
            colour = colour + c * w;
            sum += w;
        }
    }
    if (sum > 0.0f) return colour / sum;
    return {0.0f, 0.0f, 0.0f};
}

} // namespace omb
