// Conversions of every sample type into int16.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(int16_t)
