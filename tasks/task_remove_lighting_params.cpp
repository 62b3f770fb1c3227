#include "tasks/task_remove_lighting_params.h"

#include "base/values/variant_enum.h"

namespace omb {

namespace {

const EnumName kColorModeNames[] = {{0, "Single color"}, {1, "Multi color"}, {0, nullptr}};

} // namespace

void TaskRemoveLightingParams::code(TaskParamMap& map, const CodingMode& mode)
{
    const TaskRemoveLightingParams d;
    map.codeBool("color_mode", color_mode, d.color_mode, mode, "Enable multi-color processing mode.");
    map.codeDouble("internal_blur", internal_blur, d.internal_blur, mode, "Internal blur. Should be in range [0, 4].");
    map.codeDouble("mesh_noise_suppression", mesh_noise_suppression, d.mesh_noise_suppression, mode,
                   "Mesh normals noise suppression strength. Should be in range [0, 4].");
    map.codeText("ambient_occlusion_path", ambient_occlusion_path, d.ambient_occlusion_path, mode,
                 "Path to ambient occlusion texture atlas. Can be empty.");
    map.codeDouble("ambient_occlusion_multiplier", ambient_occlusion_multiplier, d.ambient_occlusion_multiplier, mode,
                   "Ambient occlusion multiplier. Should be in range [0.25, 4].");
    map.codeBool("cotangent_weghts", cotangent_weghts, d.cotangent_weghts, mode, nullptr);
}

void TaskRemoveLightingParams::encodeSummary(TaskParamMap& map)
{
    encodeIncluding(map, {});
    map.setString("color_mode", colorModeText(color_mode));
}

std::string colorModeText(bool colorMode)
{
    return enumText(kColorModeNames, colorMode ? 1 : 0);
}

} // namespace omb
