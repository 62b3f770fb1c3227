#pragma once
// The image value of the whole system: a rectangle of pixels, each pixel a
// fixed number of interleaved samples of one sample type chosen at run time.
//
// Images are cheap values: copying, assigning and taking a typed view share
// the pixel buffer; clone() is the only copy of pixels. Sample c of pixel
// (x, y) lies at data + (y * rowLength + x * channels + c) * sampleSize, so a
// view of a rectangle of another image works everywhere. An image is empty
// when width * height * channels * sampleSize is 0, never judged by its data
// pointer. New storage is uninitialised.

#include <cstdint>

#include "base/shared_memory_buffer.h"
#include "base/values/data_type.h"
#include "image/io/channel_layout.h"

namespace omb {

class any_image {
public:
    // Code 0, untyped, all sizes 0, no pixels, origin (0, 0), every role -1.
    any_image() noexcept;
    // Allocates width x height x channels uninitialised samples of a type
    // (contiguous rows). All four zero gives the default image. Throws
    // std::runtime_error "Invalid data type" for code 0 with a size,
    // "Incorrect data type (<code>)" for codes above 11, std::bad_alloc when
    // the byte count exceeds 64 bits or memory runs out.
    any_image(uint64_t width, uint64_t height, uint64_t channels, DataType type);
    // As above with the layout's channel count and roles.
    any_image(uint64_t width, uint64_t height, const ChannelLayout& layout, DataType type);
    // Shares the pixels; the copy is untyped whatever the source.
    any_image(const any_image& other) noexcept;
    // assign(). The typed flag of the target never changes.
    any_image& operator=(const any_image& other);
    ~any_image() = default;

    // An image over caller-owned samples, without a pixel buffer: the caller
    // keeps them alive. Row length in samples, roles -1.
    static any_image wrap(DataType type, uint64_t width, uint64_t height, uint64_t channels, uint64_t rowLength,
                          void* samples);

    // Copy assignment sharing the source's pixels. An untyped target takes the
    // source's code; a typed target throws std::bad_cast (unchanged) when the
    // source's code is neither 0 nor its own, and keeps its code for code 0.
    void assign(const any_image& other);
    // Overwrites every field with the source's and clears the typed flag; no
    // self or type test.
    void copyUntyped(const any_image& other) noexcept;

    // (Re)allocates for a new shape; returns at once, keeping the buffer, when
    // all four values are unchanged. Roles and origin are left alone; a failing
    // call leaves the image unchanged. Typed images refuse another code
    // (std::bad_cast).
    void create(uint64_t width, uint64_t height, uint64_t channels, DataType type);
    // A new untyped image with its own contiguous copy of the pixels, the
    // origin and the roles; an empty source gives the default image.
    any_image clone() const;
    // A view of the rectangle (x, y, w, h): shares the buffer and row length.
    // Throws std::out_of_range when the rectangle leaves the image.
    any_image view(uint64_t x, uint64_t y, uint64_t w, uint64_t h) const;

    // The layout of count channels and the seven role slots.
    ChannelLayout channelLayout() const;
    // Copies the layout's seven role slots, then clamps them; throws
    // std::runtime_error "Unexpected channel count" (unchanged) when the
    // layout's count differs from channels.
    void setChannelLayout(const ChannelLayout& layout);
    // Sets to -1 every role slot not below count (compared unsigned).
    void clampChannelRoles(uint64_t count) noexcept;

    // Every sample to zero (+0.0 for the floating types), in place; rows in an
    // OpenMP region when parallel is set. Nothing for an empty image; a code
    // outside 1 to 11 throws "Unsupported data type: <name>".
    void setZero(bool parallel = false);

    bool empty() const noexcept { return width_ * height_ * channels_ * sampleSize_ == 0; }
    bool isContiguous() const noexcept { return rowLength_ == width_ * channels_; }
    DataType dataType() const noexcept { return type_; }
    bool isTyped() const noexcept { return typed_; }
    uint64_t sampleSize() const noexcept { return sampleSize_; }
    uint64_t width() const noexcept { return width_; }
    uint64_t height() const noexcept { return height_; }
    uint64_t channels() const noexcept { return channels_; }
    // Distance in samples from the start of one row to the next.
    uint64_t rowLength() const noexcept { return rowLength_; }
    unsigned char* bytes() const noexcept { return data_; }
    unsigned char* rowBytes(uint64_t y) const noexcept { return data_ + y * rowLength_ * sampleSize_; }
    const shared_memory_buffer& buffer() const noexcept { return buffer_; }

    int64_t role(ChannelRole r) const noexcept { return roles_[r]; }
    void setRole(ChannelRole r, int64_t channel) noexcept { roles_[r] = channel; }
    // True when the role names a channel below channels.
    bool hasRole(ChannelRole r) const noexcept { return static_cast<uint64_t>(roles_[r]) < channels_; }

    // Grid position of the first pixel among the images of one pyramid level;
    // carried by copies, assignment and clone, left alone by create, and
    // (0, 0) in new images.
    int64_t originX = 0;
    int64_t originY = 0;

protected:
    // Fixes the code of a typed image: throws std::bad_cast when the current
    // code is neither 0 nor code; sets the code, the flag and the sample size.
    void fixType(DataType code);

private:
    // Sizes, pixels (shared), origin and roles of other; not the type.
    void sharePixels(const any_image& other) noexcept;
    void allocate(uint64_t width, uint64_t height, uint64_t channels, DataType type);

    DataType type_ = DataTypeUndefined;
    bool typed_ = false;
    uint64_t sampleSize_ = 0;
    uint64_t width_ = 0;
    uint64_t height_ = 0;
    uint64_t channels_ = 0;
    uint64_t rowLength_ = 0;
    unsigned char* data_ = nullptr;
    shared_memory_buffer buffer_;
    int64_t roles_[kChannelRoleCount] = {-1, -1, -1, -1, -1, -1, -1};
};

} // namespace omb
