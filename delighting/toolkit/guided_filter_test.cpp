#include "delighting/toolkit/guided_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "image/testing/support.h"

namespace omb {
namespace {

using atlastest::seamlessPositions;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

typed_image<float> pattern(uint64_t w, uint64_t h, uint64_t channels, float offset, float scale)
{
    typed_image<float> img(w, h, channels);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x)
            for (uint64_t c = 0; c < channels; ++c) {
                const float edge = x + c > 9 ? 1.0f : 0.0f;
                img.at(x, y, c) = offset + scale * (0.6f * edge + 0.2f * std::sin(float(x * 3 + y * 5 + c)));
            }
    return img;
}

TEST(GuidedFilter, MatchesTheFloat64ReferenceIncludingHdrGuides)
{
    struct Case {
        const char* name;
        float offset, scale, epsilon;
        int32_t radius, passes;
    };
    // Radius 1 is one 3 x 3 pass of the box mean, radius 4 ten of them; both
    // below 8, so no subsampling. The HDR guide reaches 1000: its square would
    // overflow float16.
    const Case cases[] = {{"unit range, radius 1", 0.0f, 1.0f, 0.01f, 1, 1},
                          {"unit range, radius 4", 0.0f, 1.0f, 0.001f, 4, 10},
                          {"HDR guide above 256", 300.0f, 700.0f, 0.05f, 4, 10}};
    UVAtlasMaps maps(seamlessPositions(20, 16));
    imagetest::ScratchDir dir;
    for (const auto& c : cases) {
        const typed_image<float> guide = pattern(20, 16, 3, c.offset, c.scale);
        typed_image<float> target = pattern(20, 16, 3, 0.2f, 0.5f);
        for (uint64_t y = 0; y < 16; ++y)
            for (uint64_t x = 0; x < 20; ++x) target.at(x, y, 1) += 0.1f * float((x * 7 + y * 13) % 5);
        imagetest::writeNpy(dir.path().string() + "/g.npy", guide);
        imagetest::writeNpy(dir.path().string() + "/t.npy", target);
        std::ostringstream args;
        args << "guided " << dir.path().string() << "/g.npy " << dir.path().string() << "/t.npy " << dir.path().string() << "/q.npy " << c.passes
             << " " << c.epsilon;
        OMB_RUN_ATLAS_ORACLE(args.str());
        const typed_image<double> expected = imagetest::readNpy<double>(dir.path().string() + "/q.npy");
        const typed_image<float> q(guidedFilter(guide, target, maps, c.radius, c.epsilon));
        ASSERT_EQ(q.width(), 20u);
        ASSERT_EQ(q.channels(), 3u);
        double worst = 0.0;
        for (uint64_t y = 0; y < 16; ++y)
            for (uint64_t x = 0; x < 20; ++x)
                for (uint64_t k = 0; k < 3; ++k) {
                    ASSERT_TRUE(std::isfinite(q.at(x, y, k))) << c.name;
                    worst = std::max(worst, std::abs(double(q.at(x, y, k)) - expected.at(x, y, k)));
                }
        EXPECT_LT(worst, 2e-4) << c.name;
    }
}

TEST(GuidedFilter, SubsamplingFactors)
{
    struct Case {
        int32_t radius;
        uint64_t w, h;
        int32_t factor;
    };
    const Case cases[] = {{7, 2048, 2048, 1}, {8, 2048, 2048, 2}, {15, 2048, 2048, 2}, {16, 2048, 2048, 4},
                          {17, 2048, 2048, 4}, {20, 12, 4096, 2},  {20, 7, 4096, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(guidedFilterSubsampling(c.radius, c.w, c.h), c.factor) << c.radius << " " << c.w << "x" << c.h;

    // A 63 x 63 guide with radius 32 works on 15 x 15 and comes back full size.
    UVAtlasMaps maps(seamlessPositions(63, 63));
    typed_image<float> guide(63, 63, 1);
    guide.fill(0.5f);
    CaptureStdout();
    const typed_image<float> q(guidedFilter(guide, guide, maps, 32, 0.01f));
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Calculating position map (15x15)"), std::string::npos);
    EXPECT_EQ(q.width(), 63u);
    EXPECT_NEAR(q.at(31, 40), 0.5f, 1e-6);
}

TEST(GuidedFilter, TypesChannelsAndErrors)
{
    UVAtlasMaps maps(seamlessPositions(12, 10));
    // A uint8 target with a float32 guide: uint8 result, the target's roles.
    typed_image<uint8_t> target(12, 10, 1);
    for (uint64_t y = 0; y < 10; ++y)
        for (uint64_t x = 0; x < 12; ++x) target.at(x, y) = uint8_t(x < 6 ? 40 : 200);
    target.setRole(ChannelGrey, 0);
    const typed_image<float> guide3 = pattern(12, 10, 3, 0.0f, 1.0f);
    CaptureStdout();
    const any_image out = guidedFilter(guide3, target, maps, 2, 0.01f);
    const std::string text = GetCapturedStdout();
    EXPECT_EQ(out.dataType(), DataType8u);
    EXPECT_EQ(out.channels(), 1u);
    EXPECT_EQ(out.role(ChannelGrey), 0);
    const auto self = text.find("  gf self: "), gb = text.find("  gf gb: "), conv = text.find("  gf convert : "),
               fin = text.find("gf finished in ");
    EXPECT_TRUE(self < gb && gb < conv && conv < fin && fin != std::string::npos) << text;

    // Radius 0: the target comes back.
    const typed_image<float> flat = pattern(12, 10, 1, 0.0f, 1.0f);
    const typed_image<float> same(guidedFilter(flat, flat, maps, 0, 0.0f));
    for (uint64_t y = 0; y < 10; ++y)
        for (uint64_t x = 0; x < 12; ++x) EXPECT_NEAR(same.at(x, y), flat.at(x, y), 1e-6);

    EXPECT_EQ(imagetest::messageOf([&] { guidedFilter(flat, guide3, maps, 2, 0.01f); }),
              "unsupported input: target cn = 3, guide cn = 1");
    CaptureStdout();
    EXPECT_EQ(imagetest::messageOf([&] { guidedFilter(guide3, any_image(), maps, 2, 0.01f); }),
              "Empty image");
    EXPECT_EQ(GetCapturedStdout(), "");
}

} // namespace
} // namespace omb
