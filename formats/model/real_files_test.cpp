// The real models of the shared test data, when that folder is present:
// every valid OBJ, PLY and GLB reads with the vertex and face counts its
// SOURCES.md states, and every malformed one fails cleanly.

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

// "<count> vertices" and "<count> faces" on the SOURCES.md line of the file:
// the list line that starts with its path in backticks (other lines may name
// it, as the origin of a file made from it).
void statedCounts(const fs::path& file, long& vertices, long& faces)
{
    vertices = faces = -1;
    const std::string key = "- `" + fs::relative(file, kData).generic_string() + "`";
    std::ifstream in(kData / "SOURCES.md");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) continue;
        std::smatch m;
        const std::regex v("([0-9][0-9,]*) vertices"), f("([0-9][0-9,]*) faces");
        auto number = [](std::string s) {
            s.erase(std::remove(s.begin(), s.end(), ','), s.end());
            return std::stol(s);
        };
        if (std::regex_search(line, m, v)) vertices = number(m[1]);
        if (std::regex_search(line, m, f)) faces = number(m[1]);
        return;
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
            ASSERT_GE(vertices, 0) << "no counts in SOURCES.md";
            ASSERT_GE(faces, 0) << "no counts in SOURCES.md";
            const Mesh& mesh = *model.mesh();
            EXPECT_EQ(long(mesh.faces.size()), faces);
            if (modelFormatFromPath(file.string()) == ModelFormat::ModelFormatPLY && long(mesh.texCoords.size()) == vertices &&
                long(mesh.vertices.size()) != vertices) {
                // Per-vertex texture coordinates: the reader welds vertices of equal
                // position and keeps one coordinate per vertex of the file.
                EXPECT_LT(long(mesh.vertices.size()), vertices);
            } else {
                EXPECT_EQ(long(mesh.vertices.size()), vertices);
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
