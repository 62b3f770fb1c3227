// The real models of the shared test data, when that folder is present:
// every valid OBJ, PLY and GLB reads (with the vertex and face counts its
// SOURCES.md states, where it states them) and every malformed one fails
// cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
// GCC 12 flags a std::function in libstdc++'s regex automaton as maybe uninitialized: a false positive there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader.h"
#include "formats/testing/model_fixtures.h"
#include "base/testing/outside_tools.h"

namespace omb {
namespace {

namespace fs = std::filesystem;

const fs::path kData = OMB_TESTDATA_DIR;

bool isModel(const fs::path& p)
{
    const int code = int(modelFormatFromPath(p.string()));
    return code == 1 || code == 4 || code == 16;
}

// "<count> vertices" and "<count> faces" on the SOURCES.md lines that name the file.
void statedCounts(const fs::path& file, long& vertices, long& faces)
{
    vertices = faces = -1;
    for (fs::path dir = file.parent_path(); dir.string().size() >= kData.string().size(); dir = dir.parent_path()) {
        std::ifstream in(dir / "SOURCES.md");
        std::string line;
        while (std::getline(in, line)) {
            if (line.find(file.filename().string()) == std::string::npos) continue;
            std::smatch m;
            const std::regex v("([0-9][0-9,]*) vert"), f("([0-9][0-9,]*) (faces|triangles)");
            auto number = [](std::string s) {
                s.erase(std::remove(s.begin(), s.end(), ','), s.end());
                return std::stol(s);
            };
            if (std::regex_search(line, m, v)) vertices = number(m[1]);
            if (std::regex_search(line, m, f)) faces = number(m[1]);
        }
        if (vertices >= 0 || faces >= 0 || dir == kData) return;
    }
}

std::vector<fs::path> modelsUnder(const fs::path& dir)
{
    std::vector<fs::path> out;
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && isModel(e.path())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(RealFiles, ValidModelsRead)
{
    if (!fs::is_directory(kData)) OMB_SKIP_OR_FAIL("no shared test data at " << kData);
    for (const char* sub : {"scans", "formats/obj", "formats/ply", "formats/gltf"})
        for (const fs::path& file : modelsUnder(kData / sub)) {
            SCOPED_TRACE(file.string());
            Model model;
            ASSERT_TRUE(createModelReader(int(modelFormatFromPath(file.string())))->read(model, file.string(), ProgressCallback()));
            long vertices, faces;
            statedCounts(file, vertices, faces);
            if (faces >= 0) {
                EXPECT_EQ(long(model.mesh()->faces.size()), faces);
            }
            if (vertices >= 0) {
                EXPECT_EQ(long(model.mesh()->vertices.size()), vertices);
            }
        }
}

TEST(RealFiles, MalformedModelsFailCleanly)
{
    if (!fs::is_directory(kData / "malformed")) OMB_SKIP_OR_FAIL("no malformed test data at " << kData);
    for (const fs::path& file : modelsUnder(kData / "malformed")) {
        SCOPED_TRACE(file.string());
        Model model;
        bool ok = false;
        try {
            ok = createModelReader(int(modelFormatFromPath(file.string())))->read(model, file.string(), ProgressCallback());
        } catch (const std::exception&) {
        }
        // What a reader accepted is repaired by the import; it must then be sound.
        if (ok) {
            model.repair();
            EXPECT_TRUE(testing::indicesValid(*model.mesh()));
        }
    }
}

} // namespace
} // namespace omb
