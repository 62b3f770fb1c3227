// libFuzzer entry point of the TIFF reader (DNG pages included).
#include "image/io/fuzz_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    omb::fuzzing::readPages(data, size, omb::ImageFormatTIFF);
    return 0;
}
