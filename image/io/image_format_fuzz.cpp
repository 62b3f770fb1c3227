// libFuzzer entry point of format detection: the first bytes pick the reader
// (bzip2 streams are unpacked first), as for any file a user opens.
#include "image/io/fuzz_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace omb;
    const ImageBlob blob = blobFromBytes(data, size);
    try {
        const ImageInfo info = readImageInfoOfBlob(blob);
        if (info.width != 0 && info.height != 0) decodeImageBlobRegion(blob, fuzzing::regionWithinBudget(info));
    } catch (const std::exception&) {
    }
    return 0;
}
