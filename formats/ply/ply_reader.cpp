#include "formats/ply/ply_reader.h"

#include <Imath/half.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace omb {

namespace {

constexpr const char* kTypeNames[][2] = {
    {"char", "int8"},     {"short", "int16"}, {"int", "int32"},    {"uchar", "uint8"},    {"ushort", "uint16"},
    {"uint", "uint32"},   {"half", "float16"}, {"float", "float32"}, {"double", "float64"},
};

constexpr const char* kRoleNames[] = {"x",     "y",    "z",   "w",     "nx",         "ny", "nz",    "color", "red",
                                      "green", "blue", "nir", "class", "confidence", "id", "frame", "flags"};

// Splits at every single blank: two blanks give an empty word, tabs are not
// separators, an empty line gives one empty word.
std::vector<std::string> splitHeaderLine(const std::string& line)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t blank = line.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(line.substr(start));
            return words;
        }
        words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
}

// Reads up to the next line feed; trailing blanks, tabs and carriage returns
// are dropped, as other PLY readers do. False at the end of input with
// nothing read, or for an over-long line.
bool readHeaderLine(std::istream& in, std::string& line)
{
    line.clear();
    std::streambuf* sb = in.rdbuf();
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return false;
        }
        if (c == '\n') break;
        if (line.size() >= PlyReader::kMaxHeaderLine) return false;
        line.push_back(char(c));
    }
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return true;
}

bool parseCount(const std::string& word, int64_t& count)
{
    count = 0;
    for (char c : word) {
        if (c < '0' || c > '9') break;
        if (count > (int64_t(1) << 62) / 10) return false;
        count = count * 10 + (c - '0');
    }
    return count < (int64_t(1) << 62);
}

template <class T>
T fromInteger(int64_t v)
{
    if constexpr (std::is_floating_point_v<T>)
        return T(v);
    else
        return T(static_cast<std::make_unsigned_t<T>>(uint64_t(v)));
}

template <class T>
T fromFloating(double v)
{
    if constexpr (std::is_floating_point_v<T>) {
        return T(v);
    } else {
        // Truncation toward zero into 64 bits, then cut to T's width; values
        // beyond the 64-bit range (and NaN) give 0 rather than undefined.
        if (!(std::fabs(v) < 9.2e18)) return T(0);
        return fromInteger<T>(int64_t(v));
    }
}

template <class V>
V loadBinary(const unsigned char* b, bool bigEndian)
{
    V v;
    std::memcpy(&v, b, sizeof v);
    if (bigEndian) {
        if constexpr (sizeof(V) == 2) v = std::bit_cast<V>(__builtin_bswap16(std::bit_cast<uint16_t>(v)));
        if constexpr (sizeof(V) == 4) v = std::bit_cast<V>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
        if constexpr (sizeof(V) == 8) v = std::bit_cast<V>(__builtin_bswap64(std::bit_cast<uint64_t>(v)));
    }
    return v;
}

} // namespace

PlyProperty::PlyProperty(std::string n, int t) : name(std::move(n)), type(t), role(plyRoleFromName(name)) {}

PlyProperty::PlyProperty(std::string n, int itemType, int count)
    : name(std::move(n)), isList(1), type(itemType), countType(count), role(plyRoleFromName(name))
{
}

int plyTypeSize(int type)
{
    static constexpr int sizes[] = {0, 1, 2, 4, 1, 2, 4, 2, 4, 8};
    return type >= 0 && type <= 9 ? sizes[type] : 0;
}

int plyTypeCode(const std::string& name)
{
    for (int i = 0; i < 9; ++i)
        if (name == kTypeNames[i][0] || name == kTypeNames[i][1]) return i + 1;
    return PlyTypeNone;
}

DataType dataTypeFromPlyType(int code)
{
    static constexpr DataType types[] = {DataTypeUndefined, DataType8i,  DataType16i, DataType32i, DataType8u,
                                         DataType16u,       DataType32u, DataType16f, DataType32f, DataType64f};
    if (code < 0 || code > 9) throw std::runtime_error("Unsupported ply data type");
    return types[code];
}

std::string plyTypeName(DataType type)
{
    switch (type) {
    case DataType8i: return "char";
    case DataType8u: return "uchar";
    case DataType16i: return "short";
    case DataType16u: return "ushort";
    case DataType16f: return "half";
    case DataType32i: return "int";
    case DataType32u: return "uint";
    case DataType32f: return "float";
    case DataType64f: return "double";
    default: return "";
    }
}

float halfToFloat(uint16_t bits)
{
    Imath::half h;
    h.setBits(bits);
    return float(h);
}

int plyRoleFromName(const std::string& name)
{
    for (int i = 0; i < 17; ++i)
        if (name == kRoleNames[i]) return i + 1;
    return PlyRoleNone;
}

PlyReader::PlyReader(std::istream& s) : stream(&s) {}

bool PlyReader::readHeader()
{
    std::string line;
    if (!readHeaderLine(*stream, line) || line != "ply") return false;
    if (!readHeaderLine(*stream, line)) return false;
    const std::vector<std::string> formatWords = splitHeaderLine(line);
    if (formatWords.size() != 3 || formatWords[0] != "format") return false;
    if (formatWords[1] == "binary_little_endian")
        format = PlyFormatBinaryLittleEndian;
    else if (formatWords[1] == "binary_big_endian")
        format = PlyFormatBinaryBigEndian;
    else if (formatWords[1] == "ascii")
        format = PlyFormatAscii;
    else
        return false;

    for (;;) {
        if (!readHeaderLine(*stream, line)) return false;
        const std::vector<std::string> w = splitHeaderLine(line);
        if (w[0] == "end_header") break;
        if (w[0] == "comment") {
            if (w.size() >= 2 && w[1] == "TextureFile") {
                // The name is the rest of the line, blanks inside it kept; a
                // line without a name holds the place of a page without file.
                const std::string rest = line.substr(line.find("TextureFile") + 11);
                const size_t a = rest.find_first_not_of(" \t\r\n");
                const size_t b = rest.find_last_not_of(" \t\r\n");
                textureFiles.push_back(a == std::string::npos ? std::string() : rest.substr(a, b - a + 1));
            }
        } else if (w[0] == "element") {
            if (w.size() < 3) return false;
            PlyElement e;
            e.name = w[1];
            if (!parseCount(w[2], e.count)) return false;
            elements.push_back(std::move(e));
        } else if (w[0] == "property") {
            if (elements.empty() || w.size() < 3) return false;
            if (w[1] == "list") {
                if (w.size() < 5) return false;
                elements.back().properties.emplace_back(w[4], plyTypeCode(w[3]), plyTypeCode(w[2]));
            } else {
                elements.back().properties.emplace_back(w[2], plyTypeCode(w[1]));
            }
        }
    }

    // Remember where the body starts and how long the stream is, when it can say.
    const std::streampos here = stream->tellg();
    if (here != std::streampos(-1)) {
        bodyStart_ = uint64_t(std::streamoff(here));
        stream->seekg(0, std::ios::end);
        const std::streampos end = stream->tellg();
        if (end != std::streampos(-1) && std::streamoff(end) >= std::streamoff(here))
            streamSize_ = uint64_t(std::streamoff(end));
        stream->clear(stream->rdstate() & ~(std::ios::failbit | std::ios::eofbit));
        stream->seekg(here);
        if (!*stream) streamSize_ = std::numeric_limits<uint64_t>::max();
        stream->clear(stream->rdstate() & ~(std::ios::failbit | std::ios::eofbit));
    }
    consumedBeforeBuffer_ = bodyStart_;
    return true;
}

uint64_t PlyReader::bodyBytesLeft() const
{
    if (streamSize_ == std::numeric_limits<uint64_t>::max()) return streamSize_;
    const uint64_t consumed = consumedBeforeBuffer_ - uint64_t(end_ - cursor_);
    return streamSize_ > consumed ? streamSize_ - consumed : 0;
}

uint64_t PlyReader::minimumItemBytes(const PlyElement& element) const
{
    uint64_t bytes = 0;
    for (const PlyProperty& p : element.properties) {
        const int type = p.isList ? p.countType : p.type;
        // An ascii value takes at least one character and one separator.
        if (type != PlyTypeNone) bytes += format == PlyFormatAscii ? 2 : uint64_t(plyTypeSize(type));
    }
    return bytes;
}

void PlyReader::checkCounts() const
{
    const uint64_t left = bodyBytesLeft();
    if (left == std::numeric_limits<uint64_t>::max()) return;
    // The last ascii value needs no separator.
    const uint64_t slack = format == PlyFormatAscii ? 1 : 0;
    uint64_t total = 0;
    for (const PlyElement& e : elements) {
        const uint64_t item = minimumItemBytes(e);
        if (item == 0) continue;
        const uint64_t count = uint64_t(e.count);
        if (count > (left + slack) / item || total + count * item > left + slack)
            throw std::runtime_error("Invalid PLY file: element \"" + e.name + "\" declares " + std::to_string(count) +
                                     " items, more than the " + std::to_string(left) + " bytes of data can hold");
        total += count * item;
    }
}

bool PlyReader::fill()
{
    if (buffer_.empty()) buffer_.resize(kBufferSize);
    if (hitEnd_) return false;
    const std::streamsize got = stream->rdbuf()->sgetn(buffer_.data(), std::streamsize(buffer_.size()));
    if (got <= 0) {
        hitEnd_ = true;
        stream->setstate(std::ios::eofbit);
        return false;
    }
    cursor_ = buffer_.data();
    end_ = cursor_ + got;
    consumedBeforeBuffer_ += uint64_t(got);
    return true;
}

bool PlyReader::readBytesSlow(char* dst, size_t n)
{
    while (n > 0) {
        if (cursor_ == end_ && !fill()) {
            ranShort_ = true;
            return false;
        }
        const size_t take = std::min(n, size_t(end_ - cursor_));
        std::memcpy(dst, cursor_, take);
        cursor_ += take;
        dst += take;
        n -= take;
    }
    return true;
}

bool PlyReader::nextToken(std::string& token)
{
    token.clear();
    for (;;) {
        if (cursor_ == end_ && !fill()) {
            ranShort_ = true;
            return false;
        }
        const char c = *cursor_;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            ++cursor_;
        else
            break;
    }
    for (;;) {
        if (cursor_ == end_ && !fill()) return true;
        const char c = *cursor_;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return true;
        // A run of non-blanks longer than any number is not one: keep its head.
        if (token.size() < 512) token.push_back(c);
        ++cursor_;
    }
}

double PlyReader::readAsciiDouble()
{
    if (!nextToken(token_)) return 0;
    const char* b = token_.data();
    const char* e = b + token_.size();
    if (b != e && *b == '+') ++b;
    double v = 0;
    if (std::from_chars(b, e, v).ec != std::errc()) return 0;
    return v;
}

int64_t PlyReader::readAsciiInteger(bool isUnsigned)
{
    if (!nextToken(token_)) return 0;
    const char* b = token_.data();
    const char* e = b + token_.size();
    if (b != e && *b == '+') ++b;
    int64_t v = 0;
    if (std::from_chars(b, e, v).ec != std::errc()) return 0;
    // Formatted extraction into a 32-bit integer: out-of-range text fails.
    if (isUnsigned) {
        if (v > int64_t(UINT32_MAX) || v < -int64_t(UINT32_MAX)) return 0;
        return int64_t(uint32_t(v));
    }
    if (v > INT32_MAX || v < INT32_MIN) return 0;
    return v;
}

template <class T>
T PlyReader::read(int type)
{
    if (format == PlyFormatAscii) {
        if (type >= 1 && type <= 3) return fromInteger<T>(readAsciiInteger(false));
        if (type >= 4 && type <= 6) return fromInteger<T>(readAsciiInteger(true));
        if (type >= 7 && type <= 9) return fromFloating<T>(readAsciiDouble());
        return T(0);
    }
    const int size = plyTypeSize(type);
    if (size == 0) return T(0);
    unsigned char b[8];
    if (!readBytes(b, size_t(size))) return T(0);
    const bool big = format == PlyFormatBinaryBigEndian;
    switch (type) {
    case PlyTypeInt8: return fromInteger<T>(int8_t(b[0]));
    case PlyTypeUInt8: return fromInteger<T>(b[0]);
    case PlyTypeInt16: return fromInteger<T>(loadBinary<int16_t>(b, big));
    case PlyTypeUInt16: return fromInteger<T>(loadBinary<uint16_t>(b, big));
    case PlyTypeInt32: return fromInteger<T>(loadBinary<int32_t>(b, big));
    case PlyTypeUInt32: return fromInteger<T>(loadBinary<uint32_t>(b, big));
    case PlyTypeFloat16: return fromFloating<T>(halfToFloat(loadBinary<uint16_t>(b, big)));
    case PlyTypeFloat32: return fromFloating<T>(loadBinary<float>(b, big));
    case PlyTypeFloat64: return fromFloating<T>(loadBinary<double>(b, big));
    default: return T(0);
    }
}

template <class T>
T PlyReader::readProperty(const PlyProperty& property)
{
    if (property.isList) {
        skipProperty(property);
        return T(0);
    }
    return read<T>(property.type);
}

void PlyReader::readFloatList(const PlyProperty& property, std::vector<float>& values)
{
    values.clear();
    if (!property.isList) {
        skipProperty(property);
        return;
    }
    const int32_t count = readListLength(property);
    for (int32_t i = 0; i < count && !ranShort_; ++i) values.push_back(read<float>(property.type));
}

int32_t PlyReader::readListLength(const PlyProperty& property)
{
    const int32_t count = read<int32_t>(property.countType);
    return count > 0 && plyTypeSize(property.type) > 0 ? count : 0;
}

void PlyReader::skipProperty(const PlyProperty& property)
{
    if (!property.isList) {
        read<double>(property.type);
        return;
    }
    const int32_t count = readListLength(property);
    if (count == 0) return;
    if (format == PlyFormatAscii) {
        for (int32_t i = 0; i < count && !ranShort_; ++i) nextToken(token_);
        return;
    }
    uint64_t bytes = uint64_t(count) * uint64_t(plyTypeSize(property.type));
    char scratch[256];
    while (bytes > 0) {
        const size_t take = size_t(std::min<uint64_t>(bytes, sizeof scratch));
        if (!readBytes(scratch, take)) return;
        bytes -= take;
    }
}

void PlyReader::skipElement(const PlyElement& element)
{
    // Items that take no bytes have nothing to skip, however many there are.
    if (minimumItemBytes(element) == 0) return;
    for (int64_t i = 0; i < element.count && !ranShort_; ++i)
        for (const PlyProperty& p : element.properties) skipProperty(p);
}

template int8_t PlyReader::read<int8_t>(int);
template uint8_t PlyReader::read<uint8_t>(int);
template int16_t PlyReader::read<int16_t>(int);
template uint16_t PlyReader::read<uint16_t>(int);
template int32_t PlyReader::read<int32_t>(int);
template uint32_t PlyReader::read<uint32_t>(int);
template float PlyReader::read<float>(int);
template double PlyReader::read<double>(int);
template int8_t PlyReader::readProperty<int8_t>(const PlyProperty&);
template uint8_t PlyReader::readProperty<uint8_t>(const PlyProperty&);
template int16_t PlyReader::readProperty<int16_t>(const PlyProperty&);
template uint16_t PlyReader::readProperty<uint16_t>(const PlyProperty&);
template int32_t PlyReader::readProperty<int32_t>(const PlyProperty&);
template uint32_t PlyReader::readProperty<uint32_t>(const PlyProperty&);
template float PlyReader::readProperty<float>(const PlyProperty&);
template double PlyReader::readProperty<double>(const PlyProperty&);

} // namespace omb
