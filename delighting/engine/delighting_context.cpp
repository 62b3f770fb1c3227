#include "delighting/engine/delighting_context.h"

#include <algorithm>
#include <iostream>

#include "base/parallelism.h"
#include "delighting/engine/texel_passes.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_model.h"

namespace omb {

void makeConstantImage(typed_image<float>& image, uint64_t width, uint64_t height, const vector3<float>& colour)
{
    typed_image<float> made(width, height, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
    const float texel[3] = {colour.x, colour.y, colour.z};
    made.fillPixel(texel, threadParallelism() && height > 1 && detail::worthTeam(width * height));
    image = made;
}

StageProgress::StageProgress(uint64_t steps, std::string name) : steps_(steps), name_(std::move(name)) {}

StageProgress::StageProgress(uint64_t steps, std::string name, double weight, double* base,
                             const ProgressCallback* callback)
    : steps_(steps), name_(std::move(name)), weight_(weight), base_(base), callback_(callback), reporting_(true)
{
    std::cout << name_ << "..." << std::endl;
}

StageProgress::~StageProgress()
{
    if (base_) *base_ += weight_;
}

double StageProgress::step() { return advance(count_ + 1); }

double StageProgress::stepTo(uint64_t count) { return advance(std::max(count, count_)); }

double StageProgress::advance(uint64_t count)
{
    if (reporting_ && (!base_ || !callback_)) return percent_;
    count_ = count;
    const uint64_t p = steps_ == 0 ? 100 : count_ * 100 / steps_;
    percent_ = std::max<int32_t>(percent_, static_cast<int32_t>(std::min<uint64_t>(p, 100)));
    if (reporting_) {
        callback_->progress(static_cast<double>(percent_) * weight_ / 100.0 + *base_);
        callback_->checkpoint();
    }
    return percent_;
}

DelightingContext::DelightingContext(const PageImages* pages_, std::shared_ptr<typed_image<float>> occlusion_,
                                     std::shared_ptr<const Mesh> mesh_, float ambientOcclusionMultiplier,
                                     float internalBlur, float meshNoiseSuppression,
                                     const ProgressCallback* progress_)
    : pages(pages_), mesh(std::move(mesh_)), occlusion(std::move(occlusion_)), progress(progress_),
      ambient_occlusion_multiplier(ambientOcclusionMultiplier), internal_blur(internalBlur),
      mesh_noise_suppression(meshNoiseSuppression)
{
    if (mesh) mesh->computeVertexNormals(vertex_normals);
}

DelightingContext::DelightingContext(const PageImages* pages_, std::shared_ptr<typed_image<float>> occlusion_,
                                     std::shared_ptr<MeshModel> model_, float ambientOcclusionMultiplier,
                                     float internalBlur, float meshNoiseSuppression, const ProgressCallback* progress_)
    : DelightingContext(pages_, std::move(occlusion_), model_ ? model_->model() : std::shared_ptr<const Mesh>(),
                        ambientOcclusionMultiplier, internalBlur, meshNoiseSuppression, progress_)
{
    model = std::move(model_);
}

DelightingContext::~DelightingContext() = default;

detail::EngineCache& DelightingContext::cache()
{
    if (!cache_) cache_ = std::make_unique<detail::EngineCache>();
    return *cache_;
}

} // namespace omb
