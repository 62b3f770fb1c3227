#pragma once
// The automatic remove-lighting task ("Rozadu Dazidedu"): on one frame, the
// diffuse texture of the active mesh model is de-lit and written back.
//
// Its run, in three stretches of the frame's progress: "Preprocessing
// textures..." (0-20) loads every diffuse page as float RGB (through the
// chunk's display conversion to 8-bit RGB) and the optional ambient-occlusion
// map; "Removing lighting..." (20-80) runs the engine's single- or
// multi-colour flow; "Postprocessing textures..." (80-100) converts and
// encodes the de-lit pages and replaces the model's pages. The pages change
// only once every page is ready: a failure or a cancel before leaves the
// model as it was, and a failure while replacing puts the old pages back.
// Pages stored with an alpha channel keep their alpha samples; a page on
// which no face covers a texel keeps its stored bytes (the engine warns).
// The pages are decoded in parallel.

#include <memory>

#include "tasks/task_remove_lighting_params.h"
#include "tasks/abstract_task.h"

namespace omb {

class TaskRemoveLighting : public AbstractTask {
public:
    using Params = TaskRemoveLightingParams;

    explicit TaskRemoveLighting(const Params& params) : params_(params) {}
    ~TaskRemoveLighting() override = default;

    const AbstractTaskParams& params() const override { return params_; }
    AbstractTaskParams& params() override { return params_; }
    const Params& settings() const { return params_; }

    // True when the frame's active mesh model has pages in its diffuse
    // texture (a chunk qualifies through its first such frame).
    bool canRunOnFrame(const std::shared_ptr<Frame>& frame) override;

    // Throws invalid_parameter unless internal_blur and
    // mesh_noise_suppression are numbers in [0, 4].
    static void checkParameters(const Params& params);

protected:
    // Fails, in this order, with null_frame, null_model, null_mesh,
    // permanent_error "Empty mesh" (no faces), permanent_error "Empty UV
    // mesh" (no texture faces), null_texture (no diffuse page) and
    // null_chunk; then with invalid_parameter for parameters out of range.
    void applyToFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress) override;

private:
    Params params_;
};

} // namespace omb
