#pragma once
// Three-way comparison of plain values used by the orderings of the records.

#include <cstdint>
#include <string>

namespace omb::crs_detail {

inline int compareValues(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
// NaN sorts after every number and compares equal to NaN.
int compareValues(double a, double b);
// Byte by byte, a proper prefix first.
int compareValues(const std::string& a, const std::string& b);

} // namespace omb::crs_detail
