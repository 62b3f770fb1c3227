#pragma once
// The run-time selection of a sample type by its data-type code. Include it
// only from source files: each use instantiates its own switch there.

#include <type_traits>

#include "image/pixel_types.h"
#include "image/typed_image.h"

namespace omb {

template <class T>
struct PixelTag {
    using type = T;
};

// Calls f(PixelTag<T>{}) for the sample type T of code; any other code throws
// "Unsupported data type: <name>".
template <class F>
decltype(auto) dispatchPixelType(DataType code, F&& f)
{
    switch (code) {
    case DataType8i: return f(PixelTag<int8_t>{});
    case DataType8u: return f(PixelTag<uint8_t>{});
    case DataType16i: return f(PixelTag<int16_t>{});
    case DataType16u: return f(PixelTag<uint16_t>{});
    case DataType16f: return f(PixelTag<half>{});
    case DataType32i: return f(PixelTag<int32_t>{});
    case DataType32u: return f(PixelTag<uint32_t>{});
    case DataType32f: return f(PixelTag<float>{});
    case DataType64i: return f(PixelTag<int64_t>{});
    case DataType64u: return f(PixelTag<uint64_t>{});
    case DataType64f: return f(PixelTag<double>{});
    default: break;
    }
    throwUnsupportedDataType(code);
}

// For an operation in place on an untyped image: calls f(view) with a
// typed_image<T> view sharing the image's samples, T its sample type; nothing
// for an empty image.
template <class F>
void withTypedView(any_image& image, F&& f)
{
    if (image.empty()) return;
    dispatchPixelType(image.dataType(), [&](auto tag) {
        typed_image<typename decltype(tag)::type> view(image);
        f(view);
    });
}

} // namespace omb
