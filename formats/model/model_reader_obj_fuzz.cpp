// Fuzzing entry point of the OBJ reader: the input as an OBJ text, then as
// a material library. Clean failures are exceptions; anything else (a crash,
// a sanitizer report, a hang, a huge allocation) is a finding.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "base/errors.h"
#include "document/mesh/model.h"
#include "formats/model/model_reader_obj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        omb::Model model;
        omb::ModelReaderOBJ reader;
        std::istringstream in(text);
        reader.parseObj(model, in, omb::ProgressCallback());
        model.repair();
    } catch (const omb::assertion_error&) {
        throw;
    } catch (const std::exception&) {
    }
    try {
        omb::MaterialMaps maps;
        std::istringstream in(text);
        omb::ModelReaderOBJ().parseMtl(in, maps, "fuzz.mtl");
    } catch (const omb::assertion_error&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}
