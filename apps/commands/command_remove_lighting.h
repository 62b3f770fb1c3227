#pragma once
// The automatic remove-lighting command: shows the remove-lighting dialog,
// remembers the ambient-occlusion multiplier and runs the task on the chosen
// frames of a chunk as a job.

#include <cstdint>
#include <set>

#include "apps/commands/abstract_command.h"
#include "delighting/task_remove_lighting.h"

namespace omb {

class CommandRemoveLighting : public AbstractCommand {
public:
    using Params = TaskRemoveLighting::Params;

    CommandRemoveLighting() : task_(Params()) {}
    // The record and the frame set are copied; the task is made afresh.
    CommandRemoveLighting(const CommandRemoveLighting& other);
    CommandRemoveLighting& operator=(const CommandRemoveLighting&) = delete;

    int scope() const override { return 1; }
    void loadSettings() override;
    void saveSettings() override;
    QString title() const override;
    std::vector<ParameterItem*> parameterList() override;
    void applyParameterList() override;
    // Whether a default task can run on the chunk (some frame holds a textured model).
    bool isEnabled(const std::shared_ptr<Chunk>& chunk) override;
    AbstractTask* task() override { return &task_; }
    std::set<uint64_t> frameKeys() const override { return frameKeys_; }
    // Loads the settings, runs the dialog; on accept takes its frames and saves.
    bool showDialog(const std::shared_ptr<Chunk>& chunk) override;

    Params& params() { return static_cast<Params&>(task_.params()); }
    const Params& params() const { return task_.settings(); }
    void setFrameKeys(const std::set<uint64_t>& keys) { frameKeys_ = keys; }

private:
    TaskRemoveLighting task_;
    std::set<uint64_t> frameKeys_;
    ParameterItem general_, colorMode_, occlusionMap_, advanced_, blur_, noise_, multiplier_;
};

} // namespace omb
