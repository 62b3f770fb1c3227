#include "apps/shell/application.h"

#include <QApplication>
#include <QIcon>

#include "apps/jobs/job_manager.h"
#include "apps/shell/preferences.h"
#include "apps/shell/settings_store.h"

static void initResourceBundle() { Q_INIT_RESOURCE(ombrasque_resources); }

namespace omb {

void registerResources() { initResourceBundle(); }

Application::Application(int& argc, char** argv, bool gui) : ApplicationBase(argc, argv, gui)
{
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
}

Application::~Application()
{
    preferences().store(settings());
    delete jobManager_;
    jobManager_ = nullptr;
}

JobManager* Application::jobManager()
{
    Application* app = instance();
    if (!app) return nullptr;
    if (!app->jobManager_) app->jobManager_ = new JobManager;
    return app->jobManager_;
}

Application* Application::instance() { return qobject_cast<Application*>(ApplicationBase::instance()); }

void Application::updateConsoleColors() { ApplicationBase::updateConsoleColors(); }

} // namespace omb
