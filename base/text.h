#pragma once
// Text utilities over std::string, all byte-wise (UTF-8 passes through):
// splitting, trimming, case mapping, replacement, numbered placeholders,
// reading lines with any line end, the natural order of names, and the small
// encodings that travel in texts (percent-encoding, Base64, colours,
// little-endian packing, whole-string deflate and gzip).

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace omb {

// Parts between occurrences of the whole separator (which must not be empty);
// empty parts only with keepEmpty. An empty text gives one empty part with
// keepEmpty and none without.
std::vector<std::string> splitString(const std::string& text, const std::string& separator, bool keepEmpty);
// Maximal runs of characters not in the delimiter set; never empty tokens.
std::vector<std::string> tokenize(const std::string& text, const std::string& delimiters);
// Lines split at CR LF, LF CR, CR or LF (each one line end); a text ending
// with a line end gives a last empty line, an empty text one empty line.
std::vector<std::string> splitLines(const std::string& text);
// The parts with the separator between neighbours; empty list, empty text.
std::string joinStrings(const std::vector<std::string>& parts, const std::string& separator);

// Removes leading and trailing blanks, tabs, carriage returns and line feeds.
std::string trimString(const std::string& text);
// Byte-wise tolower / toupper of the C library (ASCII under the "C" locale).
std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);
bool startsWith(const std::string& text, const std::string& prefix);
bool endsWith(const std::string& text, const std::string& suffix);
std::string removeSuffix(const std::string& text, const std::string& suffix);

// Replaces every occurrence of search (not empty) left to right without
// searching inserted text again; returns the number of replacements.
size_t replaceAll(std::string& text, const std::string& search, const std::string& replacement);
std::string replacedAll(const std::string& text, const std::string& search, const std::string& replacement);

// Replaces every "%1" by value, then lowers every later "%2".."%9" by one,
// so that successive calls fill "%1", "%2", ... in turn.
std::string stringArg(const std::string& text, const std::string& value);

// Reads one line ended by LF, CR, CR LF or LF CR (not stored). Sets eofbit at
// the end of input and failbit when nothing at all was read.
std::istream& getlineAnyEol(std::istream& stream, std::string& line);

// Natural order of names: blanks and control characters are skipped, digit
// runs compare by value ("a2" < "a10") or, when one starts with '0', as
// fractions; other bytes as signed chars. -1, 0 or 1.
int naturalCompare(const char* a, const char* b);

// Bytes in keep are copied; bytes in force or outside the RFC 3986
// unreserved set become "%XX" (upper-case hex).
std::string percentEncode(const std::string& text, const std::string& keep, const std::string& force);

// RFC 4648 Base64 with padding and no line breaks.
std::string base64Encode(const std::string& bytes);
// Skips white space and stops silently at the first other byte outside the
// alphabet ('=' included); never fails.
std::string base64Decode(const std::string& text);

// "#rrggbb" from 3 bytes, "#aarrggbb" from 4 (alpha first); other counts give "".
std::string formatColorHex(const std::vector<uint8_t>& bytes);
// Accept "#rrggbb" or "#aarrggbb"; anything else gives all zeros. Missing
// alpha reads 255.
std::array<uint8_t, 3> parseColorRgb(const std::string& text);
std::array<uint8_t, 4> parseColorRgba(const std::string& text);

uint32_t readUint24Le(const uint8_t* p);
uint32_t readUint32Le(const uint8_t* p);
uint8_t* writeUint24Le(uint8_t* p, uint32_t value);
uint8_t* writeUint32Le(uint8_t* p, uint32_t value);

// One-shot compression of a whole string with zlib's defaults (level 6,
// window 15 bits, memory level 8): a gzip member when gzip is true, raw
// deflate without header or checksum otherwise. Errors are the
// std::runtime_error texts of GzipCompressor and GzipDecompressor.
std::string compressData(const std::string& bytes, bool gzip = true);
std::string decompressData(const std::string& bytes, bool gzip = true);

} // namespace omb
