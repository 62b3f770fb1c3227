// Fuzzing entry point of the stored mesh of a model archive: the input
// (after a first byte that picks stored or deflated) becomes the "mesh.ply"
// entry of a "model.zip", which is opened and its mesh read as a project
// open does. Clean failures are exceptions; anything else (a crash, a
// sanitizer report, a hang, a huge allocation) is a finding.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/errors.h"
#include "base/io/zip_writer.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"
#include "formats/model/mesh_entry_coding.h"

namespace {

const std::string& archivePath()
{
    static const std::string path = [] {
        const auto folder = std::filesystem::temp_directory_path() / ("omb_mesh_entry_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        omb::installMeshEntryCoding();
        return (folder / "model.zip").string();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string& path = archivePath();
    try {
        {
            omb::ZipWriter zip;
            zip.create(path);
            zip.writeFile("mesh.ply", std::string(reinterpret_cast<const char*>(data) + 1, size - 1), data[0] & 1);
            zip.writeFile("doc.xml", "<model version=\"1.6.0\"><mesh path=\"mesh.ply\"/></model>", true);
            zip.close();
        }
        auto model = omb::makeSharedMeshModel(path);
        model->load(omb::ProgressCallback());
        if (const auto mesh = model->model()) mesh->repair();
    } catch (const omb::assertion_error&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}
