#pragma once
// The program's command line: parsed twice, once before the Qt application
// object exists and once after it has taken its own options.

#include <string>
#include <vector>

class QStringList;

namespace omb {

struct CommandLineOptions {
    std::string projectPath;
    std::string openglEngine;
    std::string crashEmail;
    std::string crashComment;
    bool autoSubmit = false;
    bool disableScaling = false;
    bool dumpVersion = false;
    bool dumpBuild = false;
    bool printVersion = false;

    // arguments[0] is the program path. False when the usage text is due
    // ("-h", "--help", a missing option value) and, when reportUnrecognised is
    // set, after "Unrecognized parameter: <arg>" was written to standard output.
    bool parse(const std::vector<std::string>& arguments, bool reportUnrecognised);
    // First pass: unrecognised arguments are skipped silently.
    bool parse(int argc, char** argv);
    // Second pass, on the Qt application's arguments converted to UTF-8.
    bool parse(const QStringList& arguments);

    // The start-up sequence and event loop; its result is the exit code.
    int run();
};

// The six lines of the usage text, on standard output.
void printUsage();
// The answer of "-dumpversion", "-dumpbuild" or "--version" when one is set
// (in that order of precedence); false when none is.
bool printVersionAnswer(const CommandLineOptions& options);

// The whole program: the entry point's body.
int applicationMain(int argc, char** argv);

} // namespace omb
