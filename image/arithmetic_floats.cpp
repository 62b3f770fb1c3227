// Saturating image arithmetic on floating-point samples.
#include "image/detail/arithmetic_impl.h"

using omb::any_image;
using omb::half;
using omb::saturating::detail::ArithmeticOp;

OMB_INSTANTIATE_ARITHMETIC(float)
OMB_INSTANTIATE_ARITHMETIC(double)
OMB_INSTANTIATE_ARITHMETIC(half)
