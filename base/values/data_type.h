#pragma once
// Sample-type codes of typed stores (images, GPU images, raster tiles) and
// their descriptors. These codes are their own table: they are not the
// Variant type codes.

#include <cstdint>
#include <string>

namespace omb {

enum DataType : int32_t {
    DataTypeUndefined = 0,
    DataType8i = 1,
    DataType8u = 2,
    DataType16i = 3,
    DataType16u = 4,
    DataType16f = 5,
    DataType32i = 6,
    DataType32u = 7,
    DataType32f = 8,
    DataType64i = 9,
    DataType64u = 10,
    DataType64f = 11,
};

// Element size, value range, integer flag and names of one code. A small
// value record built on the stack wherever it is needed; it never allocates.
// Ranges: integer types give their limits as doubles (int64 and uint64 round
// up to 2^63 and 2^64); float32/float64 give the smallest positive normal
// value and the largest finite one; float16 gives 5.96046448e-08 and 65504.
struct DataTypeInfo {
    // Throws std::runtime_error "Incorrect data type (<code>)" for a code
    // outside 0 to 11; code 0 gives a zero record named "undefined".
    DataTypeInfo(DataType code);

    DataType type;
    uint64_t bytes;
    double minValue;
    double maxValue;
    bool isInteger;
    const char* name;
    const char* shortName;
};

// The long name ("int8" ... "float64") of codes 1 to 11; empty for any other value.
std::string dataTypeToString(DataType type);

// The long name of codes 0 ("undefined") to 11 for log lines; throws like
// DataTypeInfo for any other code.
std::string dataTypeName(DataType type);

// Sets type to 0, then to the code whose long name equals text exactly
// (case-sensitive, no trimming); false when none does ("undefined" included).
bool dataTypeFromName(const std::string& text, DataType& type);

} // namespace omb
