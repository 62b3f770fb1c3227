#include "apps/shell/command_line.h"

#include <QStringList>

#include <iostream>

#include "apps/shell/application_base.h"

namespace omb {

bool CommandLineOptions::parse(const std::vector<std::string>& arguments, bool reportUnrecognised)
{
    projectPath.clear();
    openglEngine.clear();
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        auto takeValue = [&](std::string* target) {
            if (i + 1 >= arguments.size()) return false;
            ++i;
            if (target) *target = arguments[i];
            return true;
        };
        if (arg == "--disable-scaling") {
            disableScaling = true;
        } else if (arg == "--opengl") {
            if (!takeValue(&openglEngine)) return false;
        } else if (arg == "--auto-submit") {
            autoSubmit = true;
        } else if (arg == "--email") {
            if (!takeValue(&crashEmail)) return false;
        } else if (arg == "--comment") {
            if (!takeValue(&crashComment)) return false;
        } else if (arg == "--user-scope") {
        } else if (arg == "-dumpversion") {
            dumpVersion = true;
        } else if (arg == "-dumpbuild") {
            dumpBuild = true;
        } else if (arg == "--version") {
            printVersion = true;
        } else if (arg == "-h" || arg == "--help") {
            return false;
        } else if (i == 1 && (arg.empty() || arg[0] != '-')) {
            projectPath = arg;
        } else if (arg == "-platform") {
            if (!takeValue(nullptr)) return false;
        } else if (reportUnrecognised) {
            std::cout << "Unrecognized parameter: " << arg << std::endl;
            return false;
        }
    }
    return true;
}

bool CommandLineOptions::parse(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    return parse(arguments, false);
}

bool CommandLineOptions::parse(const QStringList& arguments)
{
    std::vector<std::string> converted;
    for (const QString& a : arguments) converted.push_back(a.toUtf8().toStdString());
    return parse(converted, true);
}

static std::string versionNumbers(const ApplicationVersion& v)
{
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

void printUsage()
{
    ApplicationVersion v = ApplicationBase::version();
    std::cout << ApplicationBase::organizationName().toStdString() << " "
              << ApplicationBase::displayName().toStdString() << " version " << versionNumbers(v) << " build "
              << v.build << " (" << ApplicationBase::bitnessText().toStdString() << ")" << std::endl;
    std::cout << "Usage: ombrasque [options] [project]" << std::endl;
    std::cout << "       --opengl {desktop,angle,software}     select OpenGL engine" << std::endl;
    std::cout << "       --auto-submit                         auto submit crash reports" << std::endl;
    std::cout << "       --email <email>                       contact email for crash reports" << std::endl;
    std::cout << "       --comment <comment>                   optional comment for crash reports" << std::endl;
}

bool printVersionAnswer(const CommandLineOptions& options)
{
    ApplicationVersion v = ApplicationBase::version();
    if (options.dumpVersion) {
        std::cout << versionNumbers(v) << std::endl;
    } else if (options.dumpBuild) {
        std::cout << v.build << std::endl;
    } else if (options.printVersion) {
        std::cout << ApplicationBase::organizationName().toStdString() << " "
                  << ApplicationBase::displayName().toStdString() << " Version: " << versionNumbers(v) << " build "
                  << v.build << " (" << ApplicationBase::bitnessText().toStdString() << ")" << std::endl;
        std::cout << "Copyright (C) 2024 " << ApplicationBase::organizationName().toStdString()
                  << ". All rights reserved." << std::endl;
    } else {
        return false;
    }
    return true;
}

} // namespace omb
