// Reading a 5-million-face textured OBJ and PLY: our readers against
// `assimp info` on the same files, each as a whole process, best of three.
//
//   model_read_bench [folder]        generates the files (once) and times the reads
//   model_read_bench --read <file>   reads one file and prints its counts

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader.h"
#include "formats/model/model_writer_obj.h"
#include "formats/model/model_writer_ply.h"
#include "image/io/image_format.h"
#include "image/typed_image.h"

extern char** environ;

namespace {

using namespace omb;

// A wavy grid of n x n vertices: 2 (n - 1)^2 triangles, one texture
// coordinate per vertex, one 256 x 256 texture page.
Model makeGrid(uint32_t n)
{
    Model model;
    Mesh& m = *model.mesh();
    m.vertices.reserve(size_t(n) * n);
    m.texCoords.reserve(size_t(n) * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            m.vertices.push_back({float(x) * 0.01f, float(y) * 0.01f, 0.05f * std::sin(float(x + y) * 0.05f), 0});
            m.texCoords.push_back({float(x) / float(n - 1), float(y) / float(n - 1)});
        }
    for (uint32_t y = 0; y + 1 < n; ++y)
        for (uint32_t x = 0; x + 1 < n; ++x) {
            const uint32_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            m.faces.push_back({{a, b, d}});
            m.texFaces.push_back({{a, b, d}, 0});
            m.faces.push_back({{a, d, c}});
            m.texFaces.push_back({{a, d, c}, 0});
        }
    typed_image<uint8_t> page(256, 256, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    for (uint64_t y = 0; y < 256; ++y)
        for (uint64_t x = 0; x < 256 * 3; ++x) page.row(y)[x] = uint8_t(x ^ y);
    model.setTextureImage(0, blobFromImage(page, ImageFormatPNG), Model::DiffuseMap);
    return model;
}

double runProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double best(const std::vector<std::string>& args)
{
    double t = 1e30;
    for (int i = 0; i < 3; ++i) {
        const double s = runProcess(args);
        if (s < 0) return -1;
        t = std::min(t, s);
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--read") {
        Model model;
        auto reader = createModelReader(int(modelFormatFromPath(argv[2])));
        if (!reader || !reader->read(model, argv[2], ProgressCallback())) return 1;
        std::cout << model.mesh()->vertices.size() << " vertices, " << model.mesh()->faces.size() << " faces, "
                  << model.texturePages(Model::DiffuseMap).size() << " pages" << std::endl;
        return 0;
    }
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "omb_model_read_bench";
    std::filesystem::create_directories(folder);
    const std::string obj = (folder / "grid.obj").string(), ply = (folder / "grid.ply").string();
    if (!std::filesystem::exists(obj) || !std::filesystem::exists(ply)) {
        std::cout << "Generating a 5-million-face textured grid in " << folder << std::endl;
        const Model grid = makeGrid(1583);  // 2 x 1582^2 = 5,005,448 faces
        ModelWriterOBJ objWriter;
        objWriter.textureFormat = ImageFormatPNG;
        ModelWriterPLY plyWriter;
        plyWriter.textureFormat = ImageFormatPNG;
        if (!objWriter.writeFile(grid, obj, ProgressCallback()) || !plyWriter.writeFile(grid, ply, ProgressCallback())) {
            std::cerr << "Can't write the benchmark files" << std::endl;
            return 1;
        }
    }
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    for (const std::string& file : {obj, ply}) {
        const double ours = best({self, "--read", file});
        const double theirs = best({"assimp", "info", file});
        std::printf("%s (%.0f MB): ours %.2f s, assimp info %.2f s, %.1fx\n", std::filesystem::path(file).filename().c_str(),
                    double(std::filesystem::file_size(file)) / 1e6, ours, theirs, ours > 0 ? theirs / ours : 0.0);
    }
    return 0;
}
