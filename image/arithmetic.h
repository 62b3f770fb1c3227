#pragma once
// Sample-by-sample arithmetic and bitwise operations between two images, or
// an image and a number, for every sample type, saturating into the type.
//
// This family lives in omb::saturating because the float toolkit of the
// de-lighting stages (image/conversions/float_arithmetic.h) has operations of
// the same names with another contract (IEEE results, errors on mismatch).
//
// Contract of every operation:
// - An empty input, or two inputs of different data types, make the result
//   the empty untyped image (a typed result keeps its code). Inputs of one
//   type but different width, height or channel count make it an empty image
//   of that type. None of these is an error.
// - Otherwise the result has a's size, channels, roles and type; its origin
//   is a's originX and b's originY (a's for the scalar forms).
// - Arithmetic is done in double and stored by the type's rule: integers
//   truncate toward zero and saturate at their range (a NaN gives 0; int32
//   and int64 give their minimum; uint64 gives 2^63); float32 and float64
//   saturate at their largest finite values and keep NaN; float16 saturates
//   at +-65504, rounding through float. Bitwise operations combine raw bits.
// - The destination forms reuse the destination's buffer when its type and
//   shape already match (other images sharing it see the new values), so the
//   destination may be one of the inputs. A typed destination of another type
//   throws std::bad_cast and is left unchanged.
// - Codes outside 1 to 11 on a non-empty input throw "Unsupported data type: ".
// Rows are computed in parallel while the thread's parallelism switch is on.

#include "image/any_image.h"

namespace omb::saturating {

any_image image_add(const any_image& a, const any_image& b);
void image_add(any_image& result, const any_image& a, const any_image& b);
any_image image_subtract(const any_image& a, const any_image& b);
void image_subtract(any_image& result, const any_image& a, const any_image& b);
any_image image_multiply(const any_image& a, const any_image& b);
void image_multiply(any_image& result, const any_image& a, const any_image& b);
// a / b; a zero divisor gives the bound on the quotient's side (0 / 0 is NaN).
any_image image_divide(const any_image& a, const any_image& b);
void image_divide(any_image& result, const any_image& a, const any_image& b);

any_image image_add_scalar(const any_image& a, double s);
void image_add_scalar(any_image& result, const any_image& a, double s);
any_image image_subtract_scalar(const any_image& a, double s);
void image_subtract_scalar(any_image& result, const any_image& a, double s);
any_image image_multiply_scalar(const any_image& a, double s);
void image_multiply_scalar(any_image& result, const any_image& a, double s);
any_image image_divide_scalar(const any_image& a, double s);
void image_divide_scalar(any_image& result, const any_image& a, double s);

any_image image_bitwise_and(const any_image& a, const any_image& b);
void image_bitwise_and(any_image& result, const any_image& a, const any_image& b);
any_image image_bitwise_or(const any_image& a, const any_image& b);
void image_bitwise_or(any_image& result, const any_image& a, const any_image& b);
any_image image_bitwise_xor(const any_image& a, const any_image& b);
void image_bitwise_xor(any_image& result, const any_image& a, const any_image& b);

} // namespace omb::saturating
