// Conversions of every sample type into uint32.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(uint32_t)
