#pragma once
// The parameters of the automatic remove-lighting task, held here until the
// task framework's own parameter record of the task is available; fields,
// defaults, task name and scope are that record's.

#include <string>

#include "tasks/task_params.h"

namespace omb::detail {

struct RemoveLightingParams : AbstractTaskParams {
    double ambient_occlusion_multiplier = 1.5;
    bool cotangent_weghts = false;
    std::string ambient_occlusion_path;
    double internal_blur = 1.5;
    bool color_mode = false;
    double mesh_noise_suppression = 1.0;

    std::string name() const override { return "RemoveLighting"; }
    TaskScope scope() const override { return TaskScope::Frame; }
};

} // namespace omb::detail
