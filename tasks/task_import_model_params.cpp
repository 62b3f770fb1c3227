#include "tasks/task_import_model_params.h"

namespace omb {

void TaskImportModelParams::code(TaskParamMap& map, const CodingMode& mode)
{
    const TaskImportModelParams d;
    map.codeString("path", path, d.path, mode, "Path to model.");
    map.codeEnum("format", format, d.format, mode, "Model format.");
    map.codeCoordinateSystem("crs", crs, d.crs, mode, "Model coordinate system.");
    map.codeVector3d("shift", shift, d.shift, mode, "Optional shift to be applied to vertex coordinates.");
    map.codeBool("decode_udim", decode_udim, d.decode_udim, mode, "Load UDIM texture layout.");
    map.codeBool("replace_asset", replace_asset, d.replace_asset, mode, "Replace default asset with imported model.");
    map.codeStringList("frame_paths", frame_paths, d.frame_paths, mode,
                       "List of model paths to import in each frame of a multiframe chunk.");
}

TaskImportModelParams importModelParamsForPath(const std::string& path)
{
    TaskImportModelParams params;
    params.path = path;
    return params;
}

} // namespace omb
