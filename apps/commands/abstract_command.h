#pragma once
// AbstractCommand: one user operation. A command holds its task with the
// parameter record, shows the dialog that fills the record, keeps its last
// values in the settings, writes a line about itself to the console and
// runs the task on a chunk or on the workspace: as a job on a copy of
// itself when it can, else at once behind the modal progress dialog.

#include <QList>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/progress/progress_callback.h"
#include "tasks/task_params.h"

namespace omb {

class AbstractTask;
class Chunk;
class SettingsStore;
class Workspace;

// One entry of a command's editable property list; a group when it has children.
struct ParameterItem {
    QList<QString> choiceLabels;
    QList<QVariant> choiceValues;
    bool isPath = false;
    int32_t pathMode = 0; // 0 open, 1 save, 2 folder
    QString pathCaption;
    QString pathFilter;
    QString label;
    QVariant value;
    std::vector<ParameterItem*> children; // not owned

    ParameterItem() = default;
    ParameterItem(const QString& label, const QVariant& value) : label(label), value(value) {}

    // Stores the text; one trailing ':' is dropped.
    void setLabel(const QString& text);
    void setValue(const QVariant& v) { value = v; }
    void setOpenFile(const QString& caption, const QString& filter);
    void setSaveFile(const QString& caption, const QString& filter);
    void setFolder(const QString& caption);
    void addChoice(const QString& label, const QVariant& value);
    void clearChoices();
    QString choiceLabel(const QVariant& v) const;
    QVariant choiceValue(const QString& text) const;
    // "Yes"/"No", the matching choice label, a number or the value's text.
    QString displayText() const;
};

class AbstractCommand {
public:
    virtual ~AbstractCommand() = default;

    // 0 none, 1 runs on a chunk, 2 runs on the workspace.
    virtual int scope() const { return 0; }
    // Run the task by its scope; "Null task" without one, "Not implemented"
    // when the scope does not fit the target.
    virtual void run(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress);
    virtual void run(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress);
    virtual bool isProcessed(const std::shared_ptr<Chunk>&) { return false; }
    virtual bool canRunAsJob() const { return true; }
    virtual void loadSettings() {}
    virtual void saveSettings() {}
    virtual void prepareRun(SettingsStore&) {}
    virtual QString title() const;
    // The task's name; empty without task.
    virtual std::string name() const;
    // The parameters as "key = value" pairs; account secrets are left out.
    virtual std::string paramsText() const;
    virtual void writeParams(TaskParamMap& map, bool relativePaths, bool allValues) const;
    virtual void readParams(const TaskParamMap& map, bool relativePaths);
    virtual std::vector<ParameterItem*> parameterList() { return {}; }
    virtual void applyParameterList() {}
    virtual bool isEnabled(const std::shared_ptr<Workspace>&) { return true; }
    virtual bool isEnabled(const std::shared_ptr<Chunk>&) { return true; }
    virtual AbstractTask* task() { return nullptr; }
    // Frame positions in the chunk; empty means every frame.
    virtual std::set<uint64_t> frameKeys() const { return {}; }
    virtual std::set<int> frames(const std::shared_ptr<Chunk>& chunk) const;
    // prepareRun, showDialog, the workspace check, then executeWorkspace/executeChunk.
    virtual bool executeOnWorkspace(const std::shared_ptr<Workspace>& workspace);
    virtual bool executeOnActiveChunk(const std::shared_ptr<Chunk>& chunk);
    virtual bool showDialog(const std::shared_ptr<Workspace>&) { return true; }
    virtual bool showDialog(const std::shared_ptr<Chunk>&) { return true; }
    // logRun, then submission as a job or in the foreground.
    virtual bool executeWorkspace(const std::shared_ptr<Workspace>& workspace);
    virtual bool executeChunk(const std::shared_ptr<Chunk>& chunk);

    const AbstractTask* task() const { return const_cast<AbstractCommand*>(this)->task(); }
    // The name and the parameters on one line of standard output.
    void logRun() const;
    // logRun, run, then "Finished processing in <s> sec".
    void timedRun(const std::shared_ptr<Chunk>& chunk, const ProgressCallback& progress);
    void timedRun(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress);
    // A copy made by the registered factory; empty when the name is not registered.
    std::shared_ptr<AbstractCommand> clone() const;
};

// Entry points of actions: run executeOnActiveChunk / executeOnWorkspace
// under the error guard; false after a failure or a cancelled dialog.
bool runCommandOnChunk(AbstractCommand& command, const std::shared_ptr<Chunk>& chunk);
bool runCommandOnWorkspace(AbstractCommand& command, const std::shared_ptr<Workspace>& workspace);

// As a job on a clone when the command can, else at once behind the modal
// progress dialog (its failure is rethrown after the dialog closes).
void submitChunkCommand(const std::shared_ptr<Chunk>& chunk, AbstractCommand& command);
void submitWorkspaceCommand(const std::shared_ptr<Workspace>& workspace, AbstractCommand& command);

// Runs the function on a worker thread behind a modal progress dialog,
// prints the finishing line and rethrows the run's failure.
void runWithProgressDialog(const std::function<void(const ProgressCallback&)>& function);

} // namespace omb
