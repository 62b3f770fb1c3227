#include "base/fs/temp_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/errors.h"
#include "base/fs/file_query.h"
#include "base/fs/path.h"
#include "base/io/io_test_support.h"

using namespace omb;
namespace stdfs = std::filesystem;

namespace {

// Points TMPDIR elsewhere for one test.
struct TmpDirScope {
    std::string previous;
    bool had;
    explicit TmpDirScope(const std::string& value) : had(std::getenv("TMPDIR") != nullptr)
    {
        if (had) previous = std::getenv("TMPDIR");
        ::setenv("TMPDIR", value.c_str(), 1);
    }
    ~TmpDirScope()
    {
        if (had)
            ::setenv("TMPDIR", previous.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
};
} // namespace

TEST(TempFiles, TempFolderAndNames)
{
    test::ScratchDir dir;
    {
        TmpDirScope scope(dir.path().string());
        EXPECT_EQ(tempFolder(), dir.path().string() + "/");
        const std::string a = tempFileName(tempFolder(), "pub");
        const std::string b = tempFileName(dir.path().string(), "pub");
        EXPECT_NE(a, b);
        for (const auto& name : {a, b}) {
            EXPECT_EQ(fileName(name).rfind("pub", 0), 0u) << name;
            EXPECT_EQ(parentDirectory(name), dir.path().string());
            EXPECT_TRUE(isFile(name));
            EXPECT_EQ(stdfs::file_size(name), 0u);
        }
        EXPECT_EQ(test::messageOf([&] { tempFileName(dir.file("none"), "x"); }),
                  "Can't get temp file name: No such file or directory (2): " + dir.file("none"));
    }
    {
        TmpDirScope scope(dir.file("missing"));
        EXPECT_EQ(test::messageOf([] { tempFolder(); }), "Can't access temp folder: No such file or directory (2): ");
    }
}

TEST(TempFiles, TempFolders)
{
    test::ScratchDir dir;
    for (const std::string prefix : {"", ".", ".."})
        EXPECT_EQ(test::messageOf([&] { createTempFolderIn(dir.path().string(), prefix); }),
                  "Can't create temporary folder with prefix '" + prefix + "'");

    const std::string scene = dir.file("p/scene.txt");
    stdfs::create_directories(dir.file("p"));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(createTempFolder("texture.tmp", scene), dir.file("p/texture.tmp"));
    EXPECT_EQ(createTempFolder("texture.tmp", scene), dir.file("p/texture.tmp.1"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    TmpDirScope scope(dir.path().string());
    ::testing::internal::CaptureStdout();
    const std::string pub = createTempFolder("pub", "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Directory for temporary files:\n" + pub + "\n");
    EXPECT_EQ(pub, dir.file("pub"));
    EXPECT_TRUE(isDirectory(pub));
    EXPECT_EQ(createTempFolderIn(tempFolder(), "pub"), dir.file("pub.1"));
}

TEST(TempFiles, TempFileList)
{
    test::ScratchDir dir;
    const std::string folder = dir.file("work");
    stdfs::create_directory(folder);
    {
        TempFileList list;
        list.addFolder(folder);
        list.addFile(folder + "/a");
        list.addFile("");
        test::writeBytes(folder + "/a", "a");
        EXPECT_EQ(list.files().size(), 1u);
    }
    EXPECT_FALSE(stdfs::exists(folder));

    stdfs::create_directory(folder);
    test::writeBytes(folder + "/a", "a");
    {
        TempFileList list;
        list.addFolder(folder);
        list.addFile(folder + "/a");
        list.clear();
    }
    EXPECT_TRUE(stdfs::exists(folder + "/a"));

    test::writeBytes(folder + "/unlisted", "u");
    stdfs::create_directory(folder + "/inner");
    TempFileList list;
    list.addFolder(folder);
    list.addFolder(folder + "/inner");
    list.addFile(folder + "/a");
    list.addFile(folder + "/never-made");
    EXPECT_FALSE(list.removeAll());
    EXPECT_TRUE(list.files().empty());
    EXPECT_TRUE(list.folders().empty());
    EXPECT_FALSE(stdfs::exists(folder + "/inner"));
    EXPECT_FALSE(stdfs::exists(folder + "/a"));
    EXPECT_TRUE(stdfs::exists(folder + "/unlisted"));
    EXPECT_TRUE(list.removeAll());
}
