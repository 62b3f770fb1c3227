// Conversions of every sample type into uint8.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(uint8_t)
