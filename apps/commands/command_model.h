#pragma once
// The model import and export commands: a file dialog chooses the path, the
// format follows its extension, and the task runs as a job on the chunk.

#include <string>

#include "apps/commands/abstract_command.h"
#include "formats/tasks/task_export_model.h"
#include "formats/tasks/task_import_model.h"

namespace omb {

// "All Formats (...)", then one entry per format that can be read (or written).
QString modelOpenFilter();
QString modelSaveFilter();

class CommandImportModel : public AbstractCommand {
public:
    using Params = TaskImportModelParams;

    CommandImportModel() = default;
    CommandImportModel(const CommandImportModel& other) : AbstractCommand(other), task_(other.params()) {}
    CommandImportModel& operator=(const CommandImportModel&) = delete;

    int scope() const override { return 1; }
    QString title() const override;
    AbstractTask* task() override { return &task_; }
    // Asks for the model file; false when cancelled.
    bool showDialog(const std::shared_ptr<Chunk>& chunk) override;

    Params& params() { return task_.params(); }
    const Params& params() const { return task_.params(); }

private:
    TaskImportModel task_;
};

class CommandExportModel : public AbstractCommand {
public:
    using Params = TaskExportModelParams;

    CommandExportModel() = default;
    CommandExportModel(const CommandExportModel& other) : AbstractCommand(other), task_(other.params()) {}
    CommandExportModel& operator=(const CommandExportModel&) = delete;

    int scope() const override { return 1; }
    QString title() const override;
    void prepareRun(SettingsStore& settings) override;
    bool isEnabled(const std::shared_ptr<Chunk>& chunk) override;
    AbstractTask* task() override { return &task_; }
    // Asks for the output file; false when cancelled.
    bool showDialog(const std::shared_ptr<Chunk>& chunk) override;

    Params& params() { return task_.params(); }
    const Params& params() const { return task_.params(); }

private:
    TaskExportModel task_;
};

} // namespace omb
