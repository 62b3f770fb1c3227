#pragma once
// The application object: the application base plus the open project, the
// document notifications as Qt signals on the GUI thread, the job manager
// and the process-wide preferences.

#include <memory>
#include <mutex>
#include <string>

#include "apps/shell/application_base.h"
#include "apps/shell/signal_mapper.h"
#include "base/progress/progress_callback.h"

namespace omb {

class AssetBase;
class Chunk;
class ChunkObject;
class Frame;
class FrameObject;
class Group;
class JobManager;
class MeshModel;
class Workspace;

class Application : public ApplicationBase {
    Q_OBJECT
public:
    Application(int& argc, char** argv, bool gui);
    ~Application() override;

    static Application* instance();
    // The single job manager, made on first use; null without an application.
    static JobManager* jobManager();

    // Guards the workspace pointer only; never held while signals go out.
    static std::mutex& documentMutex();
    // Any thread. Empty when no project is installed.
    static std::shared_ptr<Workspace> workspace();
    // The workspace's active chunk, loaded first when needed; empty without one.
    static std::shared_ptr<Chunk> activeChunk();
    static std::shared_ptr<Frame> activeFrame();
    // Installs the workspace: workspaceLoaded when it replaces another one,
    // workspaceSaved when it is the installed one already.
    static void setWorkspace(const std::shared_ptr<Workspace>& workspace);
    // A new project of one empty chunk, not modified, stamped with the
    // program's vendor and name, installed.
    static void newWorkspace();
    // Run the project tasks on the workspace; throw null_document for null.
    static void loadProject(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress);
    static void saveProject(const std::shared_ptr<Workspace>& workspace, const std::string& path,
                            const ProgressCallback& progress);

    // Passes every event on.
    bool eventFilter(QObject* object, QEvent* event) override;

    // Accepts notifications that concern the installed workspace.
    class SignalMapper : public omb::SignalMapper {
    public:
        ~SignalMapper() override = default;
        bool accepts(const std::shared_ptr<Object>& object) override;
    };
    // The workspace a document object belongs to; empty when none is found.
    static std::shared_ptr<Workspace> workspaceOf(const std::shared_ptr<Object>& object);

signals:
    void assetModified(AssetBase* asset, int flags);
    void groupSelected(Group* group);
    void groupEnabled(Group* group);
    void groupModified(Group* group, int flags);
    void chunkSelected(Chunk* chunk);
    void chunkEnabled(Chunk* chunk);
    void chunkModified(Chunk* chunk, int flags);
    void frameModified(Frame* frame, int flags);
    void modelModified(MeshModel* model, int flags);
    void modelSelChanged(MeshModel* model);
    void modelFilterChanged(MeshModel* model);
    void workspaceLoaded(Workspace* doc);
    void workspaceSaved(Workspace* doc);
    void workspaceModified(Workspace* doc, int flags);

protected:
    void updateConsoleColors() override;

private:
    // Run on the emitting thread; post the matching Qt signal.
    void onChunkObjectSelected(ChunkObject* object);
    void onChunkObjectEnabled(ChunkObject* object);
    void onChunkObjectModified(ChunkObject* object, int flags);
    void onFrameObjectModified(FrameObject* object, int flags);
    // Posts the chunk signal for a chunk, the group signal for a group kind.
    void postChunkOrGroup(ChunkObject* object, void (Application::*chunkSignal)(Chunk*),
                          void (Application::*groupSignal)(Group*));

    JobManager* jobManager_ = nullptr;
    std::unique_ptr<SignalMapper> mapper_;
    std::shared_ptr<Workspace> workspace_;
    size_t connections_[4] = {};
};

// Registers the Qt resources compiled into the program (icons, style sheets).
void registerResources();

} // namespace omb
