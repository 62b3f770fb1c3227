#include "image/any_image.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <typeinfo>

#include "base/parallelism.h"
#include "image/detail/dispatch.h"
#include "image/typed_image.h"

namespace omb {

any_image::any_image() noexcept = default;

any_image::any_image(uint64_t width, uint64_t height, uint64_t channels, DataType type)
{
    if (width == 0 && height == 0 && channels == 0 && type == DataTypeUndefined) return;
    allocate(width, height, channels, type);
}

any_image::any_image(uint64_t width, uint64_t height, const ChannelLayout& layout, DataType type)
{
    create(width, height, layout.count, type);
    setChannelLayout(layout);
}

any_image::any_image(const any_image& other) noexcept
    : originX(other.originX), originY(other.originY), type_(other.type_), typed_(false),
      sampleSize_(other.sampleSize_), width_(other.width_), height_(other.height_), channels_(other.channels_),
      rowLength_(other.rowLength_), data_(other.data_), buffer_(other.buffer_)
{
    std::memcpy(roles_, other.roles_, sizeof roles_);
}

any_image& any_image::operator=(const any_image& other)
{
    assign(other);
    return *this;
}

any_image any_image::wrap(DataType type, uint64_t width, uint64_t height, uint64_t channels, uint64_t rowLength,
                          void* samples)
{
    any_image image;
    image.type_ = type;
    image.sampleSize_ = DataTypeInfo(type).bytes;
    image.width_ = width;
    image.height_ = height;
    image.channels_ = channels;
    image.rowLength_ = rowLength;
    image.data_ = static_cast<unsigned char*>(samples);
    return image;
}

void any_image::assign(const any_image& other)
{
    if (this == &other) return;
    if (typed_) {
        if (other.type_ != DataTypeUndefined && other.type_ != type_) throw std::bad_cast();
    } else {
        type_ = other.type_;
        sampleSize_ = other.sampleSize_;
    }
    sharePixels(other);
}

void any_image::copyUntyped(const any_image& other) noexcept
{
    if (this == &other) {
        typed_ = false;
        return;
    }
    type_ = other.type_;
    typed_ = false;
    sampleSize_ = other.sampleSize_;
    sharePixels(other);
}

void any_image::sharePixels(const any_image& other) noexcept
{
    width_ = other.width_;
    height_ = other.height_;
    channels_ = other.channels_;
    rowLength_ = other.rowLength_;
    data_ = other.data_;
    buffer_ = other.buffer_;
    originX = other.originX;
    originY = other.originY;
    std::memcpy(roles_, other.roles_, sizeof roles_);
}

void any_image::create(uint64_t width, uint64_t height, uint64_t channels, DataType type)
{
    if (width == width_ && height == height_ && channels == channels_ && type == type_) return;
    allocate(width, height, channels, type);
}

void any_image::allocate(uint64_t width, uint64_t height, uint64_t channels, DataType type)
{
    const uint64_t size = DataTypeInfo(type).bytes;
    if (size == 0) throw std::runtime_error("Invalid data type");
    if (typed_ && type != type_) throw std::bad_cast();
    uint64_t q = UINT64_MAX / size;
    if (channels != 0) q /= channels;
    if (width != 0) q /= width;
    if (height != 0) q /= height;
    if (q == 0) throw std::bad_alloc();

    buffer_ = shared_memory_buffer::allocate(width * size * channels * height);
    width_ = width;
    height_ = height;
    channels_ = channels;
    rowLength_ = width * channels;
    type_ = type;
    sampleSize_ = size;
    data_ = buffer_.data();
}

void any_image::fixType(DataType code)
{
    if (type_ != DataTypeUndefined && type_ != code) throw std::bad_cast();
    type_ = code;
    typed_ = true;
    sampleSize_ = DataTypeInfo(code).bytes;
}

any_image any_image::clone() const
{
    if (empty()) return any_image();
    any_image copy(width_, height_, channels_, type_);
    const uint64_t lineBytes = width_ * channels_ * sampleSize_;
    if (isContiguous()) {
        // One block, split over threads for large images: copies are bandwidth bound.
        const int64_t total = static_cast<int64_t>(lineBytes * height_);
        const int64_t chunk = int64_t(1) << 22;
        const int64_t chunks = (total + chunk - 1) / chunk;
#pragma omp parallel for schedule(static) if (threadParallelism() && chunks > 1)
        for (int64_t i = 0; i < chunks; ++i) {
            const int64_t begin = i * chunk;
            const int64_t n = std::min(chunk, total - begin);
            std::memcpy(copy.data_ + begin, data_ + begin, static_cast<size_t>(n));
        }
    } else {
        const int64_t rows = static_cast<int64_t>(height_);
#pragma omp parallel for schedule(static) if (threadParallelism() && lineBytes * height_ > (uint64_t(1) << 22))
        for (int64_t y = 0; y < rows; ++y)
            std::memcpy(copy.data_ + y * lineBytes, rowBytes(static_cast<uint64_t>(y)), lineBytes);
    }
    copy.originX = originX;
    copy.originY = originY;
    std::memcpy(copy.roles_, roles_, sizeof roles_);
    return copy;
}

any_image any_image::view(uint64_t x, uint64_t y, uint64_t w, uint64_t h) const
{
    if (x > width_ || w > width_ - x || y > height_ || h > height_ - y)
        throw std::out_of_range("Out of bounds image region");
    any_image v;
    v.copyUntyped(*this);
    v.width_ = w;
    v.height_ = h;
    v.data_ = data_ + (x * channels_ + y * rowLength_) * sampleSize_;
    return v;
}

ChannelLayout any_image::channelLayout() const
{
    ChannelLayout layout(channels_);
    std::memcpy(layout.roles, roles_, sizeof roles_);
    return layout;
}

void any_image::setChannelLayout(const ChannelLayout& layout)
{
    if (layout.count != channels_) throw std::runtime_error("Unexpected channel count");
    std::memcpy(roles_, layout.roles, sizeof roles_);
    clampChannelRoles(channels_);
}

void any_image::clampChannelRoles(uint64_t count) noexcept
{
    for (auto& r : roles_)
        if (static_cast<uint64_t>(r) >= count) r = -1;
}

void any_image::setZero(bool parallel)
{
    withTypedView(*this, [&](auto& view) { view.setZero(parallel); });
}

} // namespace omb
