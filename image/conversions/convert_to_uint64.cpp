// Conversions of every sample type into uint64.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(uint64_t)
