// Fuzzing entry: an archive of any bytes opens or fails cleanly, and every
// entry it names reads or fails cleanly, by name and by stored position.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <sstream>
#include <string>

#include "base/io/zip_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    omb::ZipReader reader;
    try {
        reader.open(in, true);
    } catch (const std::exception&) {
        return 0;
    }
    for (const std::string& name : reader.fileNames()) {
        try {
            uint64_t entrySize = 0, position = 0;
            reader.findFile(name, entrySize, position);
            // Declared sizes are not to be trusted: read in bounded pieces.
            reader.openFile(name);
            std::string block;
            for (uint64_t left = entrySize; left > 0 && reader;) {
                const uint64_t n = left < 65536 ? left : 65536;
                reader.readBytes(block, n);
                left -= n;
            }
            reader.closeFile();
            reader.openAt(position);
            reader.readBytes(block, entrySize < 4096 ? entrySize : 4096);
        } catch (const std::exception&) {
        }
    }
    return 0;
}
