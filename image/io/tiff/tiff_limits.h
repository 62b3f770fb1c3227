#pragma once
// Plausibility of the sizes a TIFF page declares, checked before anything is
// allocated from them: a page may not declare more samples per pixel, or a
// larger row or tile, than any real file holds, and the strips and tiles it
// stores must hold enough bytes to decode to the samples they claim (by the
// largest expansion of the page's compression, where it has a bound).
// Strips and tiles marked missing (offset and byte count 0) are exempt: they
// read as the no-data value.

#include <cstdint>
#include <string>

typedef struct tiff TIFF;

namespace omb {

// The most samples per pixel a page may declare.
constexpr uint32_t kTiffMaxSamplesPerPixel = 1024;
// The most bytes one decoded row or tile may take.
constexpr uint64_t kTiffMaxBlockBytes = uint64_t{1} << 30;

// The largest ratio of decoded to stored bytes that the compression can
// reach; 0 when it has no useful bound.
uint64_t tiffMaxExpansion(uint16_t compression);

// Empty when the current directory's sizes are plausible, else the reason.
std::string checkTiffPageSizes(TIFF* tif);

} // namespace omb
