#pragma once
// The application's single top-level window: menus, toolbar, dock panes,
// status bar with the jobs' progress, and the deferred refresh of its state.

#include <QMainWindow>

#include "apps/widgets/abstract_actions.h"
#include "apps/widgets/pending_update.h"

class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QToolBar;

namespace omb {

class AssetBase;
class Chunk;
class ChunkActions;
class ConsolePane;
class Frame;
class Group;
class MeshModel;
class ModelActions;
class ModelListView;
class Workspace;

class MainMenu : public AbstractActions {
    Q_OBJECT
public:
    MainMenu() = default;
    void createActions();
    // The chunk and model action sets give the File menu its model entries.
    void createMenus(QMenuBar* bar, ChunkActions* chunkActions, ModelActions* modelActions);
    void populateToolbar(QToolBar* toolbar, ChunkActions* chunkActions);
    void retranslate() override;

    QMenu* fileMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QMenu* panesMenu = nullptr;
    QMenu* showHideMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* recentSeparator = nullptr;
    QAction* recentFileActions[5] = {};
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;

    void retranslate();
    void updateWindowTitle();
    void setStatusLabelVisible(bool visible);
    void scheduleUpdate() { pendingUpdate_.schedule(); }

    QToolBar* toolbar() const { return toolbar_; }
    ConsolePane* consolePane() const { return consolePane_; }
    QProgressBar* jobsProgress() const { return jobsProgress_; }
    MainMenu& menu() { return menu_; }
    ChunkActions* chunkActions() const { return chunkActions_; }
    ModelActions* modelActions() const { return modelActions_; }
    ModelListView* modelList() const { return modelList_; }
    // Imports the model file into the active chunk as a job; false when the
    // import failed or there is no chunk (the user has been told).
    bool openModelFile(const QString& path);

public slots:
    void onFullScreen();
    void updateStatus();
    void onCheckForUpdates() {}
    void onWorkspaceLoaded(Workspace* doc);
    void onWorkspaceSaved(Workspace* doc);
    void onWorkspaceModified(Workspace* doc, int flags);
    void onChunkModified(Chunk* chunk, int flags);
    void onFrameModified(Frame* frame, int flags);
    void onGroupModified(Group* group, int flags);
    void onModelModified(MeshModel* model, int flags);
    void onAssetModified(AssetBase* asset, int flags);

private slots:
    void onHelpAbout();
    void onUpdateUI();
    void onBackgroundProgressChanged();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restoreWindowState();
    void saveWindowState();

    QToolBar* toolbar_ = nullptr;
    QWidget* central_ = nullptr;
    ConsolePane* consolePane_ = nullptr;
    ModelListView* modelList_ = nullptr;
    ChunkActions* chunkActions_ = nullptr;
    ModelActions* modelActions_ = nullptr;
    MainMenu menu_;
    QLabel* statusLabel_ = nullptr;
    QProgressBar* jobsProgress_ = nullptr;
    QString projectPath_;
    bool modified_ = false;
    PendingUpdate pendingUpdate_;
};

// The process-wide main window; null outside its lifetime.
MainWindow* mainWindow();

// Every action reachable from the window's menu bar, depth first.
QList<QAction*> collectMenuActions(QMainWindow* window);

} // namespace omb
