#pragma once
// The parameter record of the automatic remove-lighting task. The ranges in
// the help texts are advice: the record stores any value.

#include <string>

#include "tasks/task_params.h"

namespace omb {

class TaskRemoveLightingParams : public AbstractTaskParams {
public:
    double ambient_occlusion_multiplier = 1.5;
    bool cotangent_weghts = false; // the key is spelled so
    // Empty: no ambient-occlusion atlas is given.
    std::string ambient_occlusion_path;
    double internal_blur = 1.5;
    // false single-colour, true multi-colour processing.
    bool color_mode = false;
    double mesh_noise_suppression = 1.0;

    std::string name() const override { return "RemoveLighting"; }
    TaskScope scope() const override { return TaskScope::Frame; }
    void code(TaskParamMap& map, const CodingMode& mode) override;
    // The changed values, with "color_mode" always written as its text.
    void encodeSummary(TaskParamMap& map) override;
};

// "Single color" or "Multi color".
std::string colorModeText(bool colorMode);

} // namespace omb
