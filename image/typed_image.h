#pragma once
// An image whose sample type is fixed at compile time. It adds no field to
// any_image: it is the same value with the typed flag set, so its code stays
// the code of T (also when empty) and another non-zero code is refused with
// std::bad_cast. Image stages are written once over typed_image<T> and reached
// from an any_image through a dispatch on dataType().

#include "image/any_image.h"
#include "image/pixel_types.h"

namespace omb {

template <class T>
class typed_image : public any_image {
public:
    using value_type = T;
    static constexpr DataType kDataType = PixelTraits<T>::type;

    // Empty, carrying T's code.
    typed_image() { fixType(kDataType); }
    // width x height x channels uninitialised samples of T.
    typed_image(uint64_t width, uint64_t height, uint64_t channels) : any_image(width, height, channels, kDataType)
    {
        fixType(kDataType);
    }
    // As above with the layout's channel count and roles.
    typed_image(uint64_t width, uint64_t height, const ChannelLayout& layout)
        : any_image(width, height, layout, kDataType)
    {
        fixType(kDataType);
    }
    // A typed view sharing the pixels; std::bad_cast for another non-zero code,
    // an empty image of T for an untyped source.
    explicit typed_image(const any_image& other) : any_image(other) { fixType(kDataType); }
    typed_image(const typed_image& other) : any_image(other) { fixType(kDataType); }
    typed_image& operator=(const any_image& other)
    {
        assign(other);
        return *this;
    }
    typed_image& operator=(const typed_image& other)
    {
        assign(other);
        return *this;
    }

    T* data() const noexcept { return reinterpret_cast<T*>(bytes()); }
    T* row(uint64_t y) const noexcept { return data() + y * rowLength(); }
    T& at(uint64_t x, uint64_t y, uint64_t c = 0) const noexcept { return row(y)[x * channels() + c]; }

    // Fills every sample with 0 (the all-zero pattern). With parallel set the
    // rows run in an OpenMP region; a contiguous image without it is one block.
    void setZero(bool parallel = false);
    // Fills every sample with value.
    void fill(T value, bool parallel = false);
    // Fills every pixel with the channels() values at pixel, which must not lie
    // inside this image.
    void fillPixel(const T* pixel, bool parallel = false);
};

#define OMB_EXTERN_TYPED_IMAGE(T) extern template class typed_image<T>;
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_TYPED_IMAGE)
#undef OMB_EXTERN_TYPED_IMAGE

} // namespace omb
