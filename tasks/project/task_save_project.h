#pragma once
// TaskSaveProject: writes the workspace to a project file: ".cvx" as the XML
// project file with its project folder; ".cvz" and, while "archive" is set,
// every other extension (the program's own ".obz" among them) as a
// single-file project archive, written to "<target>.tmp" and then moved over
// the target, so that a failed or cancelled save leaves the old file as it was.

#include <memory>
#include <set>
#include <string>

#include "tasks/abstract_task.h"

namespace omb {

class TaskSaveProjectParams : public AbstractTaskParams {
public:
    std::string path;
    // Schema version of a single-file archive; empty: 2.2.0.
    std::string version;
    std::set<int> chunks;
    bool archive = true;
    // Not coded.
    bool write_markers = true;

    std::string name() const override { return "SaveProject"; }
    TaskScope scope() const override { return TaskScope::Document; }
    void code(TaskParamMap& map, const CodingMode& mode) override;
};

class TaskSaveProject : public AbstractTask {
public:
    TaskSaveProject() = default;
    explicit TaskSaveProject(const TaskSaveProjectParams& params) : params_(params) {}
    const TaskSaveProjectParams& params() const override { return params_; }
    TaskSaveProjectParams& params() override { return params_; }
    bool canRunOnDocument(const std::shared_ptr<Workspace>&) override { return true; }

protected:
    void applyToDocument(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress) override;

private:
    TaskSaveProjectParams params_;
};

} // namespace omb
