// Fuzzing entry point of the binary glTF reader (with its meshopt and Draco
// decoding); an input that starts with the Draco signature is a Draco block
// decoded alone. Clean failures are a false result or an exception; anything
// else (a crash, a sanitizer report, a hang, a huge allocation) is a finding.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "base/errors.h"
#include "document/mesh/model.h"
#include "formats/gltf/draco_geometry.h"
#include "formats/model/model_reader_gltf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A Draco block alone: the decoder behind KHR_draco_mesh_compression.
    if (size >= 5 && std::memcmp(data, "DRACO", 5) == 0) {
        omb::DracoPrimitive out;
        std::string error;
        omb::decodeDracoPrimitive(std::string(reinterpret_cast<const char*>(data), size), 0, 1, {}, out, error);
        return 0;
    }
    try {
        omb::Model model;
        omb::ModelReaderGLTF reader;
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        if (omb::readGlbScene(reader, model, in, omb::matrix4x4<double>::identity())) model.repair();
    } catch (const omb::assertion_error&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}
