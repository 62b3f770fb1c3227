#include "image/io/metadata_tags.h"

#include <vector>

#include "image/io/metadata.h"

namespace omb {

namespace {

constexpr uint16_t B = TiffByte, A = TiffAscii, S = TiffShort, L = TiffLong, R = TiffRational, U = TiffUndefined,
                   SR = TiffSRational;

constexpr MetaTagRow kExif[] = {
    {47, 33434, R, R},   {48, 33437, R, R},   {49, 34850, S, S},   {50, 34852, A, A},   {51, 34855, S, S},
    {52, 34856, U, 0},   {53, 34864, S, S},   {54, 34865, L, L},   {55, 34866, L, L},   {56, 34867, L, L},
    {57, 34868, L, L},   {58, 34869, L, L},   {59, 36864, U, 0},   {60, 36867, A, A},   {61, 36868, A, A},
    {62, 37121, U, U},   {63, 37122, R, R},   {64, 37377, SR, SR}, {65, 37378, R, R},   {66, 37379, SR, SR},
    {67, 37380, SR, SR}, {68, 37381, R, R},   {69, 37382, R, R},   {70, 37383, S, S},   {71, 37384, S, S},
    {72, 37385, S, S},   {73, 37386, R, R},   {74, 37396, S, 0},   {75, 37500, U, 0},   {76, 37510, U, 0},
    {77, 37520, A, A},   {78, 37521, A, A},   {79, 37522, A, A},   {80, 40960, U, 0},   {81, 40961, S, S},
    {82, 40962, S, L},   {83, 40963, S, L},   {84, 40964, A, 0},   {85, 41483, R, R},   {86, 41484, U, 0},
    {87, 41486, R, R},   {88, 41487, R, R},   {89, 41488, S, S},   {90, 41492, S, S},   {91, 41493, R, R},
    {92, 41495, S, S},   {93, 41728, U, 0},   {94, 41729, U, 0},   {95, 41730, U, 0},   {96, 41985, S, S},
    {97, 41986, S, S},   {98, 41987, S, S},   {99, 41988, R, R},   {100, 41989, S, S},  {101, 41990, S, S},
    {102, 41991, R, R},  {103, 41992, S, S},  {104, 41993, S, S},  {105, 41994, S, S},  {106, 41995, U, 0},
    {107, 41996, S, S},  {108, 42016, A, A},  {109, 42032, A, A},  {110, 42033, A, A},  {111, 42034, R, R},
    {112, 42035, A, A},  {113, 42036, A, A},  {114, 42037, A, A},
};
static_assert(sizeof(kExif) / sizeof(kExif[0]) == 68);

constexpr MetaTagRow kGps[] = {
    {115, 0, B, B},   {116, 1, A, A},   {117, 2, R, R},   {118, 3, A, A},   {119, 4, R, R},
    {120, 5, B, B},   {121, 6, R, R},   {122, 7, R, R},   {123, 8, A, A},   {124, 9, A, A},
    {125, 10, A, A},  {126, 11, R, R},  {127, 12, A, A},  {128, 13, R, R},  {129, 14, A, A},
    {130, 15, R, R},  {131, 16, A, A},  {132, 17, R, R},  {133, 18, A, A},  {134, 19, A, A},
    {135, 20, R, R},  {136, 21, A, A},  {137, 22, R, R},  {138, 23, A, A},  {139, 24, R, R},
    {140, 25, A, A},  {141, 26, R, R},  {142, 27, U, U},  {143, 28, U, U},  {144, 29, A, A},
    {145, 30, S, S},  {146, 31, R, R},  {147, 53248, SR, SR}, {148, 53249, SR, SR},
};
static_assert(sizeof(kGps) / sizeof(kGps[0]) == 34);

} // namespace

std::string metaBytes(const Variant& value) {
    switch (value.typeCode()) {
    case Variant::String: return value.toString();
    case Variant::Char:
    case Variant::SChar:
    case Variant::UChar:
    case Variant::CharArray:
    case Variant::SCharArray:
    case Variant::UCharArray:
        return value.count() ? std::string(static_cast<const char*>(value.data()), value.count()) : std::string();
    default: {
        const std::vector<unsigned char> bytes = value.toUCharArray();
        return std::string(bytes.begin(), bytes.end());
    }
    }
}

std::span<const MetaTagRow> exifDirectoryTags() { return kExif; }
std::span<const MetaTagRow> gpsDirectoryTags() { return kGps; }

} // namespace omb
