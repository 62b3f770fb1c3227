#include "apps/mainwindow/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>

#include "apps/actions/chunk_actions.h"
#include "apps/actions/model_actions.h"
#include "apps/commands/command_model.h"
#include "apps/jobs/background_progress.h"
#include "apps/jobs/job_manager.h"
#include "apps/mainwindow/model_list_view.h"
#include "apps/panes/console_pane.h"
#include "apps/panes/main_actions.h"
#include "apps/shell/application.h"
#include "apps/shell/console.h"
#include "apps/shell/icons.h"
#include "apps/shell/settings_store.h"
#include "apps/shell/theme.h"
#include "apps/widgets/messages.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/group.h"
#include "document/mesh/mesh_model.h"
#include "document/workspace/workspace.h"

namespace omb {

namespace {

MainWindow* theWindow = nullptr;

QString mm(const char* text) { return QCoreApplication::translate("MainMenu", text); }

// Connects an action to a member of the window; an exception thrown by the
// member becomes a warning naming the action, and the window stays usable.
template <class T, class R>
void bindAction(QAction* action, T* target, R (T::*member)())
{
    if (!action || !target || !member) return;
    QObject::disconnect(action, nullptr, MainActions::instance(), nullptr);
    QObject::connect(action, &QAction::triggered, target,
                     [action, target, member](bool) { runGuardedAction(action, [&] { (target->*member)(); }); });
}

} // namespace

MainWindow* mainWindow() { return theWindow; }

QList<QAction*> collectMenuActions(QMainWindow* window)
{
    QList<QAction*> result;
    if (!window || !window->menuBar()) return result;
    std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
        for (QAction* a : actions) {
            result << a;
            if (a->menu()) walk(a->menu()->actions());
        }
    };
    walk(window->menuBar()->actions());
    return result;
}

void MainMenu::createActions()
{
    for (auto& a : recentFileActions) {
        a = new QAction(this);
        a->setVisible(false);
    }
}

void MainMenu::createMenus(QMenuBar* bar, ChunkActions* chunkActions, ModelActions* modelActions)
{
    MainActions* main = MainActions::instance();
    fileMenu = new QMenu(bar);
    fileMenu->addAction(main->action("file_new"));
    fileMenu->addAction(main->action("file_open"));
    fileMenu->addAction(main->action("file_save"));
    fileMenu->addAction(main->action("file_save_as"));
    fileMenu->addSeparator();
    fileMenu->addAction(chunkActions->action("chunk_import_model"));
    fileMenu->addAction(chunkActions->action("chunk_export_model"));
    // The product's main operation sits with the other model operations.
    fileMenu->addAction(modelActions->action("model_remove_lighting"));
    fileMenu->addSeparator();
    recentSeparator = fileMenu->addSeparator();
    for (QAction* a : recentFileActions) fileMenu->addAction(a);
    fileMenu->addSeparator();
    fileMenu->addAction(main->action("preferences"));
    fileMenu->addSeparator();
    fileMenu->addAction(main->action("exit"));

    panesMenu = new QMenu(bar);
    for (QAction* a : main->paneToggleActions) panesMenu->addAction(a);
    panesMenu->addSeparator();
    for (QAction* a : main->toolbarToggleActions) panesMenu->addAction(a);

    showHideMenu = new QMenu(bar);
    for (const char* key : {"model_show_trackball", "model_show_info", "model_show_all", "model_hide_all"})
        showHideMenu->addAction(main->action(key));

    viewMenu = new QMenu(bar);
    for (const char* key : {"zoom_in", "zoom_out", "reset_view", "capture_view"})
        viewMenu->addAction(main->action(key));
    viewMenu->addSeparator();
    viewMenu->addAction(main->action("full_screen"));
    viewMenu->addSeparator();
    viewMenu->addMenu(showHideMenu);
    viewMenu->addMenu(panesMenu);

    helpMenu = new QMenu(bar);
    helpMenu->addAction(main->action("help_contents"));
    helpMenu->addSeparator();
    if (ApplicationBase::updateCheckEnabled()) helpMenu->addAction(main->action("check_updates"));
    helpMenu->addAction(main->action("help_about"));

    bar->addMenu(fileMenu);
    bar->addMenu(viewMenu);
    bar->addMenu(helpMenu);
    recentSeparator->setVisible(false);

    if (auto* window = qobject_cast<QMainWindow*>(bar->parentWidget())) {
        for (QAction* a : collectMenuActions(window)) {
            if (a->shortcutContext() == Qt::WidgetShortcut || a->shortcutContext() == Qt::WidgetWithChildrenShortcut) {
                a->setShortcutContext(Qt::WindowShortcut);
                a->setShortcut(QKeySequence());
            }
        }
    }
}

void MainMenu::populateToolbar(QToolBar* toolbar, ChunkActions* chunkActions)
{
    toolbar->addAction(chunkActions->action("chunk_import_model"));
    toolbar->addAction(chunkActions->action("chunk_export_model"));
}

void MainMenu::retranslate()
{
    setMenuTitle(fileMenu, mm("&File"));
    setMenuTitle(viewMenu, mm("&View"));
    setMenuTitle(panesMenu, mm("Panes"));
    setMenuTitle(showHideMenu, mm("Show/Hide Items"));
    setMenuTitle(helpMenu, mm("&Help"));
}

MainWindow::MainWindow() : pendingUpdate_(this, &MainWindow::onUpdateUI)
{
    SettingsStore& settings = ApplicationBase::settings();
    theWindow = this;
    menu_.createActions();

    setDockNestingEnabled(true);
    setDocumentMode(true);
    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    jobsProgress_ = new QProgressBar;
    jobsProgress_->setRange(0, 100);
    jobsProgress_->setFixedWidth(200);
    jobsProgress_->setTextVisible(false);
    jobsProgress_->hide();
    statusLabel_ = new QLabel;
    statusLabel_->setFrameShape(QFrame::StyledPanel);
    statusLabel_->setFrameShadow(QFrame::Plain);
    auto* statusBox = new QWidget;
    auto* statusLayout = new QHBoxLayout(statusBox);
    statusLayout->addStretch(0);
    statusLayout->addWidget(statusLabel_);
    statusLayout->addWidget(jobsProgress_);
    statusLayout->setSpacing(8);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusBar()->addPermanentWidget(statusBox, 0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("Toolbar");
    addToolBar(toolbar_);
    MainActions* main = MainActions::instance();
    main->toolbarToggleActions.append(toolbar_->toggleViewAction());

    // Until the 3D view comes, the centre lists the active chunk's models.
    central_ = new QWidget(this);
    central_->setObjectName("ScanView");
    auto* centralLayout = new QHBoxLayout(central_);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    modelList_ = new ModelListView(central_);
    centralLayout->addWidget(modelList_);
    setCentralWidget(central_);
    chunkActions_ = new ChunkActions(this);
    modelActions_ = new ModelActions(this);

    consolePane_ = new ConsolePane(this);
    consolePane_->setObjectName("Console");
    addDockWidget(Qt::BottomDockWidgetArea, consolePane_);
    consolePane_->toggleViewAction()->setIcon(Icons::instance().icon("console"));
    main->paneToggleActions.append(consolePane_->toggleViewAction());

    main->setParentWidget(this, Qt::WindowShortcut);
    chunkActions_->setParentWidget(this, Qt::WindowShortcut);
    modelActions_->setParentWidget(this, Qt::WindowShortcut);
    menu_.setParentWidget(this, Qt::WindowShortcut);
    menu_.createMenus(menuBar(), chunkActions_, modelActions_);
    menu_.populateToolbar(toolbar_, chunkActions_);

    restoreWindowState();
    updateWindowTitle();
    retranslate();

    bindAction(main->action("help_about"), this, &MainWindow::onHelpAbout);
    bindAction(main->action("exit"), static_cast<QWidget*>(this), &QWidget::close);
    bindAction(main->action("check_updates"), this, &MainWindow::onCheckForUpdates);
    bindAction(main->action("full_screen"), this, &MainWindow::onFullScreen);

    if (JobManager* jobs = Application::jobManager()) {
        connect(jobs, &JobManager::progressChanged, this, &MainWindow::updateStatus);
        connect(jobs, &JobManager::jobChanged, this, &MainWindow::updateStatus);
        connect(jobs, &JobManager::jobsFinished, this, &MainWindow::scheduleUpdate);
    }
    if (Application* app = Application::instance()) {
        connect(app, &Application::workspaceLoaded, this, &MainWindow::onWorkspaceLoaded);
        connect(app, &Application::workspaceSaved, this, &MainWindow::onWorkspaceSaved);
        connect(app, &Application::workspaceModified, this, &MainWindow::onWorkspaceModified);
        connect(app, &Application::chunkModified, this, &MainWindow::onChunkModified);
        connect(app, &Application::frameModified, this, &MainWindow::onFrameModified);
        connect(app, &Application::groupModified, this, &MainWindow::onGroupModified);
        connect(app, &Application::modelModified, this, &MainWindow::onModelModified);
        connect(app, &Application::assetModified, this, &MainWindow::onAssetModified);
    }

    ConsoleStyle style = consoleStyle();
    loadConsoleFontSize(settings, style);
    setConsoleStyle(style);
    scheduleUpdate();
}

MainWindow::~MainWindow()
{
    theWindow = nullptr;
    MainActions* main = MainActions::instance();
    main->paneToggleActions.clear();
    main->toolbarToggleActions.clear();
}

void MainWindow::retranslate()
{
    MainActions::instance()->retranslate();
    chunkActions_->retranslate();
    modelActions_->retranslate();
    modelList_->retranslate();
    menu_.retranslate();
    if (toolbar_) {
        toolbar_->setWindowTitle(tr("Toolbar"));
        toolbar_->toggleViewAction()->setStatusTip(tr("Show or hide toolbar"));
    }
    statusBar()->showMessage(tr("Ready"));
    Theme* theme = ApplicationBase::theme();
    if (jobsProgress_ && theme && theme->name() == "classic")
        jobsProgress_->setMaximumHeight(jobsProgress_->sizeHint().height() / 2);
}

void MainWindow::updateWindowTitle()
{
    QString name = projectPath_.isEmpty() ? QString("Untitled") : QFileInfo(projectPath_).fileName();
    setWindowTitle(name + "[*] " + QChar(0x2014) + " " + ApplicationBase::fullName());
}

void MainWindow::setStatusLabelVisible(bool visible) { statusLabel_->setVisible(visible); }

void MainWindow::updateStatus()
{
    JobManager* jobs = Application::jobManager();
    double p = jobs ? jobs->progress() : 0;
    jobsProgress_->setValue(static_cast<int>(p));
    jobsProgress_->setVisible(p > 0 && jobs && jobs->hasBackgroundWork());
    jobsProgress_->setToolTip(tr("Current jobs progress: %1% (click to view)").arg(static_cast<int>(p)));
    statusBar()->repaint();
}

void MainWindow::onBackgroundProgressChanged()
{
    std::vector<BackgroundProgress::Entry> entries = BackgroundProgress::activeEntries();
    if (entries.empty()) {
        statusBar()->showMessage(tr("Ready"));
        return;
    }
    const BackgroundProgress::Entry& newest = entries.back();
    statusBar()->showMessage(QString("%1 %2%").arg(QCoreApplication::translate("Operations", newest.status.c_str()))
                                 .arg(static_cast<int>(newest.progress)));
}

void MainWindow::onUpdateUI()
{
    std::shared_ptr<Workspace> doc = Application::workspace();
    modified_ = doc && doc->isModified(true);
    setWindowModified(modified_);
    std::shared_ptr<Chunk> chunk = Application::activeChunk();
    std::shared_ptr<MeshModel> model;
    if (std::shared_ptr<Frame> frame = chunk ? chunk->activeFrame() : nullptr)
        model = std::dynamic_pointer_cast<MeshModel>(frame->activeAsset(MeshModel::kTypeIndex));
    chunkActions_->setTarget(chunk);
    modelActions_->setTarget({model, chunk});
    modelList_->refresh(chunk);
}

void MainWindow::onWorkspaceLoaded(Workspace*) { scheduleUpdate(); }
void MainWindow::onWorkspaceSaved(Workspace*) { scheduleUpdate(); }
void MainWindow::onWorkspaceModified(Workspace*, int) { scheduleUpdate(); }
void MainWindow::onChunkModified(Chunk*, int) { scheduleUpdate(); }
void MainWindow::onFrameModified(Frame*, int) { scheduleUpdate(); }
void MainWindow::onGroupModified(Group*, int) { scheduleUpdate(); }
void MainWindow::onModelModified(MeshModel*, int) { scheduleUpdate(); }
void MainWindow::onAssetModified(AssetBase*, int) { scheduleUpdate(); }

bool MainWindow::openModelFile(const QString& path)
{
    std::shared_ptr<Chunk> chunk = Application::activeChunk();
    if (!chunk) return false;
    CommandImportModel command;
    command.params().path = QDir::fromNativeSeparators(path).toUtf8().toStdString();
    return runGuarded([&] { return command.executeChunk(chunk); });
}

void MainWindow::onHelpAbout()
{
    QString text = QString("<b>%1</b><br>Version %2 (%3)<br><br>%4")
                       .arg(ApplicationBase::fullName(), ApplicationBase::versionText(),
                            ApplicationBase::bitnessText(), ApplicationBase::creditsText());
    showInformation(this, text, QMessageBox::Ok);
}

void MainWindow::onFullScreen()
{
    if (isFullScreen()) {
        showNormal();
        restoreWindowState();
        return;
    }
    saveWindowState();
    consolePane_->hide();
    showFullScreen();
    if (!isFullScreen()) showFullScreen();
}

void MainWindow::saveWindowState()
{
    SettingsStore& s = ApplicationBase::settings();
    s.setValue("geometry", saveGeometry());
    s.setValue("windowState", saveState(0));
}

void MainWindow::restoreWindowState()
{
    SettingsStore& s = ApplicationBase::settings();
    QByteArray geometry = s.value("geometry").toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
    } else {
        QRect available = QApplication::desktop()->availableGeometry(this);
        resize(2 * available.width() / 3, 2 * available.height() / 3);
        move((available.width() - width()) / 2, (available.height() - height()) / 2);
    }
    restoreState(s.value("windowState").toByteArray(), 0);
    QList<QAction*> actions = collectMenuActions(this);
    AbstractActions::applyStoredShortcuts(s, actions, actions);
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (JobManager* jobs = Application::jobManager()) {
        int n = jobs->jobCount();
        if (n > 0) {
            int answer = showQuestion(this, tr("There are %1 unfinished jobs. Do you want to cancel them?").arg(n),
                                      QMessageBox::Yes | QMessageBox::No);
            if (answer != QMessageBox::Yes) {
                event->ignore();
                return;
            }
            jobs->removeAllJobs();
        }
    }
    if (!isFullScreen()) saveWindowState();
    storeConsoleFontSize(ApplicationBase::settings(), consoleStyle());
    event->accept();
}

} // namespace omb
