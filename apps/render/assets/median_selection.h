#pragma once
// In-place selection of single-precision values without sorting: fixed
// compare-exchange networks up to nine values and a median of medians
// beyond. Both reorder the values they look at; NaN values never move in a
// compare-exchange and gather among the greater values of a partition.

#include <cstdint>

namespace omb {

// The middle value of the first m values, m = n for odd n and n - 1 for even
// n (the last value of an even count is ignored); 0 for n = 0.
float medianOfFloats(float* values, uint64_t n);
// The element of rank b (0-based) among the count strided elements
// values[0], values[stride], ...; count at least 1, b below count.
float selectFloatRank(float* values, uint64_t count, uint64_t rank, uint64_t stride);
// The fifth smallest of nine consecutive values.
float median9(float* values);

} // namespace omb
