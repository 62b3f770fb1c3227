#include "image/arithmetic.h"

#include "image/detail/arithmetic_typed.h"
#include "image/detail/dispatch.h"

namespace omb::saturating {
namespace {

using detail::ArithmeticOp;

void binary(any_image& result, const any_image& a, const any_image& b, ArithmeticOp op)
{
    if (a.empty() || b.empty() || a.dataType() != b.dataType()) {
        result.assign(any_image());
        return;
    }
    dispatchPixelType(a.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        detail::arithmeticTyped<T>(op, result, a, b, 0.0);
    });
}

void scalar(any_image& result, const any_image& a, double s, ArithmeticOp op)
{
    if (a.empty()) {
        result.assign(any_image());
        return;
    }
    dispatchPixelType(a.dataType(), [&](auto tag) {
        using T = typename decltype(tag)::type;
        detail::arithmeticTyped<T>(op, result, a, a, s);
    });
}

} // namespace

#define OMB_BINARY(NAME, OP)                                                                                           \
    void NAME(any_image& result, const any_image& a, const any_image& b) { binary(result, a, b, ArithmeticOp::OP); } \
    any_image NAME(const any_image& a, const any_image& b)                                                             \
    {                                                                                                                  \
        any_image result;                                                                                              \
        NAME(result, a, b);                                                                                            \
        return result;                                                                                                 \
    }
#define OMB_SCALAR(NAME, OP)                                                                                           \
    void NAME(any_image& result, const any_image& a, double s) { scalar(result, a, s, ArithmeticOp::OP); }           \
    any_image NAME(const any_image& a, double s)                                                                       \
    {                                                                                                                  \
        any_image result;                                                                                              \
        NAME(result, a, s);                                                                                            \
        return result;                                                                                                 \
    }

OMB_BINARY(image_add, Add)
OMB_BINARY(image_subtract, Subtract)
OMB_BINARY(image_multiply, Multiply)
OMB_BINARY(image_divide, Divide)
OMB_BINARY(image_bitwise_and, And)
OMB_BINARY(image_bitwise_or, Or)
OMB_BINARY(image_bitwise_xor, Xor)
OMB_SCALAR(image_add_scalar, AddScalar)
OMB_SCALAR(image_subtract_scalar, SubtractScalar)
OMB_SCALAR(image_multiply_scalar, MultiplyScalar)
OMB_SCALAR(image_divide_scalar, DivideScalar)

#undef OMB_BINARY
#undef OMB_SCALAR

} // namespace omb::saturating
