// libFuzzer entry point of the JPEG reader: every page, at full size and at
// one eighth, in colour and as grey.
#include "image/io/fuzz_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace omb;
    fuzzing::readPages(data, size, ImageFormatJPEG);
    MetadataMap options;
    options[MetaDecodeGrey] = Variant(1);
    options[MetaDownscale] = Variant(8);
    fuzzing::readPages(data, size, ImageFormatJPEG, options);
    return 0;
}
