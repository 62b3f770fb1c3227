#pragma once
// The per-type steps of the saturating image arithmetic, instantiated in one
// source per family of sample types.

#include "image/any_image.h"
#include "image/pixel_types.h"

namespace omb::saturating::detail {

enum class ArithmeticOp {
    Add,
    Subtract,
    Multiply,
    Divide,
    And,
    Or,
    Xor,
    AddScalar,
    SubtractScalar,
    MultiplyScalar,
    DivideScalar,
};

// a and b (unused by the scalar operations) are non-empty images of T's code.
template <class T>
void arithmeticTyped(ArithmeticOp op, any_image& result, const any_image& a, const any_image& b, double s);

#define OMB_EXTERN_ARITHMETIC(T)                                                                                       \
    extern template void arithmeticTyped<T>(ArithmeticOp, any_image&, const any_image&, const any_image&, double);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_ARITHMETIC)
#undef OMB_EXTERN_ARITHMETIC

} // namespace omb::saturating::detail
