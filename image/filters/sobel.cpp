#include "image/filters/edges.h"

#include <algorithm>
#include <stdexcept>

#include "image/detail/dispatch.h"
#include "image/detail/team.h"

namespace omb {
namespace {

template <class S>
using SobelResult = std::conditional_t<sizeof(S) == 1 && isIntegerPixel<S>, int16_t,
                                       std::conditional_t<sizeof(S) == 2 && isIntegerPixel<S>, int32_t, S>>;

template <class S, class R>
void sobelRows(const typed_image<S>& src, const typed_image<R>& dst, int direction)
{
    const auto w = static_cast<int64_t>(src.width()), h = static_cast<int64_t>(src.height());
    const auto c = static_cast<int64_t>(src.channels());
    if (w == 0 || h == 0 || c == 0) return;
    auto s = [&](int64_t y, int64_t x, int64_t k) -> R {
        return static_cast<R>(src.row(static_cast<uint64_t>(std::clamp<int64_t>(y, 0, h - 1)))
                                  [std::clamp<int64_t>(x, 0, w - 1) * c + k]);
    };
#pragma omp parallel for schedule(static) if (detail::useTeam(src.width() * src.height() * src.channels(), src.height()))
    for (int64_t y = 0; y < h; ++y) {
        R* out = dst.row(static_cast<uint64_t>(y));
        for (int64_t x = 0; x < w; ++x)
            for (int64_t k = 0; k < c; ++k) {
                R v;
                switch (direction) {
                case 0: {
                    auto d = [&](int64_t yy) -> R { return s(yy, x + 1, k) - s(yy, x - 1, k); };
                    v = (d(y - 1) + R(2) * d(y)) + d(y + 1);
                    break;
                }
                case 1: {
                    auto e = [&](int64_t xx) -> R { return s(y + 1, xx, k) - s(y - 1, xx, k); };
                    v = (e(x - 1) + R(2) * e(x)) + e(x + 1);
                    break;
                }
                case 2:
                    v = (R(2) * (s(y - 1, x + 1, k) - s(y + 1, x - 1, k)) + (s(y - 1, x, k) - s(y, x - 1, k))) +
                        (s(y, x + 1, k) - s(y + 1, x, k));
                    break;
                default:
                    v = (R(2) * (s(y + 1, x + 1, k) - s(y - 1, x - 1, k)) + (s(y, x + 1, k) - s(y - 1, x, k))) +
                        (s(y + 1, x, k) - s(y, x - 1, k));
                    break;
                }
                out[x * c + k] = v;
            }
    }
}

} // namespace

any_image image_sobel(const any_image& source, int direction)
{
    if (direction < 0 || direction > 3) throw std::invalid_argument("Sobel direction must be 0 to 3");
    auto run = [&](auto tag) -> any_image {
        using S = typename decltype(tag)::type;
        using R = SobelResult<S>;
        typed_image<R> result;
        result.create(source.width(), source.height(), source.channels(), PixelTraits<R>::type);
        result.setChannelLayout(source.channelLayout());
        result.originX = source.originX;
        result.originY = source.originY;
        sobelRows<S, R>(typed_image<S>(source), result, direction);
        return result;
    };
    switch (source.dataType()) {
    case DataType8i: return run(PixelTag<int8_t>{});
    case DataType8u: return run(PixelTag<uint8_t>{});
    case DataType16i: return run(PixelTag<int16_t>{});
    case DataType16u: return run(PixelTag<uint16_t>{});
    case DataType32f: return run(PixelTag<float>{});
    case DataType64f: return run(PixelTag<double>{});
    default: throwUnsupportedDataType(source.dataType());
    }
}

} // namespace omb
