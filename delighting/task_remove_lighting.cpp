#include "delighting/task_remove_lighting.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/parallelism.h"
#include "base/values/data_type.h"
#include "delighting/engine/delighting_flow.h"
#include "delighting/engine/texel_passes.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"
#include "document/null_object.h"
#include "document/path_templates.h"
#include "image/channel_ops.h"
#include "image/convert.h"
#include "image/io/image_format.h"

namespace omb {
namespace {

std::shared_ptr<MeshModel> activeModelOf(const Frame& frame)
{
    return std::dynamic_pointer_cast<MeshModel>(frame.activeAsset(MeshModel::kTypeIndex));
}

bool hasDiffusePages(const MeshModel& model)
{
    return model.texture(Model::DiffuseMap) && !model.pageIndexes(Model::DiffuseMap).empty();
}

// The ambient-occlusion map as one float channel: the mean of its red, green
// and blue after linearising the 8-bit samples with powf(i / 255, 2.2); the
// engine reads that mean and nothing else of the map.
std::shared_ptr<typed_image<float>> loadOcclusion(const std::string& path)
{
    const typed_image<uint8_t> rgb(
        readImageFile(path, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType8u));
    if (rgb.empty()) throw file_io_error("Can't load image: " + path);
    float linear[256];
    for (int i = 0; i < 256; ++i) linear[i] = std::pow(static_cast<float>(i) / 255.0f, 2.2f);
    auto mean = std::make_shared<typed_image<float>>(rgb.width(), rgb.height(), 1);
    mean->setChannelLayout(ChannelLayout::fromPreset(ChannelLayout::PresetGrey));
    const int64_t r = rgb.role(ChannelRed), g = rgb.role(ChannelGreen), b = rgb.role(ChannelBlue);
    const auto rows = static_cast<int64_t>(rgb.height());
#pragma omp parallel for schedule(static) if (threadParallelism() && rows > 64)
    for (int64_t y = 0; y < rows; ++y) {
        const uint8_t* p = rgb.row(static_cast<uint64_t>(y));
        float* out = mean->row(static_cast<uint64_t>(y));
        for (uint64_t x = 0; x < rgb.width(); ++x, p += rgb.channels())
            out[x] = (linear[p[r]] + linear[p[g]] + linear[p[b]]) / 3.0f;
    }
    return mean;
}

void checkRange(double value, const char* what)
{
    if (!(value >= 0.0 && value <= 4.0))
        throw invalid_parameter(std::string(what) + " should be in range [0, 4], got " + std::to_string(value));
}

} // namespace

void TaskRemoveLighting::checkParameters(const Params& params)
{
    checkRange(params.internal_blur, "Internal blur");
    checkRange(params.mesh_noise_suppression, "Mesh normals noise suppression strength");
}

bool TaskRemoveLighting::canRunOnFrame(const std::shared_ptr<Frame>& frame)
{
    if (!frame) return false;
    const std::shared_ptr<MeshModel> model = activeModelOf(*frame);
    return model && hasDiffusePages(*model);
}

void TaskRemoveLighting::applyToFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress)
{
    if (!frame) throw null_frame();
    const std::shared_ptr<MeshModel> model = activeModelOf(*frame);
    if (!model) throw null_model();
    const MeshPtr mesh = model->model();
    if (!mesh) throw null_mesh();
    if (mesh->faces.empty()) throw permanent_error("Empty mesh");
    if (mesh->texFaces.empty()) throw permanent_error("Empty UV mesh");
    if (!hasDiffusePages(*model)) throw null_texture();
    const std::shared_ptr<Chunk> chunk = frame->chunk();
    if (!chunk) throw null_chunk();
    checkParameters(params_);

    std::cout << "Model: " << mesh->faces.size() << " faces, " << mesh->vertices.size() << " vertices" << std::endl;

    // ---- preprocessing: every page as float RGB, its alpha kept aside ----
    progress.setStatus("Preprocessing textures...");
    progress.setSubrange(0, 20);
    const std::set<size_t> indexes = model->pageIndexes(Model::DiffuseMap);
    std::map<uint64_t, ImageBlob> originals;
    std::map<uint64_t, typed_image<uint8_t>> alphas;
    PageImages pages;
    {
        // The stored bytes are read one page after another; the pages are
        // decoded and converted in parallel, one page per thread.
        for (const size_t index : indexes) {
            const auto page = static_cast<uint64_t>(index);
            progress.checkpoint();
            originals.emplace(page, model->pageImage(page, Model::DiffuseMap));
        }
        struct Decoded {
            uint64_t page = 0;
            std::string line;
            typed_image<float> rgb;
            typed_image<uint8_t> alpha;
            bool hasAlpha = false;
        };
        std::vector<Decoded> decoded;
        for (const auto& entry : originals) decoded.push_back({entry.first, {}, {}, {}, false});
        StageProgress counter(decoded.size(), "");
        std::atomic<uint64_t> done{0};
        detail::parallelBlocks(static_cast<int64_t>(decoded.size()), nullptr, [&](int64_t i, int thread) {
            Decoded& d = decoded[static_cast<size_t>(i)];
            const any_image stored = decodeImageBlob(originals.at(d.page));
            d.line = "Texture page size: " + std::to_string(stored.width()) + "x" + std::to_string(stored.height()) +
                     "x" + std::to_string(stored.channels()) + "x" + DataTypeInfo(stored.dataType()).shortName;
            const typed_image<uint8_t> display = chunk->adjustImage(stored);
            d.rgb = typed_image<float>(image_convert(display, display.channelLayout(), DataType32f));
            if (stored.hasRole(ChannelAlpha)) {
                d.alpha = typed_image<uint8_t>(
                    image_convert(stored, ChannelLayout::fromPreset(ChannelLayout::PresetAlpha), DataType8u));
                d.hasAlpha = true;
            }
            const uint64_t finished = done.fetch_add(1) + 1;
            if (thread == 0) {
                progress.progress(counter.stepTo(finished));
                progress.checkpoint();
            }
        });
        if (counter.count() < decoded.size()) progress.progress(counter.stepTo(decoded.size()));
        for (Decoded& d : decoded) {
            std::cout << d.line << std::endl;
            if (d.hasAlpha) alphas.emplace(d.page, std::move(d.alpha));
            pages.emplace(d.page, std::move(d.rgb));
        }
    }
    std::shared_ptr<typed_image<float>> occlusion;
    if (!params_.ambient_occlusion_path.empty())
        occlusion = loadOcclusion(expandPathTemplate(params_.ambient_occlusion_path, frame, 0));

    // ---- the engine ----
    progress.setStatus("Removing lighting...");
    progress.setSubrange(20, 80);
    PageImages out;
    {
        DelightingContext ctx(&pages, occlusion, model, static_cast<float>(params_.ambient_occlusion_multiplier),
                              static_cast<float>(params_.internal_blur),
                              static_cast<float>(params_.mesh_noise_suppression), &progress);
        ctx.consumable_pages = &pages;
        if (params_.color_mode)
            delightMultiColor(ctx, out);
        else
            delightSingleColor(ctx, out);
    }
    // Pages the engine passed on as they were keep their stored bytes.
    std::set<uint64_t> unchanged;
    for (const auto& [page, image] : out) {
        const auto it = pages.find(page);
        if (it != pages.end() && image.data() && image.data() == it->second.data()) unchanged.insert(page);
    }
    pages.clear();
    occlusion.reset();

    // ---- postprocessing: every page encoded before the first is replaced ----
    progress.setStatus("Postprocessing textures...");
    progress.setSubrange(80, 100);
    std::vector<std::pair<uint64_t, ImageBlob>> encoded;
    {
        StageProgress counter(indexes.size(), "");
        for (const size_t index : indexes) {
            const auto page = static_cast<uint64_t>(index);
            progress.progress(counter.step());
            progress.checkpoint();
            if (unchanged.count(page)) continue;
            const auto it = out.find(page);
            if (it == out.end()) throw std::runtime_error("Missing de-lit texture page " + std::to_string(page));
            any_image result = image_convert(it->second, it->second.channelLayout(), DataType8u);
            out.erase(it);
            const auto alpha = alphas.find(page);
            if (alpha != alphas.end()) {
                result = image_merge_channels(result, alpha->second);
                alphas.erase(alpha);
            }
            encoded.emplace_back(page, encodeImageBlob(result, ImageFormatNone));
        }
    }
    progress.checkpoint();
    size_t replaced = 0;
    try {
        for (; replaced < encoded.size(); ++replaced)
            model->setPageImage(encoded[replaced].first, encoded[replaced].second, Model::DiffuseMap);
    } catch (...) {
        // All or nothing: the pages replaced so far, and the failing one (the
        // model installs the bytes before it tells its listeners), take their
        // old bytes back; the first failure is the one reported.
        for (size_t i = 0; i <= replaced && i < encoded.size(); ++i) {
            try {
                model->setPageImage(encoded[i].first, originals.at(encoded[i].first), Model::DiffuseMap);
            } catch (...) {
            }
        }
        throw;
    }
}

} // namespace omb
