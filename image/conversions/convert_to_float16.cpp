// Conversions of every sample type into float16.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(half)
