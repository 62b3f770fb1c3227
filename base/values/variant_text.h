#pragma once
// Internal: the text form of Variant values and the parsing of texts into
// elements, shared by the conversions of variant_convert.cpp.

#include <cstdint>
#include <string>
#include <vector>

#include "base/values/variant.h"

namespace omb::detail {

// The text of each element of a non-text value, in order: "true"/"false",
// decimal integers, floating values with the fewest digits that read back to
// the same value; the empty text for a custom value.
std::vector<std::string> variantElementTexts(const Variant& source);

// A value of the code (1 to 31) with one element parsed from each text;
// empty for any other code.
Variant variantFromTexts(const std::vector<std::string>& texts, int32_t type);

// Shortest text that reads back to the same value through parseElement.
std::string formatFloat(float value);
std::string formatDouble(double value);
std::string formatHalf(half value);

} // namespace omb::detail
