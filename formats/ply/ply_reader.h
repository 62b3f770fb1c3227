#pragma once
// PlyReader: the one reader of PLY headers and values. It parses the header
// (format, elements with their typed properties, texture file comments) and
// then reads the body value by value in any of the three encodings, through
// a 10240-byte buffer for the binary ones. The mesh, point and tie-point
// readers locate their elements by name and map properties by role.
//
// The reader never allocates from header counts; callers check counts with
// bodyBytesLeft() before sizing arrays from them.

#include <cstdint>
#include <istream>
#include <limits>
#include <string>
#include <vector>

#include "base/values/data_type.h"

namespace omb {

// Value type of a scalar property, or of a list's items and count.
enum PlyType : int32_t {
    PlyTypeNone = 0,
    PlyTypeInt8 = 1,
    PlyTypeInt16 = 2,
    PlyTypeInt32 = 3,
    PlyTypeUInt8 = 4,
    PlyTypeUInt16 = 5,
    PlyTypeUInt32 = 6,
    PlyTypeFloat16 = 7,
    PlyTypeFloat32 = 8,
    PlyTypeFloat64 = 9,
};

enum PlyFormat : int32_t {
    PlyFormatNone = 0,
    PlyFormatBinaryLittleEndian = 1,
    PlyFormatBinaryBigEndian = 2,
    PlyFormatAscii = 3,
};

// Meaning of a property, from its exact name; 0 for any other name.
enum PlyPropertyRole : int32_t {
    PlyRoleNone = 0,
    PlyRoleX = 1,
    PlyRoleY = 2,
    PlyRoleZ = 3,
    PlyRoleW = 4,
    PlyRoleNx = 5,
    PlyRoleNy = 6,
    PlyRoleNz = 7,
    PlyRoleColor = 8,
    PlyRoleRed = 9,
    PlyRoleGreen = 10,
    PlyRoleBlue = 11,
    PlyRoleNir = 12,
    PlyRoleClass = 13,
    PlyRoleConfidence = 14,
    PlyRoleId = 15,
    PlyRoleFrame = 16,
    PlyRoleFlags = 17,
};

inline bool isPlyColorRole(int role) { return role >= PlyRoleColor && role <= PlyRoleNir; }

struct PlyProperty {
    std::string name;
    int isList = 0;
    int type = PlyTypeNone;      // scalar type, or the list's item type
    int countType = PlyTypeNone; // list length type; 0 for a scalar
    int role = PlyRoleNone;

    PlyProperty() = default;
    PlyProperty(std::string name, int type);
    PlyProperty(std::string name, int itemType, int countType);
};

struct PlyElement {
    std::string name;
    int64_t count = 0;
    std::vector<PlyProperty> properties;
};

// Bytes of one value of the type; 0 for an unknown type.
int plyTypeSize(int type);
// "char"/"int8" ... "double"/"float64"; 0 for any other word.
int plyTypeCode(const std::string& name);
// The data type of a PLY type; 0 gives undefined, codes above 9 throw
// std::runtime_error "Unsupported ply data type".
DataType dataTypeFromPlyType(int code);
// The type name writers use for a data type ("char", "uchar", "short",
// "ushort", "half", "int", "uint", "float", "double"); "" for the others.
std::string plyTypeName(DataType type);
// IEEE 754 binary16 to single precision.
float halfToFloat(uint16_t bits);
int plyRoleFromName(const std::string& name);

class PlyReader {
public:
    // Header lines longer than this make the header invalid.
    static constexpr size_t kMaxHeaderLine = 1 << 20;
    static constexpr size_t kBufferSize = 10240;

    explicit PlyReader(std::istream& stream);

    // Parses the header; true with the stream at the first body byte. False
    // for a wrong magic or format line, input that ends before "end_header",
    // a line longer than kMaxHeaderLine, an "element" or "property" line with
    // too few words, a property before any element, or an element count that
    // is not a number below 2^62.
    bool readHeader();

    // Bytes of the body not yet consumed, when the stream can tell its size;
    // the largest uint64 otherwise.
    uint64_t bodyBytesLeft() const;
    // The fewest body bytes one item of the element can take.
    uint64_t minimumItemBytes(const PlyElement& element) const;
    // Throws std::runtime_error naming the element when the declared items
    // cannot fit into the bytes left (known sizes only); also for a total
    // over all elements that does not fit.
    void checkCounts() const;

    // Copies the next n body bytes; false when the stream ends first.
    bool readBytes(void* dst, size_t n)
    {
        if (size_t(end_ - cursor_) >= n) {
            std::char_traits<char>::copy(static_cast<char*>(dst), cursor_, n);
            cursor_ += n;
            return true;
        }
        return readBytesSlow(static_cast<char*>(dst), n);
    }
    // True once a value could not be read because the input had ended.
    bool ranShort() const { return ranShort_; }

    // One value of a PLY type converted to T (the nine destination types of
    // the value reader: int8_t ... uint32_t, float, double). Unknown types
    // read nothing and give 0; a value past the end of the input gives 0 and
    // sets ranShort(). Big-endian files are byte-swapped.
    template <class T>
    T read(int type);
    // A scalar property's value as T; a list is skipped and gives 0.
    template <class T>
    T readProperty(const PlyProperty& property);
    // The float items of a list property (cleared first; a scalar is skipped).
    void readFloatList(const PlyProperty& property, std::vector<float>& values);
    // The length of a list property's next value; 0 for a negative length and
    // for items of an unknown type, which take no bytes and are never read.
    int32_t readListLength(const PlyProperty& property);

    // Reads and discards one value (a whole list for a list property).
    void skipProperty(const PlyProperty& property);
    // Reads and discards every item of the element; returns at once when its
    // items take no bytes (minimumItemBytes() is 0).
    void skipElement(const PlyElement& element);

    std::istream* stream;
    std::vector<PlyElement> elements;
    // In header order; name n is the file of texture page n. A comment
    // without a name keeps its place with an empty name.
    std::vector<std::string> textureFiles;
    int format = PlyFormatNone;

private:
    bool readBytesSlow(char* dst, size_t n);
    bool fill();
    // The next blank-separated word of an ascii body; false at the end.
    bool nextToken(std::string& token);
    double readAsciiDouble();
    int64_t readAsciiInteger(bool isUnsigned);

    std::vector<char> buffer_;
    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    uint64_t bodyStart_ = 0;
    uint64_t consumedBeforeBuffer_ = 0;
    uint64_t streamSize_ = std::numeric_limits<uint64_t>::max();
    bool hitEnd_ = false;
    bool ranShort_ = false;
    std::string token_;
};

extern template int8_t PlyReader::read<int8_t>(int);
extern template uint8_t PlyReader::read<uint8_t>(int);
extern template int16_t PlyReader::read<int16_t>(int);
extern template uint16_t PlyReader::read<uint16_t>(int);
extern template int32_t PlyReader::read<int32_t>(int);
extern template uint32_t PlyReader::read<uint32_t>(int);
extern template float PlyReader::read<float>(int);
extern template double PlyReader::read<double>(int);
extern template int8_t PlyReader::readProperty<int8_t>(const PlyProperty&);
extern template uint8_t PlyReader::readProperty<uint8_t>(const PlyProperty&);
extern template int16_t PlyReader::readProperty<int16_t>(const PlyProperty&);
extern template uint16_t PlyReader::readProperty<uint16_t>(const PlyProperty&);
extern template int32_t PlyReader::readProperty<int32_t>(const PlyProperty&);
extern template uint32_t PlyReader::readProperty<uint32_t>(const PlyProperty&);
extern template float PlyReader::readProperty<float>(const PlyProperty&);
extern template double PlyReader::readProperty<double>(const PlyProperty&);

} // namespace omb
