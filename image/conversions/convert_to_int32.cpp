// Conversions of every sample type into int32.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(int32_t)
