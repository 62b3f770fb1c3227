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

class ConsolePane;

class MainMenu : public AbstractActions {
    Q_OBJECT
public:
    MainMenu() = default;
    void createActions();
    void createMenus(QMenuBar* bar);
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

public slots:
    void onFullScreen();
    void updateStatus();
    void onCheckForUpdates() {}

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
