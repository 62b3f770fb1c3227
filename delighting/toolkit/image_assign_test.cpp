#include "delighting/toolkit/image_assign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "delighting/atlas/testing/atlas_fixtures.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "image/testing/support.h"

namespace omb {
namespace {

TEST(ImageAssign, CopiesInPlaceThroughMasksAndIntoEmptyImages)
{
    typed_image<float> source(3, 2, 2);
    for (uint64_t i = 0; i < 12; ++i) source.data()[i] = float(i);
    source.at(2, 1, 1) = -0.0f;
    source.at(1, 1, 0) = std::nanf("");

    typed_image<float> copy;
    copy.setRole(ChannelRed, 1);
    image_assign(copy, source);
    EXPECT_NE(copy.bytes(), source.bytes());
    EXPECT_EQ(std::memcmp(copy.data(), source.data(), 12 * sizeof(float)), 0) << "bit for bit";
    EXPECT_EQ(copy.role(ChannelRed), 1) << "the destination keeps its roles";
    copy.at(0, 0) = 99.0f;
    EXPECT_EQ(source.at(0, 0), 0.0f);

    // Into an existing store: images sharing it see the copy.
    typed_image<float> dest(3, 2, 2);
    dest.fill(5.0f);
    const typed_image<float> sharer = dest;
    typed_image<uint8_t> mask(3, 2, 1);
    mask.setZero();
    mask.at(1, 0) = 7;
    image_assign(dest, source, mask);
    EXPECT_EQ(sharer.at(1, 0, 1), 3.0f);
    EXPECT_EQ(sharer.at(0, 0, 0), 5.0f) << "masked out";

    struct Case {
        const char* message;
        std::function<void()> run;
    };
    typed_image<float> other(3, 2, 3);
    other.fill(1.0f);
    const Case cases[] = {
        {"image_assign: Null rhs", [&] { image_assign(other, typed_image<float>()); }},
        {"image_assign: Null rhs", [&] {
             typed_image<float> empty;
             image_assign(empty, typed_image<float>());
         }},
        {"image_assign: Different image sizes", [&] { image_assign(other, source); }},
    };
    for (const auto& c : cases) EXPECT_EQ(imagetest::messageOf(c.run), c.message);
    EXPECT_EQ(other.at(0, 0, 0), 1.0f) << "unchanged after a failure";
}

TEST(ImageAssign, FillWritesOnlyTheViewsSamples)
{
    typed_image<int16_t> wide(5, 2, 1);
    wide.fill(1);
    typed_image<int16_t> view(wide.view(1, 0, 3, 2));
    image_fill<int16_t>(view, -4);
    EXPECT_EQ(wide.at(0, 1), 1);
    EXPECT_EQ(wide.at(2, 1), -4);
    EXPECT_EQ(wide.at(4, 0), 1);
}

TEST(ImageAssign, TypedResamplingChecksTheType)
{
    UVAtlasMaps maps(atlastest::seamlessPositions(6, 6));
    typed_image<uint8_t> bytes(6, 6, 1);
    bytes.fill(3);
    EXPECT_EQ(image_resample_atlas_typed<uint8_t>(bytes, 3, 3, maps).at(1, 1), 3);
    EXPECT_THROW(image_resample_atlas_typed<float>(bytes, 3, 3, maps), std::bad_cast);
}

} // namespace
} // namespace omb
