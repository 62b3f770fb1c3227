#include "apps/shell/signal_mapper.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <thread>
#include <vector>

#include "apps/shell/application.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/group.h"
#include "document/mesh/mesh_model.h"
#include "document/workspace/workspace.h"

Q_DECLARE_METATYPE(omb::Chunk*)
Q_DECLARE_METATYPE(omb::MeshModel*)
Q_DECLARE_METATYPE(omb::Group*)
Q_DECLARE_METATYPE(omb::Workspace*)
Q_DECLARE_METATYPE(omb::AssetBase*)

namespace omb {
namespace {

void registerPointerTypes()
{
    qRegisterMetaType<Chunk*>();
    qRegisterMetaType<MeshModel*>();
    qRegisterMetaType<Group*>();
    qRegisterMetaType<Workspace*>();
    qRegisterMetaType<AssetBase*>();
}

struct Recorder {
    std::vector<std::pair<Workspace*, int>> calls;
    void onModified(Workspace* doc, int flags) { calls.emplace_back(doc, flags); }
};

// The application's workspace for one test; the previous one comes back after.
class InstalledWorkspace {
public:
    explicit InstalledWorkspace(const std::shared_ptr<Workspace>& doc) : previous_(Application::workspace())
    {
        Application::setWorkspace(doc);
    }
    ~InstalledWorkspace() { Application::setWorkspace(previous_); }

private:
    std::shared_ptr<Workspace> previous_;
};

TEST(SignalMapper, DeliversABurstFromAnotherThreadInOrderWithOneWakeUp)
{
    Signal<Workspace*, int> signal;
    Recorder recorder;
    std::shared_ptr<Workspace> doc = Workspace::create();
    {
        SignalMapper mapper;
        mapper.map(signal, &recorder, &Recorder::onModified);
        QSignalSpy ready(&mapper, &SignalMapper::messageReady);
        std::thread worker([&] {
            for (int i = 0; i < 10; ++i) signal(doc.get(), i);
        });
        worker.join();
        EXPECT_EQ(ready.count(), 1);
        EXPECT_TRUE(recorder.calls.empty());
        QCoreApplication::processEvents();
        ASSERT_EQ(recorder.calls.size(), 10u);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(recorder.calls[i], std::make_pair(doc.get(), i));

        // Posting on the GUI thread is delivered by the event loop, not at once.
        signal(doc.get(), 42);
        EXPECT_EQ(recorder.calls.size(), 10u);
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.calls.size(), 11u);

        // Destruction drops what is queued and takes the mapping off the signal.
        signal(doc.get(), 43);
        EXPECT_EQ(signal.size(), 1u);
    }
    EXPECT_EQ(signal.size(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.calls.size(), 11u);
}

TEST(ApplicationSignals, OnlyTheInstalledWorkspaceReachesTheUserInterface)
{
    registerPointerTypes();
    Application* app = Application::instance();
    ASSERT_NE(app, nullptr);
    std::shared_ptr<Workspace> doc = Workspace::create();
    std::shared_ptr<Chunk> chunk = doc->addChunk();
    QObject context;
    QSignalSpy modified(app, &Application::chunkModified);
    QSignalSpy loaded(app, &Application::workspaceLoaded);
    QSignalSpy saved(app, &Application::workspaceSaved);

    chunk->setLabel("not installed");
    QCoreApplication::processEvents();
    EXPECT_EQ(modified.count(), 0);
    {
        InstalledWorkspace installed(doc);
        EXPECT_EQ(loaded.count(), 1);
        Application::setWorkspace(doc);
        EXPECT_EQ(saved.count(), 1);
        EXPECT_EQ(loaded.count(), 1);

        std::vector<std::pair<Chunk*, int>> seen;
        QObject::connect(app, &Application::chunkModified, &context,
                         [&](Chunk* c, int flags) { seen.emplace_back(c, flags); });
        chunk->setLabel("installed");
        QCoreApplication::processEvents();
        ASSERT_EQ(modified.count(), 1);
        EXPECT_EQ(seen, (std::vector<std::pair<Chunk*, int>>{{chunk.get(), 1}}));

        // Accepted when posted, but the project changed before delivery.
        chunk->setLabel("replaced before delivery");
        Application::setWorkspace(Workspace::create());
        QCoreApplication::processEvents();
        EXPECT_EQ(modified.count(), 1);
    }
}

TEST(ApplicationSignals, MapsObjectKindsToTheirSignals)
{
    registerPointerTypes();
    Application* app = Application::instance();
    std::shared_ptr<Workspace> doc = Workspace::create();
    std::shared_ptr<Chunk> chunk = doc->addChunk();
    InstalledWorkspace installed(doc);
    QSignalSpy groupSelected(app, &Application::groupSelected);
    QSignalSpy chunkSelected(app, &Application::chunkSelected);
    QSignalSpy modelModified(app, &Application::modelModified);
    QObject context;
    std::vector<std::pair<MeshModel*, int>> models;
    QObject::connect(app, &Application::modelModified, &context,
                     [&](MeshModel* m, int flags) { models.emplace_back(m, flags); });

    QSignalSpy groupEnabled(app, &Application::groupEnabled);
    QSignalSpy chunkEnabled(app, &Application::chunkEnabled);
    std::shared_ptr<CameraGroup> group = chunk->addCameraGroup();
    group->setSelected(true);
    chunk->addCamera()->setSelected(true); // a camera base: nothing
    chunk->setSelected(true);
    group->setEnabled(false);
    chunk->setEnabled(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(groupSelected.count(), 1);
    EXPECT_EQ(chunkSelected.count(), 1);
    EXPECT_EQ(groupEnabled.count(), 1);
    EXPECT_EQ(chunkEnabled.count(), 1);

    auto model = std::make_shared<MeshModel>();
    std::shared_ptr<Frame> frame = chunk->activeFrame();
    ASSERT_TRUE(frame);
    frame->addAsset(MeshModel::kTypeIndex, model);
    QCoreApplication::processEvents();
    modelModified.clear();
    models.clear();
    model->setModified(true, 0x24);
    QCoreApplication::processEvents();
    EXPECT_EQ(modelModified.count(), 1);
    EXPECT_EQ(models, (std::vector<std::pair<MeshModel*, int>>{{model.get(), 0x24}}));
}

} // namespace
} // namespace omb
