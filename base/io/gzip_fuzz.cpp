// Fuzzing entry: gzip data of any bytes decompresses or fails cleanly, in
// whole blocks and through the stream, and both give the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include "base/io/gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string block;
    bool blockRead = false;
    try {
        omb::GzipDecompressor decompressor;
        decompressor.uncompress(input.data(), input.size());
        block = decompressor.takeResult();
        blockRead = true;
    } catch (const std::exception&) {
    }
    std::stringbuf source(input);
    omb::igzstream in(&source);
    in.exceptions(std::ios::badbit);
    std::string streamed;
    bool streamRead = false;
    try {
        char buffer[4096];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) streamed.append(buffer, static_cast<size_t>(in.gcount()));
        streamRead = true;
    } catch (const std::exception&) {
    }
    // Data that read whole both ways read the same.
    if (blockRead && streamRead && block != streamed) std::abort();
    return 0;
}
