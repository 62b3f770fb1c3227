// Timings of the mesh hot paths and of the model archive on a textured model
// of 5 million faces. The mesh entry is coded by the raw test coder, so the
// archive figures measure the archive itself (zip of the mesh entry, stored
// pages, doc.xml) rather than a particular mesh file format.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/parallelism.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/testing/raw_mesh_codec.h"

using namespace omb;

namespace {

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class F>
double best(int runs, F&& f)
{
    double t = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        t = std::min(t, seconds(start));
    }
    return t;
}

// A wavy grid of n x n quads (2 n^2 faces) with UV on two pages, colours,
// confidences and face cameras.
MeshPtr grid(uint32_t n)
{
    auto m = std::make_shared<Mesh>();
    const uint32_t r = n + 1;
    m->vertices.resize(size_t(r) * r);
    m->texCoords.resize(size_t(r) * r);
    std::vector<vector3<uint8_t>> rgb(size_t(r) * r);
    for (uint32_t y = 0; y < r; ++y)
        for (uint32_t x = 0; x < r; ++x) {
            const size_t i = size_t(y) * r + x;
            m->vertices[i] = {float(x), float(y), float(std::sin(x * 0.01) * std::cos(y * 0.013) * 20), 0.5f};
            m->texCoords[i] = {float(x) / n, float(y) / n};
            rgb[i] = {uint8_t(x), uint8_t(y), uint8_t(x + y)};
        }
    m->setColorsRGB8(rgb);
    m->setHasVertexConfidence(true);
    m->faces.reserve(size_t(2) * n * n);
    m->texFaces.reserve(size_t(2) * n * n);
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t i = y * r + x;
            const int32_t page = x < n / 2 ? 0 : 1;
            m->faces.push_back({{i, i + 1, i + r}});
            m->faces.push_back({{i + 1, i + r + 1, i + r}});
            m->texFaces.push_back({{i, i + 1, i + r}, page});
            m->texFaces.push_back({{i + 1, i + r + 1, i + r}, page});
        }
    m->faceCameras().assign(m->faces.size(), 7);
    return m;
}

ImageBlob page(int seed)
{
    typed_image<uint8_t> img(2048, 2048, 3);
    for (uint64_t y = 0; y < 2048; ++y)
        for (uint64_t x = 0; x < 2048; ++x)
            for (int c = 0; c < 3; ++c) img.at(x, y, c) = uint8_t((x * (c + 1) + y * 3 + seed) & 255);
    return encodeImageBlob(img, ImageFormatJPEG);
}

} // namespace

int main()
{
    setMeshEntryCodec(std::make_shared<omb::testing::RawMeshCodec>());
    const MeshPtr mesh = grid(1582); // 5,005,448 faces
    std::printf("mesh: %zu faces, %zu vertices\n", mesh->faces.size(), mesh->vertices.size());

    std::vector<vector3<float>> normals;
    const double normalsParallel = best(5, [&] { mesh->computeVertexNormals(normals); });
    const double boxParallel = best(5, [&] { (void)mesh->boundingBox(); });
    const double boxMatrix = best(5, [&] { (void)mesh->boundingBox(matrix4x4<double>::identity()); });
    double normalsSerial, boxSerial;
    {
        ThreadParallelismScope serial(false);
        normalsSerial = best(3, [&] { mesh->computeVertexNormals(normals); });
        boxSerial = best(3, [&] { (void)mesh->boundingBox(); });
    }
    std::printf("computeVertexNormals: %.3f s (one thread %.3f s)\n", normalsParallel, normalsSerial);
    std::printf("boundingBox: %.4f s (one thread %.4f s), with a matrix %.4f s\n", boxParallel, boxSerial, boxMatrix);

    const std::string folder = std::filesystem::temp_directory_path() / "omb_mesh_bench";
    std::filesystem::remove_all(folder);
    const std::string path = folder + "/model.zip";
    auto model = makeSharedMeshModel();
    model->setModel(mesh);
    model->setPageImage(0, page(0), Model::DiffuseMap);
    model->setPageImage(1, page(1), Model::DiffuseMap);
    auto start = std::chrono::steady_clock::now();
    model->writeArchive(path, ProgressCallback());
    const double save = seconds(start);
    start = std::chrono::steady_clock::now();
    auto loaded = makeSharedMeshModel(path);
    loaded->load(ProgressCallback());
    const MeshPtr back = loaded->model();
    const ImageBlob first = loaded->pageImage(0, Model::DiffuseMap);
    const double load = seconds(start);
    std::printf("save: %.3f s, load (document, mesh, one page): %.3f s, archive %.1f MB, %zu faces back\n", save,
                load, double(std::filesystem::file_size(path)) / 1e6, back->faces.size());
    std::filesystem::remove_all(folder);
    return 0;
}
