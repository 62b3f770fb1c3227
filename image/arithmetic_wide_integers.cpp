// Saturating image arithmetic on 32- and 64-bit integer samples.
#include "image/detail/arithmetic_impl.h"

using omb::any_image;
using omb::half;
using omb::saturating::detail::ArithmeticOp;

OMB_INSTANTIATE_ARITHMETIC(int32_t)
OMB_INSTANTIATE_ARITHMETIC(uint32_t)
OMB_INSTANTIATE_ARITHMETIC(int64_t)
OMB_INSTANTIATE_ARITHMETIC(uint64_t)
