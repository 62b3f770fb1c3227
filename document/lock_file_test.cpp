#include "document/lock_file.h"

#include <gtest/gtest.h>

#include "document/testing/temp_folder.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace omb {
namespace {

namespace fs = std::filesystem;

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the check as an unprivileged user (file permissions do not bind the
// superuser): in a child process when the test runs as root.
template <class F>
void expectWithoutPrivileges(F check)
{
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct LockFolder {
    testing::TempFolder folder;
    std::string path = folder / "lock";
    ~LockFolder()
    {
        while (LockFile::unlock(path)) {
        }
    }
};

TEST(LockFile, EmptyPath)
{
    EXPECT_FALSE(LockFile::lock("", true));
    EXPECT_TRUE(LockFile::canLock(""));
    EXPECT_EQ(LockFile::readOwner(""), "");
    EXPECT_FALSE(LockFile::unlock(""));
}

TEST(LockFile, HoldsAreCountedAndTheLastUnlockDeletesTheFile)
{
    LockFolder lf;
    const std::string& path = lf.path;
    EXPECT_FALSE(LockFile::unlock(path));
    EXPECT_TRUE(LockFile::canLock(path));
    ASSERT_TRUE(LockFile::lock(path, false));
    EXPECT_EQ(fileText(path), LockFile::ownerText());
    EXPECT_EQ(LockFile::readOwner(path), LockFile::ownerText());
    EXPECT_TRUE(LockFile::canLock(path)); // held by this process
    EXPECT_TRUE(LockFile::lock(path, false));
    EXPECT_TRUE(LockFile::unlock(path));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(LockFile::unlock(path));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(LockFile::unlock(path));
}

TEST(LockFile, OwnerTextNamesComputerAndUser)
{
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string owner = LockFile::ownerText();
    EXPECT_EQ(owner.rfind(std::string(host) + "/", 0), 0u) << owner;
    EXPECT_GT(owner.size(), std::string(host).size() + 1);
    EXPECT_EQ(owner.find('\n'), std::string::npos);
}

TEST(LockFile, StaleFileNeedsOverwrite)
{
    LockFolder lf;
    const std::string& path = lf.path;
    {
        std::ofstream(path) << "old-host/old-user\nmore";
    }
    EXPECT_TRUE(LockFile::canLock(path));
    EXPECT_EQ(LockFile::readOwner(path), "old-host/old-user");
    EXPECT_FALSE(LockFile::lock(path, false));
    EXPECT_EQ(fileText(path), "old-host/old-user\nmore");
    ASSERT_TRUE(LockFile::lock(path, true));
    EXPECT_EQ(fileText(path), LockFile::ownerText());
}

TEST(LockFile, MissingFolderCannotBeLocked)
{
    LockFolder lf;
    const std::string path = lf.folder / "missing/lock";
    EXPECT_FALSE(LockFile::lock(path, true));
    EXPECT_EQ(LockFile::readOwner(path), "");
}

TEST(LockFile, ReadOnlyProjectIsNotReportedAsHeld)
{
    LockFolder lf;
    const std::string path = lf.path;
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(lf.folder.path(), readOnly);
    expectWithoutPrivileges([&] {
        return LockFile::state(path) == LockFile::State::readOnly && !LockFile::canLock(path) &&
               !LockFile::lock(path, true);
    });
    fs::permissions(lf.folder.path(), fs::perms::owner_all | readOnly);
    {
        std::ofstream(path) << "x/y";
    }
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    expectWithoutPrivileges([&] {
        return LockFile::state(path) == LockFile::State::readOnly && LockFile::readOwner(path) == "x/y";
    });
}

// A second process holds the lock; the pipes keep both sides in step.
TEST(LockFile, SecondProcessAndKilledHolder)
{
    LockFolder lf;
    const std::string& path = lf.path;
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        close(hold[1]);
        const char answer = LockFile::lock(path, false) ? '1' : '0';
        if (write(ready[1], &answer, 1) != 1) _exit(2);
        char c;
        while (read(hold[0], &c, 1) < 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(hold[0]);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1');

    const std::string owner = LockFile::readOwner(path);
    EXPECT_EQ(owner, LockFile::ownerText());
    EXPECT_FALSE(LockFile::canLock(path));
    EXPECT_EQ(LockFile::state(path), LockFile::State::held);
    EXPECT_FALSE(LockFile::lock(path, false));
    EXPECT_FALSE(LockFile::lock(path, true));
    // The failed attempts leave the holder's line in place.
    EXPECT_EQ(fileText(path), owner);

    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    close(ready[0]);
    close(hold[1]);

    // The file stays behind but the lock died with its holder.
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(LockFile::canLock(path));
    EXPECT_FALSE(LockFile::lock(path, false));
    EXPECT_TRUE(LockFile::lock(path, true));
    EXPECT_TRUE(LockFile::unlock(path));
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace omb
