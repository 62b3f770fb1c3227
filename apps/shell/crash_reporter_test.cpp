#include "apps/shell/crash_reporter.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace omb {
namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test application has installed crash reporting; each test starts from
// empty contexts, ring and annotations.
class CrashReporterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(installCrashReporter());
        detail::resetCrashStateForTesting();
    }
};

TEST_F(CrashReporterTest, ContextsNestAndPop)
{
    EXPECT_EQ(crashContextPush("glClear(GL_DEPTH_BUFFER_BIT) at line 688"), 0u);
    size_t second = crashContextPush("second");
    EXPECT_EQ(second, std::string("glClear(GL_DEPTH_BUFFER_BIT) at line 688").size());
    std::string text = crashReportText();
    EXPECT_NE(text.find("=glClear(GL_DEPTH_BUFFER_BIT) at line 688\\nsecond\n"), std::string::npos) << text;
    crashContextPop(1000);
    EXPECT_NE(crashReportText().find("\\nsecond\n"), std::string::npos);
    crashContextPop(second);
    crashContextPop(0);
    EXPECT_EQ(crashReportText().find("Backtrace_"), std::string::npos);
    {
        CrashContextGuard guard(std::string("scoped"));
        EXPECT_NE(crashReportText().find("=scoped\n"), std::string::npos);
    }
    EXPECT_EQ(crashReportText().find("scoped"), std::string::npos);
}

TEST_F(CrashReporterTest, ContextsAreKeptPerThread)
{
    crashContextPush("main");
    std::thread t([] { crashContextPush("worker"); });
    t.join();
    std::string text = crashReportText();
    EXPECT_NE(text.find("=main\n"), std::string::npos);
    EXPECT_NE(text.find("=worker\n"), std::string::npos);
}

TEST_F(CrashReporterTest, NothingIsRecordedWhileReportingIsOff)
{
    detail::setCrashReportingEnabledForTesting(false);
    EXPECT_EQ(crashContextPush("x"), 0u);
    crashLogAppend("text");
    detail::setCrashReportingEnabledForTesting(true);
    EXPECT_EQ(crashReportText(), "");
}

TEST_F(CrashReporterTest, LogRingEscapesAndKeepsTheLastBytes)
{
    crashLogAppend("a\tb\n");
    EXPECT_EQ(crashReportText(), "XLog=a\\tb\\n\n");
    detail::resetCrashStateForTesting();
    std::string big;
    for (int i = 0; i < 20000; ++i) big += static_cast<char>('a' + i % 26);
    crashLogAppend(big.substr(0, 7000));
    crashLogAppend(big.substr(7000));
    EXPECT_EQ(crashReportText(), "XLog=" + big.substr(20000 - 16384) + "\n");
    EXPECT_EQ(detail::unescapeCrashLog(detail::escapeCrashLog("x\\y\n\tz")), "x\\y\n\tz");
}

TEST_F(CrashReporterTest, FlushedStandardOutputReachesTheLog)
{
    // The application captures standard output; each flush lands in the log ring.
    std::cout << "captured\tline\n" << std::flush;
    EXPECT_NE(crashReportText().find("XLog=captured\\tline\\n"), std::string::npos) << crashReportText();
}

TEST_F(CrashReporterTest, AnnotationsAreSortedReplacedAndBounded)
{
    setCrashAnnotation("ProductName", "Ombrasque");
    setCrashAnnotation("OpenGLVendor", "Mesa");
    setCrashAnnotation("CPU", "old");
    setCrashAnnotation("CPU", "new");
    EXPECT_EQ(crashReportText(), "CPU=new\nOpenGLVendor=Mesa\nProductName=Ombrasque\n");
    setCrashAnnotation("Huge", std::string(10000, 'x'));
    EXPECT_EQ(crashReportText(), "CPU=new\nOpenGLVendor=Mesa\nProductName=Ombrasque\n");
}

TEST(CrashMemoryText, FollowsTheStrictThresholds)
{
    const double GiB = 1024.0 * 1024 * 1024;
    EXPECT_EQ(memorySizeText(16 * GiB), "16.0 GB");
    EXPECT_EQ(memorySizeText(10 * GiB), "10.00 GB");
    EXPECT_EQ(memorySizeText(8 * GiB), "8.00 GB");
    EXPECT_EQ(memorySizeText(GiB), "1024 MB");
    EXPECT_EQ(memorySizeText(512 * 1024.0 * 1024), "512 MB");
    EXPECT_EQ(memorySizeText(1024.0 * 1024), "");
}

// A crashing child writes "<id>.dmp" and "<id>.extra" into the private
// report folder and starts the reporter program, which records the report.
void crashChildAndCheck(int signal)
{
    std::string folder = crashReportFolder();
    ASSERT_FALSE(folder.empty());
    QDir clean(QString::fromStdString(folder));
    for (const QString& f : clean.entryList(QDir::Files)) clean.remove(f);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        setCrashAnnotation("ProductName", "Ombrasque");
        crashContextPush("Removing lighting");
        crashLogAppend("Preprocessing textures...\n");
        raise(signal);
        _exit(3);
    }
    close(pipeFds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The reporter holds the pipe's write end until it ends.
    char c;
    while (read(pipeFds[0], &c, 1) > 0) {
    }
    close(pipeFds[0]);

    QDir dir(QString::fromStdString(folder));
    QStringList dumps = dir.entryList({"*.dmp"}, QDir::Files);
    ASSERT_EQ(dumps.size(), 1);
    QString id = dumps.first().chopped(4);
    std::string dump = readFile(folder + "/" + id.toStdString() + ".dmp");
    EXPECT_NE(dump.find("Signal: " + std::to_string(signal)), std::string::npos);
    EXPECT_NE(dump.find("Backtrace:\n"), std::string::npos);
    EXPECT_NE(dump.find("Maps:\n"), std::string::npos);
#if defined(__x86_64__)
    EXPECT_NE(dump.find("rip=0x"), std::string::npos);
#endif
    std::string extra = readFile(folder + "/" + id.toStdString() + ".extra");
    EXPECT_NE(extra.find("ProductName=Ombrasque\n"), std::string::npos);
    EXPECT_NE(extra.find("=Removing lighting\n"), std::string::npos);
    EXPECT_NE(extra.find("XLog=Preprocessing textures...\\n\n"), std::string::npos);
    std::string reports = readFile(folder + "/reports.txt");
    EXPECT_NE(reports.find(" " + folder + "/" + id.toStdString() + ".dmp\n"), std::string::npos) << reports;
    EXPECT_EQ(QFile::permissions(QString::fromStdString(folder)) &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);
}

TEST_F(CrashReporterTest, SegmentationFaultWritesTheReport) { crashChildAndCheck(SIGSEGV); }
TEST_F(CrashReporterTest, AbortWritesTheReport) { crashChildAndCheck(SIGABRT); }

} // namespace
} // namespace omb
