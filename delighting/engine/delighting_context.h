#pragma once
// The shared pieces of the automatic de-lighting engine: page maps, the unset
// colour, the weighted stage progress and the context every stage reads.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/geom/vector.h"
#include "base/progress/progress_callback.h"
#include "image/typed_image.h"

namespace omb {

class Mesh;
class MeshModel;

// Texture pages by page index: float32 images, three channels red, green and
// blue (samples normally in 0..1). Pages enter and leave the engine in this
// form. An ordered map, so that every walk over the pages has one order.
using PageImages = std::map<uint64_t, typed_image<float>>;

// A texel holding this colour in all three channels was covered by no face:
// output pages start with it and the hole filling treats it as no-data.
inline constexpr vector3<float> kUnsetColor{-1.0f / 255.0f, -1.0f / 255.0f, -1.0f / 255.0f};

inline bool isUnsetColor(const float* texel)
{
    return texel[0] == kUnsetColor.x && texel[1] == kUnsetColor.y && texel[2] == kUnsetColor.z;
}
inline bool isUnsetColor(const vector3<float>& c)
{
    return c.x == kUnsetColor.x && c.y == kUnsetColor.y && c.z == kUnsetColor.z;
}

// image becomes a width x height float32 image with the RGB layout and every
// texel equal to colour (rows filled in parallel).
void makeConstantImage(typed_image<float>& image, uint64_t width, uint64_t height, const vector3<float>& colour);

// Progress of one stage of the engine, counted in steps. Without a callback it
// only counts (the task's page loops); with one it prints "<name>..." when it
// opens, reports base + percent x weight / 100 on every step (then checks for
// cancellation) and adds its weight to *base when it closes, whether or not
// every step was taken. Steps are reported from the thread that owns the
// stage only.
class StageProgress {
public:
    StageProgress(uint64_t steps, std::string name);
    StageProgress(uint64_t steps, std::string name, double weight, double* base, const ProgressCallback* callback);
    ~StageProgress();
    StageProgress(const StageProgress&) = delete;
    StageProgress& operator=(const StageProgress&) = delete;

    // One more step; returns the whole percent of steps done (never lower
    // than before). A stage with a callback but no base or callback does
    // nothing at all.
    double step();
    // As step(), with the count of steps done set to count (counts never go
    // back): the parallel passes report whole blocks of steps at once.
    double stepTo(uint64_t count);

    int32_t percent() const { return percent_; }
    uint64_t steps() const { return steps_; }
    uint64_t count() const { return count_; }
    const std::string& name() const { return name_; }
    double weight() const { return weight_; }

private:
    double advance(uint64_t count);

    int32_t percent_ = 0;
    uint64_t steps_ = 0;
    std::string name_;
    uint64_t count_ = 0;
    double weight_ = 0.0;
    double* base_ = nullptr;
    const ProgressCallback* callback_ = nullptr;
    bool reporting_ = false;
};

namespace detail {
struct EngineCache;
}

// What every stage of one de-lighting run reads: the input pages, the mesh
// with one unit normal per vertex, the optional ambient-occlusion image and
// the three parameters; progress_done and stage_weight are the running total
// and the weight of the next counted stage, in percent of the engine's range.
struct DelightingContext {
    // The model's mesh is taken from the model (read on first use); a model
    // without a mesh leaves mesh empty and no vertex normals.
    DelightingContext(const PageImages* pages, std::shared_ptr<typed_image<float>> occlusion,
                      std::shared_ptr<MeshModel> model, float ambientOcclusionMultiplier, float internalBlur,
                      float meshNoiseSuppression, const ProgressCallback* progress);
    // The same for a mesh without a model.
    DelightingContext(const PageImages* pages, std::shared_ptr<typed_image<float>> occlusion,
                      std::shared_ptr<const Mesh> mesh, float ambientOcclusionMultiplier, float internalBlur,
                      float meshNoiseSuppression, const ProgressCallback* progress);
    ~DelightingContext();
    DelightingContext(const DelightingContext&) = delete;
    DelightingContext& operator=(const DelightingContext&) = delete;

    const PageImages* pages = nullptr;
    // When set (to the map pages points to), a flow may release the images
    // of input pages it will not read again; the keys stay.
    PageImages* consumable_pages = nullptr;
    std::shared_ptr<MeshModel> model;
    std::shared_ptr<const Mesh> mesh;
    std::shared_ptr<typed_image<float>> occlusion;
    std::vector<vector3<float>> vertex_normals;
    const ProgressCallback* progress = nullptr;
    float ambient_occlusion_multiplier = 0.0f;
    float internal_blur = 0.0f;
    float mesh_noise_suppression = 0.0f;
    double progress_done = 0.0;
    double stage_weight = 0.0;

    // Mesh tables built on first use by the passes (face checks, texel
    // coverage of the pages, incident faces); see engine/texel_passes.h.
    detail::EngineCache& cache();

private:
    std::unique_ptr<detail::EngineCache> cache_;
};

} // namespace omb
