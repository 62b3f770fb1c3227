#pragma once
// TaskLoadProject: opens a project file into the workspace. ".cvx" is the
// XML project file with its project folder; ".cvz" and, while "archive" is
// set, every other extension (the program's own ".obz" among them) the
// single-file project archive.

#include <memory>
#include <string>

#include "tasks/abstract_task.h"

namespace omb {

class Chunk;

class TaskLoadProjectParams : public AbstractTaskParams {
public:
    std::string path;
    bool read_only = false;
    bool archive = true;
    // Not coded: set by the code that builds the task.
    bool load_all = true;
    bool load_reference = true;
    bool load_xmp_calibration = true;
    bool load_xmp_orientation = false;
    bool load_xmp_accuracy = false;
    bool load_xmp_shutter = false;
    bool load_xmp_antenna = false;

    std::string name() const override { return "LoadProject"; }
    TaskScope scope() const override { return TaskScope::Document; }
    void code(TaskParamMap& map, const CodingMode& mode) override;
};

class TaskLoadProject : public AbstractTask {
public:
    TaskLoadProject() = default;
    explicit TaskLoadProject(const TaskLoadProjectParams& params) : params_(params) {}
    const TaskLoadProjectParams& params() const override { return params_; }
    TaskLoadProjectParams& params() override { return params_; }
    bool canRunOnDocument(const std::shared_ptr<Workspace>&) override { return true; }

    // The XML project file: its "path" names the document archive, which the
    // workspace loads (locked unless read_only).
    void readXmlProject(const std::shared_ptr<Workspace>& workspace, const std::string& path,
                        const ProgressCallback& progress);
    // Completes the photos whose image size the project does not carry
    // (size, label, orientation) and gives every regular camera a sensor
    // with the size of its image.
    void loadPhotos(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress);

protected:
    void applyToDocument(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress) override;

private:
    void loadAll(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress);
    TaskLoadProjectParams params_;
};

} // namespace omb
