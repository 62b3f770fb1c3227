#include "image/filters/edges.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "image/testing/oracle.h"

using namespace omb;

namespace {

template <class R>
double at(const any_image& img, uint64_t x, uint64_t y, uint64_t c = 0)
{
    return toDouble(typed_image<R>(img).at(x, y, c));
}

typed_image<float> rampX(uint64_t w, uint64_t h)
{
    typed_image<float> img(w, h, 1);
    for (uint64_t y = 0; y < h; ++y)
        for (uint64_t x = 0; x < w; ++x) img.at(x, y) = float(x);
    return img;
}

} // namespace

TEST(Sobel, RampsStepsAndShapes)
{
    const typed_image<float> ramp = rampX(6, 5);
    const any_image d0 = image_sobel(ramp, 0), d1 = image_sobel(ramp, 1), d2 = image_sobel(ramp, 2),
                    d3 = image_sobel(ramp, 3);
    for (uint64_t y = 0; y < 5; ++y) {
        EXPECT_EQ(at<float>(d0, 2, y), 8);
        EXPECT_EQ(at<float>(d0, 0, y), 4);
        EXPECT_EQ(at<float>(d0, 5, y), 4);
        EXPECT_EQ(at<float>(d2, 3, y), 6);
        EXPECT_EQ(at<float>(d3, 3, y), 6);
        EXPECT_EQ(at<float>(d2, 0, y), 3);
        EXPECT_EQ(at<float>(d3, 5, y), 3);
        for (uint64_t x = 0; x < 6; ++x) EXPECT_EQ(at<float>(d1, x, y), 0);
    }

    typed_image<uint8_t> step(6, 3, 1);
    for (uint64_t y = 0; y < 3; ++y)
        for (uint64_t x = 0; x < 6; ++x) step.at(x, y) = x < 3 ? 0 : 255;
    any_image s = image_sobel(step, 0);
    EXPECT_EQ(s.dataType(), DataType16i);
    EXPECT_EQ(at<int16_t>(s, 2, 1), 1020);
    EXPECT_EQ(at<int16_t>(s, 3, 1), 1020);
    EXPECT_EQ(at<int16_t>(s, 1, 1), 0);
    EXPECT_EQ(image_sobel(typed_image<uint16_t>(2, 2, 1), 1).dataType(), DataType32i);

    typed_image<uint8_t> one(1, 1, 3);
    one.fill(9);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(at<int16_t>(image_sobel(one, d), 0, 0, 2), 0);
    typed_image<double> tall(1, 4, 1);
    for (uint64_t y = 0; y < 4; ++y) tall.at(0, y) = double(y * y);
    EXPECT_EQ(at<double>(image_sobel(tall, 0), 0, 2), 0);

    any_image empty = image_sobel(typed_image<float>(0, 3, 2), 0);
    EXPECT_EQ(empty.height(), 3u);
    EXPECT_TRUE(empty.empty());

    for (DataType t : {DataType16f, DataType32i, DataType32u, DataType64i, DataType64u}) {
        try {
            image_sobel(any_image(2, 2, 1, t), 0);
            FAIL();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Unsupported data type: ") + DataTypeInfo(t).name);
        }
    }
    EXPECT_THROW(image_sobel(ramp, 4), std::invalid_argument);

    // Roles and origin carried; views read through their own rows.
    typed_image<float> big(8, 6, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    big.fill(1);
    big.originX = 4;
    any_image v = image_sobel(big.view(1, 1, 5, 4), 2);
    EXPECT_EQ(v.role(ChannelBlue), 2);
    EXPECT_TRUE(v.isContiguous());
    EXPECT_EQ(image_sobel(big, 0).originX, 4);
}

TEST(Sobel, MatchesOpenCvWithReplicatedBorders)
{
    imagetest::ScratchDir dir;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(0, 1);
    typed_image<float> src(23, 17, 3);
    for (uint64_t y = 0; y < 17; ++y)
        for (uint64_t i = 0; i < 69; ++i) src.row(y)[i] = d(rng);
    imagetest::writeNpy(dir.file("in.npy"), src);
    for (int direction = 0; direction < 4; ++direction) {
        OMB_RUN_ORACLE("filter_oracle.py", "sobel " + dir.file("in.npy") + " " + dir.file("out.npy") + " " +
                                               std::to_string(direction));
        typed_image<double> expected = imagetest::readNpy<double>(dir.file("out.npy"));
        typed_image<float> ours(image_sobel(src, direction));
        for (uint64_t y = 0; y < 17; ++y)
            for (uint64_t i = 0; i < 69; ++i) ASSERT_NEAR(ours.row(y)[i], expected.row(y)[i], 1e-5) << direction;
    }
}

TEST(Canny, EdgesAndHysteresis)
{
    typed_image<float> step(8, 5, 1);
    for (uint64_t y = 0; y < 5; ++y)
        for (uint64_t x = 0; x < 8; ++x) step.at(x, y) = x < 4 ? 0.0f : 10.0f;
    typed_image<uint8_t> out(8, 5, 1);
    image_canny(step.data(), step.rowLength(), out.data(), out.rowLength(), 8, 5, 1.0f, 30.0f);
    for (uint64_t y = 0; y < 5; ++y)
        for (uint64_t x = 0; x < 8; ++x) EXPECT_EQ(out.at(x, y), x == 3 ? 255 : 0) << x << "," << y;
    // Exchanged thresholds give the same result.
    typed_image<uint8_t> swapped(8, 5, 1);
    image_canny(step.data(), step.rowLength(), swapped.data(), swapped.rowLength(), 8, 5, 30.0f, 1.0f);
    EXPECT_EQ(std::memcmp(out.data(), swapped.data(), 40), 0);

    typed_image<float> flat(6, 6, 1);
    flat.fill(3);
    typed_image<uint8_t> none(6, 6, 1);
    image_canny(flat.data(), 6, none.data(), 6, 6, 6, 1.0f, 1.0f);
    for (uint64_t i = 0; i < 36; ++i) EXPECT_EQ(none.data()[i], 0);

    // A weak ridge joins the edge only through a strong part; a separate weak one does not.
    typed_image<uint8_t> img(12, 9, 1);
    img.setZero();
    for (uint64_t y = 1; y < 8; ++y) img.at(3, y) = y < 3 ? 200 : 40; // strong at the top, weak below
    for (uint64_t y = 1; y < 8; ++y) img.at(9, y) = 40;               // weak only
    typed_image<uint8_t> edges(12, 9, 1);
    image_canny(img.data(), 12, edges.data(), 12, 12, 9, 100, 500);
    bool weakJoined = false, weakAlone = false;
    for (uint64_t y = 0; y < 9; ++y)
        for (uint64_t x = 0; x < 12; ++x) {
            if (edges.at(x, y) && y >= 5 && x <= 5) weakJoined = true;
            if (edges.at(x, y) && x >= 7) weakAlone = true;
        }
    EXPECT_TRUE(weakJoined);
    EXPECT_FALSE(weakAlone);

    // Samples beyond the width of a result row are left alone.
    typed_image<uint8_t> padded(10, 5, 1);
    padded.fill(77);
    image_canny(step.data(), 8, padded.data(), 10, 8, 5, 1.0f, 30.0f);
    EXPECT_EQ(padded.at(9, 2), 77);
    EXPECT_NO_THROW(image_canny(step.data(), 8, padded.data(), 10, 8, 0, 1.0f, 2.0f));
}
