#pragma once
// The worker that runs one command as a job, on a chunk of a workspace or on
// the workspace itself.

#include <memory>

#include "apps/jobs/progress.h"

namespace omb {

class AbstractCommand;
class Chunk;
class Workspace;

class CommandProgressWorker : public ProgressWorker {
    Q_OBJECT
public:
    CommandProgressWorker() = default;
    ~CommandProgressWorker() override;

    // Throws null_chunk for an empty chunk; keeps the chunk's key and workspace.
    void setChunk(const std::shared_ptr<AbstractCommand>& command, const std::shared_ptr<Chunk>& chunk);
    // Throws null_document for an empty workspace.
    void setWorkspace(const std::shared_ptr<AbstractCommand>& command, const std::shared_ptr<Workspace>& workspace);

    const std::shared_ptr<AbstractCommand>& command() const { return command_; }
    const std::shared_ptr<Workspace>& workspace() const { return workspace_; }
    int chunkKey() const { return chunkKey_; }

    // Runs the command on the chunk of the kept key, or on the workspace
    // when that chunk is gone; null_document without a workspace.
    void work() override;

private:
    std::shared_ptr<AbstractCommand> command_;
    int chunkKey_ = -1;
    std::shared_ptr<Workspace> workspace_;
};

} // namespace omb
