#pragma once
// TaskExportModel: writes a mesh model of a frame to a file through the
// model writer of its format, optionally clipped (on a copy) to the chunk
// region and the model's block region, in the record's output system with
// its shift, and with a world file pair (".wld3", ".prj") beside it.
//
// The output path is the record's template; the model record's and the
// chunk's labels fill "{asset}" and "{chunklabel}" only as single file
// names, so that a label from a project file never leads outside the
// chosen folder. An output file of a failed write is removed.
//
// Cameras are not embedded (cameras carry no image size here); boundary
// shapes do not clip (frames carry no shape layer here).

#include <memory>

#include "tasks/abstract_task.h"
#include "tasks/task_export_model_params.h"

namespace omb {

class TaskExportModel : public AbstractTask {
public:
    TaskExportModel() = default;
    explicit TaskExportModel(const TaskExportModelParams& params) : params_(params) {}
    const TaskExportModelParams& params() const override { return params_; }
    TaskExportModelParams& params() override { return params_; }

    // The frame holds the record's model (its active model for key -1).
    bool canRunOnFrame(const std::shared_ptr<Frame>& frame) override;

protected:
    // Fails with null_frame, null_chunk, null_model, null_mesh (clipping a
    // model without mesh), std::runtime_error "Unsupported format" (no
    // format and no known extension), "Null writer", file_io_error "Can't
    // export model: <path>" and "Can't save file: <path>".
    void applyToFrame(const std::shared_ptr<Frame>& frame, const ProgressCallback& progress) override;

private:
    TaskExportModelParams params_;
};

} // namespace omb
