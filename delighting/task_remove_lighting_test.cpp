#include "delighting/task_remove_lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <filesystem>

#include "delighting/engine/texel_passes.h"
#include "delighting/testing/delighting_fixtures.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "document/mesh/model.h"
#include "document/null_object.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader.h"
#include "image/convert.h"
#include "image/io/image_format.h"
#include "image/testing/oracle.h"
#include "base/testing/outside_tools.h"

using namespace omb;

namespace {

// A chunk with one frame whose active model is `model`.
struct Scene {
    std::shared_ptr<Chunk> chunk;
    std::shared_ptr<Frame> frame;
    std::shared_ptr<MeshModel> model;
};

Scene sceneWith(std::shared_ptr<MeshModel> model)
{
    Scene s;
    s.chunk = makeChunk();
    s.frame = s.chunk->addFrame();
    s.model = std::move(model);
    if (s.model) {
        s.chunk->addModel(0);
        s.frame->setAsset(MeshModel::kTypeIndex, 0, s.model);
        s.chunk->setActiveModel(0);
    }
    return s;
}

typed_image<uint8_t> toBytes(const typed_image<float>& image)
{
    return typed_image<uint8_t>(image_convert(image, image.channelLayout(), DataType8u));
}

std::shared_ptr<MeshModel> modelWith(const MeshPtr& mesh, const std::map<uint64_t, any_image>& pages)
{
    auto model = makeSharedMeshModel();
    model->setModel(mesh);
    model->addTexture(Model::DiffuseMap);
    for (const auto& [page, image] : pages)
        model->setPageImage(page, encodeImageBlob(image, ImageFormatNone), Model::DiffuseMap);
    return model;
}

std::shared_ptr<MeshModel> boxModel(const delighttest::RoundedBox& box, const delighttest::SyntheticScene& scene)
{
    std::map<uint64_t, any_image> pages;
    for (const auto& [page, image] : scene.lit) pages.emplace(page, toBytes(image));
    return modelWith(box.mesh, pages);
}

std::map<uint64_t, std::string> storedPages(const MeshModel& model)
{
    std::map<uint64_t, std::string> out;
    for (const size_t page : model.pageIndexes(Model::DiffuseMap))
        out[page] = blobToString(model.pageImage(page, Model::DiffuseMap));
    return out;
}

PageImages decodedPages(const MeshModel& model)
{
    PageImages out;
    for (const size_t page : model.pageIndexes(Model::DiffuseMap)) {
        const any_image stored = decodeImageBlob(model.pageImage(page, Model::DiffuseMap));
        out.emplace(page, typed_image<float>(image_convert(
                              stored, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType32f)));
    }
    return out;
}

// Mean and spread of the luminance of covered texels.
std::pair<double, double> luminanceStats(const typed_image<float>& image, const std::vector<uint8_t>& covered)
{
    double n = 0, s = 0, ss = 0;
    for (uint64_t i = 0; i < image.width() * image.height(); ++i) {
        if (!covered[i]) continue;
        const float* t = image.data() + 3 * i;
        const double l = 0.21 * t[0] + 0.72 * t[1] + 0.07 * t[2];
        n += 1;
        s += l;
        ss += l * l;
    }
    return {s / n, std::sqrt(ss / n - (s / n) * (s / n))};
}

} // namespace

TEST(TaskRemoveLighting, DelightsTheModelsPages)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(16, 0.6f);
    const delighttest::SyntheticScene synthetic = delighttest::makeSyntheticScene(box, 256, 7, 6, 0.6f);
    for (const bool multi : {false, true}) {
        Scene s = sceneWith(boxModel(box, synthetic));
        TaskRemoveLighting::Params params;
        params.color_mode = multi;
        TaskRemoveLighting task(params);
        EXPECT_TRUE(task.canRunOnChunk(s.chunk));
        delighttest::RecordingProgress progress;
        ::testing::internal::CaptureStdout();
        task.runFrame(s.frame, progress);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Model: 3072 faces, "), std::string::npos);
        EXPECT_NE(log.find("Texture page size: 256x256x3x8u"), std::string::npos);
        EXPECT_EQ(progress.statuses, (std::vector<std::string>{"Preprocessing textures...", "Removing lighting...",
                                                                "Postprocessing textures..."}));
        EXPECT_EQ(progress.subranges,
                  (std::vector<std::pair<double, double>>{{0, 20}, {20, 80}, {80, 100}}));
        // One page: one report of 100 before and after the engine, whose own
        // reports climb within 0..100 in between.
        ASSERT_GE(progress.values.size(), 3u);
        EXPECT_EQ(progress.values.front(), 100.0);
        EXPECT_EQ(progress.values.back(), 100.0);
        for (size_t i = 1; i + 1 < progress.values.size(); ++i) {
            EXPECT_GE(progress.values[i], i > 1 ? progress.values[i - 1] : 0.0) << i;
            EXPECT_LE(progress.values[i], 100.0) << i;
        }

        const PageImages out = decodedPages(*s.model);
        ASSERT_EQ(out.size(), 1u);
        PageImages input;
        input.emplace(0, decodedPages(*boxModel(box, synthetic)).at(0));
        const delighttest::Quality q0 = delighttest::measure(input, synthetic), q1 = delighttest::measure(out, synthetic);
        std::cout << (multi ? "multi" : "single") << "-colour task: shading correlation " << q0.correlation << " -> "
                  << q1.correlation << ", gain-free albedo error " << q0.error << " -> " << q1.error << std::endl;
        EXPECT_LT(std::fabs(q1.correlation), q0.correlation / 2.0);
        EXPECT_LE(q1.error, q0.error / 2.0);
        const std::vector<uint8_t>& covered = synthetic.covered.at(0);
        const auto before = luminanceStats(synthetic.lit.at(0), covered);
        const auto after = luminanceStats(out.at(0), covered);
        std::cout << (multi ? "multi" : "single") << "-colour page luminance: mean " << before.first << " -> "
                  << after.first << ", spread " << before.second << " -> " << after.second << std::endl;
        // The shading made the spread; without it the albedo's own remains.
        const auto albedo = luminanceStats(synthetic.albedo.at(0), covered);
        EXPECT_LT(after.second / after.first, 0.75 * before.second / before.first);
        EXPECT_GT(after.second / after.first, 0.5 * albedo.second / albedo.first);
    }
}

TEST(TaskRemoveLighting, EmptyModelsFail)
{
    TaskRemoveLighting task{TaskRemoveLighting::Params()};
    const ProgressCallback progress;
    EXPECT_THROW(task.runFrame(nullptr, progress), null_frame);
    Scene none = sceneWith(nullptr);
    EXPECT_THROW(task.runFrame(none.frame, progress), null_model);
    EXPECT_FALSE(task.canRunOnChunk(none.chunk));

    auto empty = std::make_shared<Mesh>();
    const typed_image<uint8_t> page(4, 4, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    Scene noFaces = sceneWith(modelWith(empty, {{0, page}}));
    try {
        task.runFrame(noFaces.frame, progress);
        ADD_FAILURE();
    } catch (const permanent_error& e) {
        EXPECT_STREQ(e.what(), "Empty mesh");
    }
    auto noUv = delighttest::makeTexturedQuad();
    noUv->texFaces.clear();
    Scene noUvScene = sceneWith(modelWith(noUv, {{0, page}}));
    try {
        task.runFrame(noUvScene.frame, progress);
        ADD_FAILURE();
    } catch (const permanent_error& e) {
        EXPECT_STREQ(e.what(), "Empty UV mesh");
    }
    Scene noPages = sceneWith(modelWith(delighttest::makeTexturedQuad(), {}));
    EXPECT_THROW(task.runFrame(noPages.frame, progress), null_texture);
    EXPECT_FALSE(task.canRunOnChunk(noPages.chunk));
    EXPECT_TRUE(task.canRunOnChunk(noUvScene.chunk));
}

TEST(TaskRemoveLighting, ParametersOutOfRangeAreRefused)
{
    const typed_image<uint8_t> page(8, 8, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    Scene s = sceneWith(modelWith(delighttest::makeTexturedQuad(), {{0, page}}));
    const auto before = storedPages(*s.model);
    const struct {
        double blur, noise;
    } bad[] = {{-0.5, 1.0}, {4.01, 1.0}, {std::nan(""), 1.0}, {1.5, -1.0}, {1.5, 6.0}, {1.5, 12.0},
               {1.5, INFINITY}};
    for (const auto& b : bad) {
        TaskRemoveLighting::Params params;
        params.internal_blur = b.blur;
        params.mesh_noise_suppression = b.noise;
        TaskRemoveLighting task(params);
        EXPECT_THROW(task.runFrame(s.frame, ProgressCallback()), invalid_parameter) << b.blur << " " << b.noise;
    }
    EXPECT_EQ(storedPages(*s.model), before);
    // The ends of the ranges run.
    for (const double v : {0.0, 4.0}) {
        TaskRemoveLighting::Params params;
        params.internal_blur = v;
        params.mesh_noise_suppression = v;
        TaskRemoveLighting task(params);
        EXPECT_NO_THROW(task.runFrame(s.frame, ProgressCallback()));
    }
}

TEST(TaskRemoveLighting, CancelLeavesTheModelUnchanged)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(6, 0.4f, 2);
    const delighttest::SyntheticScene synthetic = delighttest::makeSyntheticScene(box, 64);
    // Count the checkpoints of a whole run, then cancel at the last one (after
    // every page is encoded) and at points before it.
    uint64_t total = 0;
    {
        Scene s = sceneWith(boxModel(box, synthetic));
        delighttest::RecordingProgress counting;
        TaskRemoveLighting{TaskRemoveLighting::Params()}.runFrame(s.frame, counting);
        total = counting.checkpoints;
        ASSERT_GT(total, 10u);
    }
    for (const uint64_t at : {uint64_t(1), total / 2, total - 1, total}) {
        Scene s = sceneWith(boxModel(box, synthetic));
        const auto before = storedPages(*s.model);
        delighttest::RecordingProgress progress;
        progress.cancelAt = at;
        TaskRemoveLighting task{TaskRemoveLighting::Params()};
        EXPECT_THROW(task.runFrame(s.frame, progress), aborted) << at;
        EXPECT_EQ(storedPages(*s.model), before) << at;
    }
}

TEST(TaskRemoveLighting, FailedWriteBackLeavesTheModelUnchanged)
{
    // A listener of page changes fails once, when page `failing` is stored:
    // at the first page, in the middle and at the last.
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(4, 0.4f, 3);
    const delighttest::SyntheticScene synthetic = delighttest::makeSyntheticScene(box, 48);
    for (const size_t failing : {0, 1, 2}) {
        Scene s = sceneWith(boxModel(box, synthetic));
        const auto before = storedPages(*s.model);
        ASSERT_EQ(before.size(), 3u);
        bool failed = false;
        const size_t id = Texture::pagesChanged().connect([&](const Texture*, const std::set<size_t>& pages) {
            if (!failed && pages.count(failing)) {
                failed = true;
                throw std::runtime_error("page store failed");
            }
        });
        TaskRemoveLighting task{TaskRemoveLighting::Params()};
        EXPECT_THROW(task.runFrame(s.frame, ProgressCallback()), std::runtime_error) << failing;
        Texture::pagesChanged().disconnect(id);
        EXPECT_TRUE(failed);
        EXPECT_EQ(storedPages(*s.model), before) << failing;
    }
}

TEST(TaskRemoveLighting, PagesKeepTheirIndexesAndAlpha)
{
    // Faces on pages 0 and 2; page 5 is referenced by no face and comes back
    // as it was. Page 2 carries an alpha channel, kept sample for sample.
    delighttest::RoundedBox box = delighttest::makeRoundedBox(4, 0.3f, 2);
    for (MeshTexFace& t : box.mesh->texFaces) t.page *= 2;
    const delighttest::SyntheticScene synthetic = delighttest::makeSyntheticScene(box, 48);
    typed_image<uint8_t> withAlpha(48, 48, ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    const typed_image<uint8_t> rgb = toBytes(synthetic.lit.at(1));
    for (uint64_t y = 0; y < 48; ++y)
        for (uint64_t x = 0; x < 48; ++x) {
            for (int k = 0; k < 3; ++k) withAlpha.at(x, y, k) = rgb.at(x, y, k);
            withAlpha.at(x, y, 3) = static_cast<uint8_t>((x * 5 + y) & 0xFF);
        }
    typed_image<uint16_t> spare(16, 8, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    for (uint64_t i = 0; i < 16 * 8 * 3; ++i) spare.data()[i] = static_cast<uint16_t>((i % 256) * 257);
    Scene s = sceneWith(modelWith(box.mesh, {{0, toBytes(synthetic.lit.at(0))}, {2, withAlpha}, {5, spare}}));
    TaskRemoveLighting task{TaskRemoveLighting::Params()};
    ::testing::internal::CaptureStdout();
    task.runFrame(s.frame, ProgressCallback());
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("Texture page size: 48x48x4x8u"), std::string::npos);
    EXPECT_NE(log.find("Texture page size: 16x8x3x16u"), std::string::npos);

    EXPECT_EQ(s.model->pageIndexes(Model::DiffuseMap), (std::set<size_t>{0, 2, 5}));
    const any_image page2 = decodeImageBlob(s.model->pageImage(2, Model::DiffuseMap));
    ASSERT_EQ(page2.channels(), 4u);
    ASSERT_TRUE(page2.hasRole(ChannelAlpha));
    const typed_image<uint8_t> out2(page2);
    for (uint64_t y = 0; y < 48; ++y)
        for (uint64_t x = 0; x < 48; ++x) ASSERT_EQ(out2.at(x, y, page2.role(ChannelAlpha)), (x * 5 + y) & 0xFF);
    // The page without faces keeps its stored bytes (16-bit samples).
    EXPECT_EQ(blobToString(s.model->pageImage(5, Model::DiffuseMap)),
              blobToString(encodeImageBlob(spare, ImageFormatNone)));
}

TEST(TaskRemoveLighting, OcclusionMap)
{
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(6, 0.4f);
    const delighttest::SyntheticScene synthetic = delighttest::makeSyntheticScene(box, 64);
    imagetest::ScratchDir dir;
    typed_image<uint8_t> ao(64, 64, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    for (uint64_t i = 0; i < 64 * 64 * 3; ++i) ao.data()[i] = static_cast<uint8_t>((i / 3) % 64 * 4);
    saveImage(dir.file("ao.png"), ao);

    auto run = [&](const std::string& path) {
        Scene s = sceneWith(boxModel(box, synthetic));
        TaskRemoveLighting::Params params;
        params.ambient_occlusion_path = path;
        TaskRemoveLighting{params}.runFrame(s.frame, ProgressCallback());
        return storedPages(*s.model);
    };
    const auto without = run("");
    EXPECT_NE(run(dir.file("ao.png")), without);
    // The chunk's label fills its field of the path template.
    Scene labelled = sceneWith(boxModel(box, synthetic));
    labelled.chunk->setLabel("ao");
    TaskRemoveLighting::Params params;
    params.ambient_occlusion_path = dir.file("{chunklabel}.png");
    EXPECT_NO_THROW(TaskRemoveLighting{params}.runFrame(labelled.frame, ProgressCallback()));

    // A missing map fails before the engine runs; the model is unchanged.
    Scene s = sceneWith(boxModel(box, synthetic));
    const auto before = storedPages(*s.model);
    params.ambient_occlusion_path = dir.file("missing.png");
    delighttest::RecordingProgress progress;
    EXPECT_ANY_THROW(TaskRemoveLighting{params}.runFrame(s.frame, progress));
    EXPECT_EQ(progress.statuses, std::vector<std::string>{"Preprocessing textures..."});
    EXPECT_EQ(storedPages(*s.model), before);
}

namespace {

// Records the task's progress on the frame's whole scale: each report mapped
// through the last sub-range announced.
class ScaleProgress : public ProgressCallback {
public:
    mutable std::vector<double> raw, overall;
    mutable std::pair<double, double> range{0.0, 100.0};

    void progress(double percent) const override
    {
        raw.push_back(percent);
        overall.push_back(range.first + (range.second - range.first) * percent / 100.0);
    }
    bool setSubrange(double begin, double end) const override
    {
        range = {begin, end};
        return false;
    }
};

} // namespace

TEST(TaskRemoveLighting, ProgressClimbsWithinItsRange)
{
    // Both colour modes, with and without an occlusion map and the detail
    // transfer, on two pages: every report lies in 0..100 of its stage and
    // the whole never goes back.
    const delighttest::RoundedBox box = delighttest::makeRoundedBox(4, 0.4f, 2);
    const delighttest::SyntheticScene synthetic = delighttest::makeSyntheticScene(box, 32);
    imagetest::ScratchDir dir;
    typed_image<uint8_t> ao(64, 32, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    for (uint64_t i = 0; i < 64 * 32 * 3; ++i) ao.data()[i] = static_cast<uint8_t>((i / 3) % 64 * 4);
    saveImage(dir.file("ao.png"), ao);
    for (const bool multi : {false, true})
        for (const bool occlusion : {false, true})
            for (const double blur : {0.0, 1.5}) {
                Scene s = sceneWith(boxModel(box, synthetic));
                TaskRemoveLighting::Params params;
                params.color_mode = multi;
                params.internal_blur = blur;
                if (occlusion) params.ambient_occlusion_path = dir.file("ao.png");
                ScaleProgress progress;
                ::testing::internal::CaptureStdout();
                TaskRemoveLighting{params}.runFrame(s.frame, progress);
                ::testing::internal::GetCapturedStdout();
                const std::string what = std::string(multi ? "multi" : "single") + (occlusion ? ", map" : "") +
                                         ", blur " + std::to_string(blur);
                ASSERT_GT(progress.raw.size(), 4u) << what;
                for (size_t i = 0; i < progress.raw.size(); ++i) {
                    EXPECT_GE(progress.raw[i], 0.0) << what << " " << i;
                    EXPECT_LE(progress.raw[i], 100.0) << what << " " << i;
                    if (i > 0) {
                        EXPECT_GE(progress.overall[i], progress.overall[i - 1]) << what << " " << i;
                    }
                }
                EXPECT_EQ(progress.overall.back(), 100.0) << what;
            }
}

TEST(TaskRemoveLighting, RealScans)
{
    // Textured scans of the shared test data de-light without error; the
    // luminance of the covered texels of every page is printed before and
    // after (single- and multi-colour).
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(OMB_TESTDATA_DIR) / "scans";
    if (!fs::is_directory(dir)) OMB_SKIP_OR_FAIL("no scans at " << dir);
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && createModelReader(int(modelFormatFromPath(e.path().string()))))
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int delit = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        Model source;
        ASSERT_TRUE(createModelReader(int(modelFormatFromPath(file.string())))
                        ->read(source, file.string(), ProgressCallback()));
        if (source.texturePages(Model::DiffuseMap).empty() || !source.mesh() || source.mesh()->texFaces.empty()) {
            std::cout << file.filename().string() << ": no textured mesh, left out" << std::endl;
            continue;
        }
        for (const bool multi : {false, true}) {
            auto model = makeSharedMeshModel();
            model->assignModel(source);
            Scene s = sceneWith(model);
            const PageImages before = decodedPages(*s.model);
            TaskRemoveLighting::Params params;
            params.color_mode = multi;
            ::testing::internal::CaptureStdout();
            EXPECT_NO_THROW(TaskRemoveLighting{params}.runFrame(s.frame, ProgressCallback()));
            ::testing::internal::GetCapturedStdout();
            const PageImages after = decodedPages(*s.model);
            ASSERT_EQ(after.size(), before.size());
            DelightingContext ctx(&before, nullptr, s.model->model(), 1.5f, 1.5f, 1.0f, nullptr);
            const auto& coverage = detail::pageCoverage(ctx, before);
            for (const auto& [page, image] : before) {
                ASSERT_EQ(after.at(page).width(), image.width());
                ASSERT_EQ(after.at(page).height(), image.height());
                const auto c = coverage.find(page);
                if (c == coverage.end()) continue;
                std::vector<uint8_t> covered(c->second.winners.size());
                for (size_t i = 0; i < covered.size(); ++i) covered[i] = c->second.winners[i] != 0;
                const auto b = luminanceStats(image, covered), a = luminanceStats(after.at(page), covered);
                EXPECT_TRUE(std::isfinite(a.first) && std::isfinite(a.second));
                std::cout << file.filename().string() << " page " << page << " (" << image.width() << "x"
                          << image.height() << ", " << (multi ? "multi" : "single")
                          << "-colour): luminance mean " << b.first << " -> " << a.first << ", spread " << b.second
                          << " -> " << a.second << std::endl;
            }
            ++delit;
        }
    }
    if (!delit) OMB_SKIP_OR_FAIL("no textured scans under " << dir);
}
