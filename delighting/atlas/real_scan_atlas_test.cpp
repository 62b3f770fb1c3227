// The atlas maps of a real scanned model of the shared test data.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "delighting/atlas/position_map_raster.h"
#include "delighting/atlas/uv_atlas_maps.h"
#include "delighting/engine/texel_raster.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/model.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader.h"
#include "image/io/image_format.h"

namespace omb {
namespace {

TEST(RealScanAtlas, PositionAndTeleportMapsOfAScannedBottle)
{
    namespace fs = std::filesystem;
    const fs::path file = fs::path(OMB_TESTDATA_DIR) / "scans" / "fuze_bottle" / "fuze.obj";
    if (!fs::exists(file)) GTEST_SKIP() << "no scan at " << file;
    Model source;
    ASSERT_TRUE(createModelReader(int(modelFormatFromPath(file.string())))->read(source, file.string(), ProgressCallback()));
    auto model = makeSharedMeshModel();
    model->assignModel(source);
    const typed_image<float> positions(buildPositionMap(*model));
    const Mesh& mesh = *model->model();
    const ImageInfo page = readImageInfoOfBlob(model->pageImage(0, Model::DiffuseMap));
    ASSERT_EQ(positions.width(), page.width);
    ASSERT_EQ(positions.height(), page.height);
    const uint64_t W = page.width, H = page.height;

    // The texels drawn are those of the engine's texel rule (rows as in the
    // texture page), and each lies on the model.
    std::vector<uint8_t> covered(W * H, 0);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        vector2<double> c[3];
        for (int k = 0; k < 3; ++k) {
            const auto& uv = mesh.texCoords[mesh.texFaces[f][k]];
            c[k] = rasterPoint(uv.x, uv.y, W, H);
        }
        rasterizeTriangle(c[0], c[1], c[2], 0, 0, int64_t(W), int64_t(H),
                          [&](int32_t x, int32_t y) { covered[(H - 1 - uint64_t(y)) * W + uint64_t(x)] = 1; });
    }
    const bbox3<float> box = mesh.boundingBox();
    const float slack = 1e-3f * (box.max.x - box.min.x + box.max.y - box.min.y + box.max.z - box.min.z);
    uint64_t charted = 0;
    for (uint64_t y = 0; y < H; ++y)
        for (uint64_t x = 0; x < W; ++x) {
            const float* p = &positions.at(x, y);
            ASSERT_EQ(p[3] == 1.0f, covered[y * W + x] == 1) << x << "," << y;
            if (p[3] != 1.0f) continue;
            ++charted;
            ASSERT_TRUE(p[0] >= box.min.x - slack && p[0] <= box.max.x + slack && p[1] >= box.min.y - slack &&
                        p[1] <= box.max.y + slack && p[2] >= box.min.z - slack && p[2] <= box.max.z + slack)
                << x << "," << y;
        }
    ASSERT_GT(charted, W * H / 20);

    // Seam partners lie next to their texel on the surface: for most links
    // no farther than a few of the texel's in-chart neighbour steps.
    UVAtlasMaps maps(positions);
    const typed_image<int32_t> teleport = maps.teleportMap(W, H);
    uint64_t links = 0, close = 0;
    for (uint64_t y = 1; y + 1 < H; ++y)
        for (uint64_t x = 1; x + 1 < W; ++x) {
            const int32_t t = teleport.at(x, y);
            if (t < 0) continue;
            ++links;
            const float* p = &positions.at(x, y);
            const float* q = &positions.at(uint64_t(t) % W, uint64_t(t) / W);
            ASSERT_EQ(q[3], 1.0f);
            float step = 0.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const float* n = &positions.at(uint64_t(int64_t(x) + dx), uint64_t(int64_t(y) + dy));
                    if (n[3] != 1.0f) continue;
                    step = std::max(step, std::hypot(n[0] - p[0], n[1] - p[1], n[2] - p[2]));
                }
            if (std::hypot(q[0] - p[0], q[1] - p[1], q[2] - p[2]) <= 4.0f * step) ++close;
        }
    ASSERT_GT(links, 0u);
    EXPECT_GT(double(close), 0.9 * double(links)) << close << " of " << links << " links";
    std::cout << "fuze bottle: " << charted << " chart texels, " << links << " seam links, " << close << " close"
              << std::endl;
}

} // namespace
} // namespace omb
