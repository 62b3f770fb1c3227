#include <QApplication>
#include <QCoreApplication>

#include <cstdlib>
#include <iostream>
#include <memory>

#include "apps/commands/abstract_command.h"
#include "apps/mainwindow/main_window.h"
#include "apps/shell/application.h"
#include "apps/shell/command_line.h"
#include "apps/shell/console.h"
#include "apps/shell/crash_reporter.h"
#include "apps/shell/settings_store.h"
#include "apps/shell/theme.h"
#include "apps/widgets/messages.h"
#include "document/workspace/workspace.h"
#include "formats/model/model_format.h"
#include "init/startup_tables.h"

namespace omb {

namespace {

// A model file is imported into the new project's chunk; anything else is
// loaded as a project behind the progress dialog and installed on success.
void openStartupPath(MainWindow& window, const std::string& path)
{
    if (modelFormatFromPath(path) != ModelFormat::ModelFormatNone) {
        window.openModelFile(QString::fromStdString(path));
        return;
    }
    std::shared_ptr<Workspace> doc = Workspace::create();
    doc->setPath(path);
    bool loaded = runGuarded([&] {
        runWithProgressDialog([&](const ProgressCallback& progress) { Application::loadProject(doc, progress); });
        return true;
    });
    if (loaded) Application::setWorkspace(doc);
}

} // namespace

int CommandLineOptions::run()
{
    // There is no console window of our own to hide on this platform; the
    // setting is still read so that it keeps its meaning for the store.
    ApplicationBase::settings().value("main/hide_console", true).toBool();
    consoleFactories().push_back(std::make_shared<SimpleConsoleFactory>());
    auto window = std::make_unique<MainWindow>();
    ApplicationBase::printSystemReport();
    window->show();
    QCoreApplication::processEvents();
    Application::newWorkspace();
    if (!projectPath.empty()) openStartupPath(*window, projectPath);
    if (Theme* theme = ApplicationBase::theme()) theme->aboutToRun();
    int code = 0;
    if (window->isVisible()) code = QApplication::exec();
    window.reset();
    return code;
}

int applicationMain(int argc, char** argv)
{
    registerStartupTables();
    registerResources();
    ApplicationBase::setOrganizationName("Kovrant");
    ApplicationBase::setProductName("Ombrasque");
    ApplicationBase::setDisplayName("Ombrasque");
    ApplicationBase::setApplicationName("Ombrasque");
    ApplicationBase::setCreditsText(
        "This software uses the Qt toolkit under the terms of the GNU Lesser General Public License.<br>"
        "Unauthorized copying or distribution of this program is prohibited.");
    ApplicationBase::setHomePageUrl("https://www.kovrant.com/");
    ApplicationBase::setDownloadsPageUrl("https://www.kovrant.com/downloads/");
    ApplicationBase::setUpdateInfoUrl("https://www.kovrant.com/current/ombrasque.txt");
    ApplicationBase::setCrashReportUrl("https://www.kovrant.com/crash/submit.php");
    ApplicationBase::setVersion(ApplicationVersion{2, 3, 2, 22956});
    ApplicationBase::setProfessional(false);
    ApplicationBase::setDefaultThemeName("dark");

    CommandLineOptions options;
    if (!options.parse(argc, argv)) {
        printUsage();
        return 0;
    }
    if (printVersionAnswer(options)) return 0;
    if (!options.crashEmail.empty()) setCrashReportEmail(options.crashEmail);
    if (!options.crashComment.empty()) setCrashReportComments(options.crashComment);
    if (options.autoSubmit) setCrashReportAutoSubmit(true);
    if (options.disableScaling) ApplicationBase::setHighDpiScaling(false);
    if (options.openglEngine == "desktop") QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    else if (options.openglEngine == "angle") {
        // ANGLE exists on Windows only; this build draws with desktop OpenGL.
        std::cout << "ANGLE is not available on this platform: using desktop OpenGL" << std::endl;
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
    }
    else if (options.openglEngine == "software") {
        // Qt's software OpenGL switch serves Windows only; Mesa picks its
        // software rasteriser through the environment.
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    }

    Application application(argc, argv, true);
    options.parse(QCoreApplication::arguments());
    return options.run();
}

} // namespace omb
