// Conversions of every sample type into int64.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(int64_t)
