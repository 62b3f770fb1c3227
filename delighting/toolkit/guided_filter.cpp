#include "delighting/toolkit/guided_filter.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>

#include "delighting/atlas/atlas_log.h"
#include "delighting/atlas/atlas_resample.h"
#include "delighting/toolkit/multilevel_box.h"
#include "image/conversions/float_arithmetic.h"
#include "image/convert.h"
#include "image/detail/dispatch.h"
#include "delighting/atlas/atlas_parallel.h"

namespace omb {

namespace {

// The per-pixel mean of the channels, summed in channel order.
typed_image<float> channelMean(const typed_image<float>& image)
{
    if (image.empty()) return typed_image<float>();
    typed_image<float> result(image.width(), image.height(), 1);
    const uint64_t c = image.channels(), w = image.width();
    const auto rows = static_cast<int64_t>(image.height());
#pragma omp parallel for schedule(static) if (useTeamFor(result))
    for (int64_t yy = 0; yy < rows; ++yy) {
        const float* in = image.row(static_cast<uint64_t>(yy));
        float* out = result.row(static_cast<uint64_t>(yy));
        for (uint64_t x = 0; x < w; ++x) {
            float sum = 0.0f;
            for (uint64_t k = 0; k < c; ++k) sum += in[x * c + k];
            out[x] = sum / static_cast<float>(c);
        }
    }
    return result;
}

// a <- a * b + c sample by sample (the product rounded before the sum).
void multiplyAdd(typed_image<float>& a, const typed_image<float>& b, const typed_image<float>& c)
{
    image_multiply_explicit(a, b);
    const uint64_t n = a.width() * a.channels();
    const auto rows = static_cast<int64_t>(a.height());
#pragma omp parallel for schedule(static) if (useTeamFor(a))
    for (int64_t yy = 0; yy < rows; ++yy) {
        float* pa = a.row(static_cast<uint64_t>(yy));
        const float* pc = c.row(static_cast<uint64_t>(yy));
        for (uint64_t i = 0; i < n; ++i) pa[i] += pc[i];
    }
}

double printable(double seconds) { return seconds > 0.0 ? seconds : 0.0; }

} // namespace

int32_t guidedFilterSubsampling(int32_t radius, uint64_t width, uint64_t height)
{
    const uint64_t side = std::min(width, height);
    if (radius >= 16 && side >= 16) return 4;
    if (radius >= 8 && side >= 8) return 2;
    return 1;
}

typed_image<float> guidedFilterFloat(const typed_image<float>& guide, const typed_image<float>& target,
                                     UVAtlasMaps& maps, int32_t radius, float epsilon)
{
    const uint64_t W = guide.width(), H = guide.height();
    const int32_t s = guidedFilterSubsampling(radius, W, H);
    const uint64_t w = W / static_cast<uint64_t>(s), h = H / static_cast<uint64_t>(s);
    const int32_t r = radius / s;
    double self = 0.0, gb = 0.0;
    auto box = [&](const typed_image<float>& image) {
        TimedStep t;
        typed_image<float> m = multilevelBoxFilter<float>(image, maps, r);
        gb += t.seconds();
        return m;
    };
    auto timedSelf = [&](auto&& f) {
        TimedStep t;
        auto v = f();
        self += t.seconds();
        return v;
    };

    const typed_image<float> I(image_resample_atlas(guide, w, h, maps));
    const typed_image<float> I2 = timedSelf([&] { return image_multiply(I, I); });
    const typed_image<float> meanII = box(I2);
    const typed_image<float> meanI = box(I);
    typed_image<float> D = timedSelf([&] {
        typed_image<float> d = image_subtract(meanII, image_multiply(meanI, meanI));
        image_add_value_explicit(d, epsilon);
        image_fill_value<float>(d, image_equal_value(d, 0.0f), 1e-6f);
        return d;
    });
    const typed_image<float> p(image_resample_atlas(target, w, h, maps));
    const typed_image<float> Ip = timedSelf([&] { return image_multiply(I, p); });
    const typed_image<float> meanIp = multilevelBoxFilter<float>(Ip, maps, r);
    const typed_image<float> meanP = box(p);
    const typed_image<float> a = timedSelf([&] {
        typed_image<float> cov = image_subtract(meanIp, image_multiply(meanI, meanP));
        image_divide_explicit(cov, D);
        return cov;
    });
    const typed_image<float> b = timedSelf([&] { return image_subtract(meanP, image_multiply(a, meanI)); });
    const typed_image<float> meanA = box(a);
    const typed_image<float> meanB = box(b);
    typed_image<float> q(image_resample_atlas(meanA, W, H, maps));
    const typed_image<float> B(image_resample_atlas(meanB, W, H, maps));
    {
        TimedStep t;
        multiplyAdd(q, guide, B);
        self += t.seconds();
    }
    std::cout << "  gf self: " << printable(self) << " sec" << std::endl;
    std::cout << "  gf gb: " << printable(gb) << " sec" << std::endl;
    return q;
}

template <class T>
typed_image<T> guidedFilter(const any_image& guide, const typed_image<T>& target, UVAtlasMaps& maps, int32_t radius,
                            float epsilon)
{
    TimedStep total;
    TimedStep conversion;
    typed_image<float> G(image_convert(guide, guide.channelLayout(), DataType32f));
    const typed_image<float> P(image_convert(target, target.channelLayout(), DataType32f));
    double convert = conversion.seconds();
    const uint64_t gc = G.channels(), pc = P.channels();
    if (gc != pc) {
        if (pc != 1)
            throw std::runtime_error("unsupported input: target cn = " + std::to_string(pc) +
                                     ", guide cn = " + std::to_string(gc));
        TimedStep reduce;
        G = channelMean(G);
        convert += reduce.seconds();
    }
    typed_image<float> R = guidedFilterFloat(G, P, maps, radius, epsilon);
    TimedStep back;
    if (R.channels() != target.channels()) throw std::runtime_error("Unexpected channel count");
    ChannelLayout layout = target.channelLayout();
    R.setChannelLayout(layout);
    typed_image<T> result(image_convert(R, layout, PixelTraits<T>::type));
    convert += back.seconds();
    std::cout << "  gf convert : " << printable(convert) << " sec\n"
              << "gf finished in " << printable(total.seconds()) << " sec" << std::endl;
    return result;
}

any_image guidedFilter(const any_image& guide, const any_image& target, UVAtlasMaps& maps, int32_t radius,
                       float epsilon)
{
    if (target.empty()) throw std::runtime_error("Empty image");
    return dispatchPixelType(target.dataType(), [&](auto tag) -> any_image {
        using T = typename decltype(tag)::type;
        return guidedFilter<T>(guide, typed_image<T>(target), maps, radius, epsilon);
    });
}

#define OMB_INSTANTIATE_GUIDED_FILTER(T)                                                                               \
    template typed_image<T> guidedFilter<T>(const any_image&, const typed_image<T>&, UVAtlasMaps&, int32_t, float);
OMB_FOR_EACH_PIXEL_TYPE(OMB_INSTANTIATE_GUIDED_FILTER)
#undef OMB_INSTANTIATE_GUIDED_FILTER

} // namespace omb
