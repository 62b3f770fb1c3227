// Conversions of every sample type into int8.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(int8_t)
