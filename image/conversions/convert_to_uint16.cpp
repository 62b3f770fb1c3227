// Conversions of every sample type into uint16.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(uint16_t)
