#include "apps/shell/command_line.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdio>
#include <sstream>
#include <string>

namespace omb {
namespace {

// Captures std::cout for one call.
template <class F>
std::string captureStdout(F&& f)
{
    std::ostringstream out;
    std::streambuf* old = std::cout.rdbuf(out.rdbuf());
    f();
    std::cout.rdbuf(old);
    return out.str();
}

struct ParseCase {
    std::vector<std::string> args;
    bool result;
    std::string project;
    std::string engine;
    std::string email;
    bool autoSubmit;
};

TEST(CommandLineOptions, ParsesTheTableOfArguments)
{
    const ParseCase cases[] = {
        {{"app"}, true, "", "", "", false},
        {{"app", "scene.obz", "--opengl", "angle"}, true, "scene.obz", "angle", "", false},
        {{"app", "--opengl"}, false, "", "", "", false},
        {{"app", "--email", "--auto-submit"}, true, "", "", "--auto-submit", false},
        {{"app", "--auto-submit", "-platform", "offscreen"}, true, "", "", "", true},
        {{"app", ""}, true, "", "", "", false},
        {{"app", "-h"}, false, "", "", "", false},
        {{"app", "--opengl", "Desktop"}, true, "", "Desktop", "", false},
    };
    for (const auto& c : cases) {
        CommandLineOptions o;
        EXPECT_EQ(o.parse(c.args, false), c.result) << c.args.size();
        EXPECT_EQ(o.projectPath, c.project);
        EXPECT_EQ(o.openglEngine, c.engine);
        EXPECT_EQ(o.crashEmail, c.email);
        EXPECT_EQ(o.autoSubmit, c.autoSubmit);
    }
}

TEST(CommandLineOptions, ReportsUnrecognisedArgumentsOnlyInTheSecondPass)
{
    CommandLineOptions o;
    std::vector<std::string> args{"app", "--opengl", "angle", "scene.obz"};
    std::string first = captureStdout([&] { EXPECT_TRUE(o.parse(args, false)); });
    EXPECT_EQ(first, "");
    EXPECT_EQ(o.projectPath, "");
    std::string second = captureStdout([&] { EXPECT_FALSE(o.parse(QStringList{"app", "--opengl", "angle", "scene.obz"})); });
    EXPECT_EQ(second, "Unrecognized parameter: scene.obz\n");
    EXPECT_EQ(o.openglEngine, "angle");
}

TEST(CommandLineOptions, FlagsKeepTheirValueAcrossPasses)
{
    CommandLineOptions o;
    EXPECT_TRUE(o.parse({"app", "--disable-scaling", "--comment", "hello"}, false));
    EXPECT_TRUE(o.parse({"app"}, true));
    EXPECT_TRUE(o.disableScaling);
    EXPECT_EQ(o.crashComment, "hello");
}

TEST(CommandLineOptions, VersionAnswersPreferTheVersionNumbers)
{
    CommandLineOptions o;
    o.dumpBuild = true;
    EXPECT_EQ(captureStdout([&] { EXPECT_TRUE(printVersionAnswer(o)); }), "22956\n");
    o.dumpVersion = true;
    EXPECT_EQ(captureStdout([&] { EXPECT_TRUE(printVersionAnswer(o)); }), "2.3.2\n");
    CommandLineOptions v;
    v.printVersion = true;
    std::string banner = captureStdout([&] { EXPECT_TRUE(printVersionAnswer(v)); });
    EXPECT_EQ(banner.substr(0, banner.find('\n')), "Kovrant Ombrasque Version: 2.3.2 build 22956 (64 bit)");
    EXPECT_FALSE(printVersionAnswer(CommandLineOptions{}));
}

TEST(CommandLineOptions, UsageTextHasSixLines)
{
    std::string usage = captureStdout([] { printUsage(); });
    EXPECT_EQ(usage,
              "Kovrant Ombrasque version 2.3.2 build 22956 (64 bit)\n"
              "Usage: ombrasque [options] [project]\n"
              "       --opengl {desktop,angle,software}     select OpenGL engine\n"
              "       --auto-submit                         auto submit crash reports\n"
              "       --email <email>                       contact email for crash reports\n"
              "       --comment <comment>                   optional comment for crash reports\n");
}

// The real program answers without a display.
TEST(Ombrasque, AnswersVersionOptionsWithoutADisplay)
{
    struct Case {
        const char* args;
        const char* output;
    } cases[] = {
        {"-dumpversion", "2.3.2\n"},
        {"-dumpbuild", "22956\n"},
        {"-dumpbuild -dumpversion", "2.3.2\n"},
        {"-dumpversion -h", "Kovrant Ombrasque version 2.3.2 build 22956 (64 bit)\n"},
        {"--opengl", "Kovrant Ombrasque version 2.3.2 build 22956 (64 bit)\n"},
    };
    for (const auto& c : cases) {
        std::string cmd = std::string("env -u DISPLAY QT_QPA_PLATFORM= ") + OMB_APP_BINARY_DIR "/ombrasque " + c.args;
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char buf[256];
        while (fgets(buf, sizeof buf, p)) out += buf;
        int status = pclose(p);
        EXPECT_EQ(status, 0) << c.args;
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), c.output) << c.args;
    }
}

} // namespace
} // namespace omb
