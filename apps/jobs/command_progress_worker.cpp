#include "apps/jobs/command_progress_worker.h"

#include "apps/commands/abstract_command.h"
#include "document/chunk.h"
#include "document/null_object.h"
#include "document/workspace/workspace.h"

namespace omb {

CommandProgressWorker::~CommandProgressWorker() = default;

void CommandProgressWorker::setChunk(const std::shared_ptr<AbstractCommand>& command,
                                     const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk) throw null_chunk();
    command_ = command;
    chunkKey_ = chunk->key();
    workspace_ = chunk->workspace();
}

void CommandProgressWorker::setWorkspace(const std::shared_ptr<AbstractCommand>& command,
                                         const std::shared_ptr<Workspace>& workspace)
{
    if (!workspace) throw null_document();
    command_ = command;
    chunkKey_ = -1;
    workspace_ = workspace;
}

void CommandProgressWorker::work()
{
    if (!workspace_) throw null_document();
    std::shared_ptr<Chunk> chunk = chunkKey_ < 0 ? nullptr : workspace_->loadedChunk(chunkKey_);
    if (chunk) command_->run(chunk, progress());
    else command_->run(workspace_, progress());
    setSucceeded(true);
}

} // namespace omb
