// Saturating image arithmetic on 8- and 16-bit integer samples.
#include "image/detail/arithmetic_impl.h"

using omb::any_image;
using omb::half;
using omb::saturating::detail::ArithmeticOp;

OMB_INSTANTIATE_ARITHMETIC(int8_t)
OMB_INSTANTIATE_ARITHMETIC(uint8_t)
OMB_INSTANTIATE_ARITHMETIC(int16_t)
OMB_INSTANTIATE_ARITHMETIC(uint16_t)
