// Fuzzing entry point of the PLY reader, on a stream that can tell its size
// (a file) or not (an archive entry), chosen by the first byte. Clean
// failures are exceptions; anything else (a crash, a sanitizer report, a
// hang, a huge allocation) is a finding.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "base/errors.h"
#include "document/mesh/mesh.h"
#include "formats/model/model_reader_ply.h"

namespace {

class OneWayBuffer : public std::streambuf {
public:
    OneWayBuffer(const char* data, size_t size)
    {
        char* p = const_cast<char*>(data);
        setg(p, p, p + size);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const char* text = reinterpret_cast<const char*>(data) + 1;
    try {
        omb::Mesh mesh;
        omb::ModelReaderPLY reader;
        if (data[0] & 1) {
            OneWayBuffer buffer(text, size - 1);
            std::istream in(&buffer);
            reader.parse(mesh, in, omb::ProgressCallback());
        } else {
            std::istringstream in(std::string(text, size - 1));
            reader.parse(mesh, in, omb::ProgressCallback());
        }
        mesh.repair();
    } catch (const omb::assertion_error&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}
