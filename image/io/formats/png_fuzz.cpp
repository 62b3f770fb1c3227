// libFuzzer entry point of the PNG reader.
#include "image/io/fuzz_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    omb::fuzzing::readPages(data, size, omb::ImageFormatPNG);
    return 0;
}
