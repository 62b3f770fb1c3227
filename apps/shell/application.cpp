#include "apps/shell/application.h"

#include <QApplication>
#include <QIcon>

#include "apps/commands/command_registry.h"
#include "apps/jobs/job_manager.h"
#include "apps/shell/preferences.h"
#include "apps/shell/settings_store.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/group.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "document/null_object.h"
#include "document/workspace/workspace.h"
#include "tasks/project/task_load_project.h"
#include "tasks/project/task_save_project.h"

static void initResourceBundle() { Q_INIT_RESOURCE(ombrasque_resources); }

namespace omb {

void registerResources() { initResourceBundle(); }

namespace {

bool isGroupKind(int type) { return type == 5 || type == 8 || type == 13 || type == 16 || type == 18; }

std::shared_ptr<Workspace> workspaceOfChunk(const std::shared_ptr<Chunk>& chunk)
{
    return chunk ? chunk->workspace() : nullptr;
}

} // namespace

Application::Application(int& argc, char** argv, bool gui) : ApplicationBase(argc, argv, gui)
{
    mapper_ = std::make_unique<SignalMapper>();
    mapper_->map(MeshModel::selectionChanged(), this, &Application::modelSelChanged);
    mapper_->map(MeshModel::filterChanged(), this, &Application::modelFilterChanged);
    mapper_->map(Workspace::loadedSignal(), this, &Application::workspaceLoaded);
    mapper_->map(Workspace::savedSignal(), this, &Application::workspaceSaved);
    mapper_->map(Workspace::modifiedSignal(), this, &Application::workspaceModified);
    connections_[0] = chunkObjectSelected().connect(this, &Application::onChunkObjectSelected);
    connections_[1] = chunkObjectEnabled().connect(this, &Application::onChunkObjectEnabled);
    connections_[2] = chunkObjectModified().connect(this, &Application::onChunkObjectModified);
    connections_[3] = frameObjectModified().connect(this, &Application::onFrameObjectModified);
    registerCommandTypes();
    if (gui) {
        QIcon icon;
        for (const char* file : {":/images/app_icon16.png", ":/images/app_icon32.png", ":/images/app_icon48.png",
                                 ":/images/app_icon64.png", ":/images/app_icon128.png"})
            icon.addFile(file, QSize(), QIcon::Normal, QIcon::Off);
        QApplication::setWindowIcon(icon);
    }
    Preferences cleared = preferences();
    cleared.language.clear();
    cleared.apply();
    Preferences loaded;
    loaded.load(settings());
    loaded.apply();
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    if (gui) updateConsoleColors();
}

Application::~Application()
{
    preferences().store(settings());
    delete jobManager_;
    jobManager_ = nullptr;
    chunkObjectSelected().disconnect(connections_[0]);
    chunkObjectEnabled().disconnect(connections_[1]);
    chunkObjectModified().disconnect(connections_[2]);
    frameObjectModified().disconnect(connections_[3]);
    std::shared_ptr<Workspace> released;
    {
        std::lock_guard<std::mutex> lock(documentMutex());
        released.swap(workspace_);
    }
    released.reset();
    mapper_.reset();
}

JobManager* Application::jobManager()
{
    Application* app = instance();
    if (!app) return nullptr;
    if (!app->jobManager_) app->jobManager_ = new JobManager;
    return app->jobManager_;
}

Application* Application::instance() { return qobject_cast<Application*>(ApplicationBase::instance()); }

std::mutex& Application::documentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Workspace> Application::workspace()
{
    Application* app = instance();
    if (!app) return nullptr;
    std::lock_guard<std::mutex> lock(documentMutex());
    return app->workspace_;
}

std::shared_ptr<Chunk> Application::activeChunk()
{
    std::shared_ptr<Workspace> doc = workspace();
    return doc ? doc->loadedActiveChunk() : nullptr;
}

std::shared_ptr<Frame> Application::activeFrame()
{
    std::shared_ptr<Chunk> chunk = activeChunk();
    return chunk ? chunk->activeFrame() : nullptr;
}

void Application::setWorkspace(const std::shared_ptr<Workspace>& workspace)
{
    Application* app = instance();
    if (!app) return;
    std::shared_ptr<Workspace> previous;
    bool replaced = false;
    {
        std::lock_guard<std::mutex> lock(documentMutex());
        if (app->workspace_ != workspace) {
            previous = app->workspace_;
            app->workspace_ = workspace;
            replaced = true;
        }
    }
    previous.reset();
    if (replaced) emit app->workspaceLoaded(workspace.get());
    else emit app->workspaceSaved(workspace.get());
}

void Application::newWorkspace()
{
    std::shared_ptr<Workspace> doc = Workspace::create();
    doc->addChunk();
    MetaData meta = doc->meta();
    meta.set("Info/OriginalSoftwareVendor", organizationName().toStdString());
    meta.set("Info/OriginalSoftwareName", fullName().toStdString());
    doc->assignMeta(meta);
    doc->setModified(false, true);
    setWorkspace(doc);
}

void Application::loadProject(const std::shared_ptr<Workspace>& workspace, const ProgressCallback& progress)
{
    if (!workspace) throw null_document();
    TaskLoadProjectParams params;
    params.path = workspace->path();
    params.load_reference = isProfessional();
    params.load_xmp_calibration = settings().value("main/load_xmp_calibration", true).toBool();
    if (isProfessional()) {
        params.load_xmp_orientation = settings().value("main/load_xmp_orientation", false).toBool();
        params.load_xmp_accuracy = settings().value("main/load_xmp_accuracy", false).toBool();
        params.load_xmp_shutter = settings().value("main/load_xmp_shutter", false).toBool();
        params.load_xmp_antenna = settings().value("main/load_xmp_antenna", false).toBool();
    }
    TaskLoadProject task(params);
    task.runDocument(workspace, progress);
    if (!workspace->signalsBlocked()) Workspace::loadedSignal()(workspace.get());
}

void Application::saveProject(const std::shared_ptr<Workspace>& workspace, const std::string& path,
                              const ProgressCallback& progress)
{
    if (!workspace) throw null_document();
    TaskSaveProjectParams params;
    params.path = path.empty() ? workspace->path() : path;
    TaskSaveProject task(params);
    task.runDocument(workspace, progress);
    if (!workspace->signalsBlocked()) Workspace::savedSignal()(workspace.get());
}

bool Application::eventFilter(QObject*, QEvent*) { return false; }

void Application::updateConsoleColors() { ApplicationBase::updateConsoleColors(); }

std::shared_ptr<Workspace> Application::workspaceOf(const std::shared_ptr<Object>& object)
{
    if (!object) return nullptr;
    const int type = object->typeIndex();
    switch (type) {
    case 2: return std::static_pointer_cast<Workspace>(object);
    case 3: return workspaceOfChunk(std::static_pointer_cast<Chunk>(object));
    case 4: case 5: case 7: case 8: case 9: case 10: case 12: case 13: case 15: case 16: case 20: case 34:
        if (auto* o = dynamic_cast<ChunkObject*>(object.get())) return workspaceOfChunk(o->chunk());
        return nullptr;
    case 6: case 11: case 14: case 19: case 21: case 22: case 23: case 25: case 26: case 27: case 29: case 30:
    case 31: case 33: case 37:
        if (auto* o = dynamic_cast<FrameObject*>(object.get())) return workspaceOfChunk(o->chunk());
        return nullptr;
    case 24:
        if (auto* t = dynamic_cast<Texture*>(object.get())) {
            std::shared_ptr<MeshModel> model = t->owner();
            return model ? workspaceOfChunk(model->chunk()) : nullptr;
        }
        return nullptr;
    default: return nullptr; // shapes and contours have no owner chain in this program yet
    }
}

bool Application::SignalMapper::accepts(const std::shared_ptr<Object>& object)
{
    std::shared_ptr<Workspace> installed = Application::workspace();
    if (!object) return !installed;
    return workspaceOf(object) == installed;
}

void Application::postChunkOrGroup(ChunkObject* object, void (Application::*chunkSignal)(Chunk*),
                                   void (Application::*groupSignal)(Group*))
{
    if (!object) return;
    std::shared_ptr<Object> ref = object->shared_from_this();
    const int type = object->typeIndex();
    if (type == 3) {
        auto* chunk = static_cast<Chunk*>(object);
        mapper_->post({[this, chunk, chunkSignal] { (this->*chunkSignal)(chunk); }, ref});
    } else if (isGroupKind(type)) {
        if (auto* group = dynamic_cast<Group*>(object))
            mapper_->post({[this, group, groupSignal] { (this->*groupSignal)(group); }, ref});
    }
}

void Application::onChunkObjectSelected(ChunkObject* object)
{
    postChunkOrGroup(object, &Application::chunkSelected, &Application::groupSelected);
}

void Application::onChunkObjectEnabled(ChunkObject* object)
{
    postChunkOrGroup(object, &Application::chunkEnabled, &Application::groupEnabled);
}

void Application::onChunkObjectModified(ChunkObject* object, int flags)
{
    if (!object) return;
    std::shared_ptr<Object> ref = object->shared_from_this();
    const int type = object->typeIndex();
    if (type == 3) {
        auto* chunk = static_cast<Chunk*>(object);
        mapper_->post({[this, chunk, flags] { emit chunkModified(chunk, flags); }, ref});
    } else if (type == 4) {
        auto* frame = static_cast<Frame*>(object);
        mapper_->post({[this, frame, flags] { emit frameModified(frame, flags); }, ref});
    } else if (isGroupKind(type)) {
        if (auto* group = dynamic_cast<Group*>(object))
            mapper_->post({[this, group, flags] { emit groupModified(group, flags); }, ref});
    } else if (type == 34) {
        if (auto* asset = dynamic_cast<AssetBase*>(object))
            mapper_->post({[this, asset, flags] { emit assetModified(asset, flags); }, ref});
    }
}

void Application::onFrameObjectModified(FrameObject* object, int flags)
{
    if (!object) return;
    std::shared_ptr<Object> ref = object->shared_from_this();
    const int type = object->typeIndex();
    if (type == 6 || type == 11 || type == 14) {
        if (std::shared_ptr<ChunkObject> counterpart = object->chunkObject())
            onChunkObjectModified(counterpart.get(), flags);
    } else if (type == MeshModel::kTypeIndex) {
        auto* model = static_cast<MeshModel*>(object);
        mapper_->post({[this, model, flags] { emit modelModified(model, flags); }, ref});
    }
}

} // namespace omb
