#include "image/io/raw/demosaic.h"

#include <omp.h>

#include <algorithm>
#include <vector>

#include "base/failure.h"
#include "base/parallelism.h"

namespace omb {

namespace {

struct AhdRowBuffers {
    // Mosaic row R lives in ring slot (R + 3) mod 7, its homogeneity in (R + 1) mod 3.
    std::vector<uint16_t> horizontal[7];
    std::vector<uint16_t> vertical[7];
    std::vector<uint16_t> homogeneityH[3];
    std::vector<uint16_t> homogeneityV[3];
    bool empty = true;
};

inline int64_t mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

inline uint16_t clamp16(int64_t v) { return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535)); }

class Ahd {
public:
    Ahd(const uint16_t* mosaic, size_t stride, int64_t width, int64_t height, cfaPattern pattern)
        : m_(mosaic), stride_(stride), w_(width), h_(height), pattern_(pattern) {}

    void processRow(AhdRowBuffers& b, int64_t r, uint16_t* out) const {
        if (b.empty) {
            for (auto& row : b.horizontal) row.assign(w_ * 3, 0);
            for (auto& row : b.vertical) row.assign(w_ * 3, 0);
            for (auto& row : b.homogeneityH) row.assign(w_, 0);
            for (auto& row : b.homogeneityV) row.assign(w_, 0);
            b.empty = false;
            for (int64_t R = r - 3; R <= r + 2; ++R) fillAndGreen(b, R);
            for (int64_t R = r - 2; R <= r + 1; ++R)
                if (inside(R)) redBlue(b, R);
            homogeneity(b, r - 1);
            homogeneity(b, r);
        }
        fillAndGreen(b, r + 3);
        if (inside(r + 2)) redBlue(b, r + 2);
        homogeneity(b, r + 1);

        const uint16_t* H = ring(b.horizontal, r);
        const uint16_t* V = ring(b.vertical, r);
        for (int64_t x = 0; x < w_; ++x) {
            int sH = 0, sV = 0;
            for (int64_t R = r - 1; R <= r + 1; ++R) {
                if (!inside(R)) continue;
                const uint16_t* hh = b.homogeneityH[mod(R + 1, 3)].data();
                const uint16_t* hv = b.homogeneityV[mod(R + 1, 3)].data();
                for (int64_t X = std::max<int64_t>(0, x - 1); X <= std::min(w_ - 1, x + 1); ++X) {
                    sH += hh[X];
                    sV += hv[X];
                }
            }
            const uint16_t* src = sH < sV ? V : H;
            out[x * 3 + 0] = src[x * 3 + 0];
            out[x * 3 + 1] = src[x * 3 + 1];
            out[x * 3 + 2] = src[x * 3 + 2];
        }
    }

private:
    bool inside(int64_t R) const { return R >= 0 && R < h_; }
    uint16_t M(int64_t R, int64_t x) const { return m_[R * static_cast<int64_t>(stride_) + x]; }
    uint16_t* ring(std::vector<uint16_t>* rows, int64_t R) const { return rows[mod(R + 3, 7)].data(); }

    void fillAndGreen(AhdRowBuffers& b, int64_t R) const {
        uint16_t* H = ring(b.horizontal, R);
        uint16_t* V = ring(b.vertical, R);
        std::fill(H, H + w_ * 3, 0);
        std::fill(V, V + w_ * 3, 0);
        if (!inside(R)) return;
        for (int64_t x = 0; x < w_; ++x) {
            const int c = cfaColor(pattern_, R, x);
            if (c > 2) continue;
            H[x * 3 + c] = M(R, x);
            V[x * 3 + c] = M(R, x);
        }
        static const int weights[5] = {-1, 2, 2, 2, -1};
        for (int64_t x = 0; x < w_; ++x) {
            if (cfaColor(pattern_, R, x) == 1) continue;
            int64_t sum = 0, div = 0;
            for (int k = -2; k <= 2; ++k) {
                const int64_t X = x + k;
                if (X < 0 || X >= w_) continue;
                sum += weights[k + 2] * int64_t{M(R, X)};
                div += weights[k + 2];
            }
            H[x * 3 + 1] = clamp16(div ? sum / div : 0);
            sum = 0;
            div = 0;
            for (int k = -2; k <= 2; ++k) {
                const int64_t Y = R + k;
                if (!inside(Y)) continue;
                sum += weights[k + 2] * int64_t{M(Y, x)};
                div += weights[k + 2];
            }
            V[x * 3 + 1] = clamp16(div ? sum / div : 0);
        }
    }

    void redBlue(AhdRowBuffers& b, int64_t R) const {
        redBlueRing(b.horizontal, R);
        redBlueRing(b.vertical, R);
    }

    void redBlueRing(std::vector<uint16_t>* rows, int64_t R) const {
        uint16_t* row = ring(rows, R);
        for (int64_t x = 0; x < w_; ++x) {
            const int o = cfaColor(pattern_, R, x);
            const int n = cfaColor(pattern_, R, x ^ 1);
            for (int k : {0, 2}) {
                if (k == o) continue;
                int64_t sum = 0, count = 0;
                auto take = [&](int64_t Y, int64_t X) {
                    if (!inside(Y) || X < 0 || X >= w_) return;
                    const uint16_t* p = ring(rows, Y) + X * 3;
                    sum += int64_t{p[k]} - int64_t{p[1]};
                    ++count;
                };
                if ((o == 0 && k == 2) || (o == 2 && k == 0)) {
                    take(R - 1, x - 1);
                    take(R - 1, x + 1);
                    take(R + 1, x - 1);
                    take(R + 1, x + 1);
                } else if ((k == 0 && n == 2) || (k == 2 && n == 0)) {
                    take(R - 1, x);
                    take(R + 1, x);
                } else {
                    take(R, x - 1);
                    take(R, x + 1);
                }
                const int64_t green = row[x * 3 + 1];
                row[x * 3 + k] = clamp16(count ? green + sum / count : green);
            }
        }
    }

    static int32_t distance(const uint16_t* p, const uint16_t* q) {
        uint32_t s = 0;
        for (int c = 0; c < 3; ++c) {
            const uint32_t d = static_cast<uint32_t>(int32_t{p[c]} - int32_t{q[c]});
            s += d * d;
        }
        return static_cast<int32_t>(s);
    }

    void homogeneity(AhdRowBuffers& b, int64_t R) const {
        uint16_t* hh = b.homogeneityH[mod(R + 1, 3)].data();
        uint16_t* hv = b.homogeneityV[mod(R + 1, 3)].data();
        std::fill(hh, hh + w_, 0);
        std::fill(hv, hv + w_, 0);
        if (!inside(R)) return;
        const uint16_t* H = ring(b.horizontal, R);
        const uint16_t* Ha = ring(b.horizontal, R - 1);
        const uint16_t* Hb = ring(b.horizontal, R + 1);
        const uint16_t* V = ring(b.vertical, R);
        const uint16_t* Va = ring(b.vertical, R - 1);
        const uint16_t* Vb = ring(b.vertical, R + 1);
        for (int64_t x = 1; x + 1 < w_; ++x) {
            const int64_t i = x * 3;
            const int32_t eps = std::min(std::max(distance(H + i, H + i - 3), distance(H + i, H + i + 3)),
                                         std::max(distance(V + i, Va + i), distance(V + i, Vb + i)));
            int ch = 0, cv = 0;
            for (const uint16_t* q : {H + i - 3, H + i + 3, Ha + i, Hb + i})
                if (distance(H + i, q) <= eps) ++ch;
            for (const uint16_t* q : {V + i - 3, V + i + 3, Va + i, Vb + i})
                if (distance(V + i, q) <= eps) ++cv;
            hh[x] = static_cast<uint16_t>(ch);
            hv[x] = static_cast<uint16_t>(cv);
        }
    }

    const uint16_t* m_;
    size_t stride_;
    int64_t w_;
    int64_t h_;
    cfaPattern pattern_;
};

} // namespace

bool demosaicAHD(const uint16_t* mosaic, size_t mosaicStride, uint16_t* output, size_t outputStride, size_t width,
                 size_t height, cfaPattern pattern) {
    if (width == 0 || height == 0) return true;
    const Ahd ahd(mosaic, mosaicStride, static_cast<int64_t>(width), static_cast<int64_t>(height), pattern);
    ExceptionSlot slot;
    const int64_t rows = static_cast<int64_t>(height);
#pragma omp parallel if (threadParallelism())
    {
        const int64_t threads = omp_get_num_threads();
        const int64_t t = omp_get_thread_num();
        const int64_t begin = rows * t / threads;
        const int64_t end = rows * (t + 1) / threads;
        try {
            AhdRowBuffers buffers;
            for (int64_t r = begin; r < end; ++r) {
                if (slot.failed) break;
                ahd.processRow(buffers, r, output + r * static_cast<int64_t>(outputStride));
            }
        } catch (...) {
            slot.capture(std::current_exception());
        }
    }
    slot.rethrowIfSet();
    return true;
}

} // namespace omb
