#include <QApplication>
#include <QCoreApplication>

#include <iostream>
#include <memory>

#include "apps/mainwindow/main_window.h"
#include "apps/shell/application.h"
#include "apps/shell/command_line.h"
#include "apps/shell/console.h"
#include "apps/shell/crash_reporter.h"
#include "apps/shell/settings_store.h"
#include "apps/shell/theme.h"
#include "init/startup_tables.h"

namespace omb {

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
    else if (options.openglEngine == "angle") QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    else if (options.openglEngine == "software") QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL, true);

    Application application(argc, argv, true);
    options.parse(QCoreApplication::arguments());
    return options.run();
}

} // namespace omb
