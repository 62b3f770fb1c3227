#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "image/filters/edges.h"

namespace omb {
namespace {

// Edge-map cells: may be an edge, cannot be an edge, edge.
constexpr uint8_t kMaybe = 0, kNever = 1, kEdge = 2;

template <class S, class D, class M>
void canny(const S* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, uint64_t width, uint64_t height, M low,
           M high)
{
    if (low > high) std::swap(low, high);
    if (height == 0 || width == 0) {
        return;
    }
    const any_image view = any_image::wrap(PixelTraits<S>::type, width, height, 1, srcStride, const_cast<S*>(src));
    const typed_image<D> dx(image_sobel(view, 0));
    const typed_image<D> dy(image_sobel(view, 1));

    const uint64_t mapStride = width + 2;
    std::vector<uint8_t> map((height + 2) * mapStride, kMaybe);
    std::fill(map.begin(), map.begin() + mapStride, kNever);
    std::fill(map.end() - mapStride, map.end(), kNever);
    std::vector<M> rows[3] = {std::vector<M>(width + 2, M(0)), std::vector<M>(width + 2, M(0)),
                              std::vector<M>(width + 2, M(0))};
    auto magnitudes = [&](uint64_t y, std::vector<M>& out) {
        const D* a = dx.row(y);
        const D* b = dy.row(y);
        for (uint64_t x = 0; x < width; ++x)
            out[x + 1] = static_cast<M>(std::abs(static_cast<M>(a[x]))) + static_cast<M>(std::abs(static_cast<M>(b[x])));
    };
    std::vector<M>* previous = &rows[0];
    std::vector<M>* current = &rows[1];
    std::vector<M>* next = &rows[2];
    magnitudes(0, *current);
    std::vector<uint8_t*> stack;
    stack.reserve(std::max<uint64_t>(1024, width * height / 10));

    for (uint64_t y = 0; y < height; ++y) {
        if (y + 1 < height)
            magnitudes(y + 1, *next);
        else
            std::fill(next->begin(), next->end(), M(0));
        uint8_t* cells = map.data() + (y + 1) * mapStride + 1;
        cells[-1] = kNever;
        cells[width] = kNever;
        const M* prev = previous->data() + 1;
        const M* cur = current->data() + 1;
        const M* nxt = next->data() + 1;
        const D* ddx = dx.row(y);
        const D* ddy = dy.row(y);
        bool prevFlag = false;
        for (uint64_t xx = 0; xx < width; ++xx) {
            const auto x = static_cast<int64_t>(xx);
            const M m = cur[x];
            if (m > low) {
                const M ax = static_cast<M>(std::abs(static_cast<M>(ddx[x])));
                const M ay = static_cast<M>(std::abs(static_cast<M>(ddy[x])));
                bool isMax;
                if constexpr (std::is_same_v<M, float>) {
                    if (ay < ax * 0.41421357f)
                        isMax = m > cur[x - 1] && m >= cur[x + 1];
                    else if (ay > ax * 2 + ax * 0.41421357f)
                        isMax = m > prev[x] && m >= nxt[x];
                    else {
                        const int64_t s = (ddx[x] < 0) == (ddy[x] < 0) ? 1 : -1;
                        isMax = m > prev[x - s] && m > nxt[x + s];
                    }
                } else {
                    const int64_t ax64 = ax, ay64 = ay;
                    if (ay64 * 32768 < ax64 * 13573)
                        isMax = m > cur[x - 1] && m >= cur[x + 1];
                    else if (ay64 * 32768 > ax64 * 79109)
                        isMax = m > prev[x] && m >= nxt[x];
                    else {
                        const int64_t s = (ddx[x] < 0) == (ddy[x] < 0) ? 1 : -1;
                        isMax = m > prev[x - s] && m > nxt[x + s];
                    }
                }
                if (isMax) {
                    if (m > high && !prevFlag && cells[x - static_cast<int64_t>(mapStride)] != kEdge) {
                        cells[x] = kEdge;
                        stack.push_back(cells + x);
                        prevFlag = true;
                    } else {
                        cells[x] = kMaybe;
                    }
                    continue;
                }
            }
            cells[x] = kNever;
            prevFlag = false;
        }
        std::vector<M>* old = previous;
        previous = current;
        current = next;
        next = old;
    }

    const auto s = static_cast<int64_t>(mapStride);
    const int64_t neighbours[8] = {-1, 1, -s - 1, -s, -s + 1, s - 1, s, s + 1};
    while (!stack.empty()) {
        uint8_t* p = stack.back();
        stack.pop_back();
        for (int64_t d : neighbours)
            if (p[d] == kMaybe) {
                p[d] = kEdge;
                stack.push_back(p + d);
            }
    }

    for (uint64_t y = 0; y < height; ++y) {
        const uint8_t* cells = map.data() + (y + 1) * mapStride + 1;
        uint8_t* out = dst + y * dstStride;
        for (uint64_t x = 0; x < width; ++x) out[x] = cells[x] == kEdge ? 255 : 0;
    }
}

} // namespace

void image_canny(const float* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, uint64_t width,
                 uint64_t height, float low, float high)
{
    canny<float, float, float>(src, srcStride, dst, dstStride, width, height, low, high);
}

void image_canny(const uint8_t* src, uint64_t srcStride, uint8_t* dst, uint64_t dstStride, uint64_t width,
                 uint64_t height, int low, int high)
{
    canny<uint8_t, int16_t, int32_t>(src, srcStride, dst, dstStride, width, height, low, high);
}

} // namespace omb
