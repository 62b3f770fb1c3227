#pragma once
// The parameter record of the model import: which file (or one file per
// frame of a multiframe chunk), in which format and coordinate system, and
// where the imported model goes.

#include <string>
#include <vector>

#include "tasks/task_enums.h"
#include "tasks/task_params.h"

namespace omb {

class TaskImportModelParams : public AbstractTaskParams {
public:
    // ModelFormatNone: the format follows the file extension.
    ModelFormat format = ModelFormat::ModelFormatNone;
    CoordinateSystem crs{std::string("LOCAL")};
    vector3<double> shift{0, 0, 0};
    std::string path;
    // Put the model under the chunk's active model record, replacing its data.
    bool replace_asset = false;
    bool decode_udim = true;
    // Path per frame index; empty entries and indices without a frame are skipped.
    std::vector<std::string> frame_paths;

    std::string name() const override { return "ImportModel"; }
    TaskScope scope() const override { return TaskScope::Chunk; }
    void code(TaskParamMap& map, const CodingMode& mode) override;
};

// The record that imports the model file at path into the active frame:
// the format from the extension, every other field at its default.
TaskImportModelParams importModelParamsForPath(const std::string& path);

} // namespace omb
