// Conversions of every sample type into float64.
#include "image/detail/convert_impl.h"

OMB_INSTANTIATE_CONVERSIONS_TO(double)
