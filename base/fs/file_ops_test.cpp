#include "base/fs/file_ops.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "base/errors.h"
#include "base/fs/file_query.h"
#include "base/io/io_test_support.h"
#include "base/progress/progress_callback.h"

using namespace omb;
namespace stdfs = std::filesystem;

TEST(FileOps, CreatingFolders)
{
    test::ScratchDir dir;
    EXPECT_TRUE(createDirectory(dir.file("d")));
    EXPECT_FALSE(createDirectory(dir.file("d")));
    test::writeBytes(dir.file("f"), "");
    EXPECT_EQ(test::messageOf([&] { createDirectory(dir.file("f")); }),
              "Can't create directory: File exists (17): " + dir.file("f"));
    EXPECT_EQ(test::messageOf([&] { createDirectory(dir.file("x/y")); }),
              "Can't create directory: No such file or directory (2): " + dir.file("x/y"));

    EXPECT_TRUE(createDirectories(dir.file("a/b\\c/")));
    EXPECT_TRUE(isDirectory(dir.file("a/b/c")));
    EXPECT_TRUE(createDirectories(dir.file("a/b")));
    EXPECT_EQ(test::messageOf([&] { createDirectories(dir.file("f/g")); }),
              "Can't make path: File exists (17): " + dir.file("f/g"));
    EXPECT_EQ(test::messageOf([&] { createDirectories(dir.file("f")); }), "Can't make path: File exists (17): " + dir.file("f"));
    EXPECT_EQ(test::messageOf([] { createDirectories(""); }), "Can't make path: No such file or directory (2): ");

    EXPECT_EQ(createUniqueDirectory(dir.file("work")), dir.file("work"));
    EXPECT_EQ(createUniqueDirectory(dir.file("work")), dir.file("work.1"));
    EXPECT_EQ(createUniqueDirectory(dir.file("work")), dir.file("work.2"));
    test::writeBytes(dir.file("job.1"), "");
    EXPECT_TRUE(createDirectory(dir.file("job")));
    EXPECT_EQ(test::messageOf([&] { createUniqueDirectory(dir.file("job")); }),
              "Can't create directory: File exists (17): " + dir.file("job.1"));

    EXPECT_TRUE(createNewFile(dir.file("new")));
    EXPECT_FALSE(createNewFile(dir.file("new")));
    EXPECT_EQ(test::messageOf([&] { createNewFile(dir.file("none/new")); }),
              "Can't create file: No such file or directory (2): " + dir.file("none/new"));
}

TEST(FileOps, DirectoryChain)
{
    test::ScratchDir dir;
    EXPECT_TRUE(createDirectoryChain(dir.file("a\\b")));
    EXPECT_TRUE(isDirectory(dir.file("a/b")));
    EXPECT_FALSE(createDirectoryChain(dir.file("a/b")));
    test::writeBytes(dir.file("f"), "");
    EXPECT_FALSE(createDirectoryChain(dir.file("f/x/y")));
    EXPECT_FALSE(createDirectoryChain(dir.file(std::string(300, 'n'))));
    EXPECT_FALSE(createDirectoryChain("//server"));
}

TEST(FileOps, CopyFile)
{
    test::ScratchDir dir;
    std::string data = test::mixedBytes(25u << 20, 3);
    test::writeBytes(dir.file("src"), data);
    test::ProgressRecorder rec;
    EXPECT_TRUE(copyFile(dir.file("src"), dir.file("dst"), rec));
    EXPECT_EQ(rec.values, (std::vector<double>{40, 80, 100}));
    EXPECT_EQ(test::readBytes(dir.file("dst")), data);

    test::writeBytes(dir.file("empty"), "");
    rec.values.clear();
    EXPECT_TRUE(copyFile(dir.file("empty"), dir.file("dst"), rec));
    EXPECT_TRUE(rec.values.empty());
    EXPECT_EQ(test::readBytes(dir.file("dst")), "");

    EXPECT_EQ(test::messageOf([&] { copyFile(dir.file("missing"), dir.file("d2"), rec); }),
              "Can't open file: No such file or directory (2): " + dir.file("missing"));
    EXPECT_EQ(test::messageOf([&] { copyFile(dir.file("src"), dir.file("none/d2"), rec); }),
              "Can't create file: No such file or directory (2): " + dir.file("none/d2"));
    EXPECT_FALSE(stdfs::exists(dir.file("d2")));
    EXPECT_FALSE(stdfs::exists(dir.file("none")));

    // A copy onto the file itself (or a link to it) leaves the bytes in place.
    stdfs::create_symlink(dir.file("src"), dir.file("alias"));
    EXPECT_TRUE(copyFile(dir.file("src"), dir.file("alias"), rec));
    EXPECT_TRUE(copyFile(dir.file("src"), dir.file("src"), rec));
    EXPECT_EQ(stdfs::file_size(dir.file("src")), data.size());

    if (stdfs::exists("/dev/full")) {
        EXPECT_EQ(test::messageOf([&] { copyFile(dir.file("src"), "/dev/full", rec); }),
                  "Can't write file: No space left on device (28): /dev/full");
    }
}

TEST(FileOps, RenameReplaceTouch)
{
    test::ScratchDir dir;
    test::writeBytes(dir.file("a"), "A");
    test::writeBytes(dir.file("b"), "B");
    renameFile(dir.file("a"), dir.file("b"));
    EXPECT_EQ(test::readBytes(dir.file("b")), "A");
    EXPECT_FALSE(stdfs::exists(dir.file("a")));
    stdfs::create_directory(dir.file("d"));
    renameFile(dir.file("d"), dir.file("e"));
    EXPECT_TRUE(isDirectory(dir.file("e")));
    EXPECT_EQ(test::messageOf([&] { renameFile(dir.file("a"), dir.file("c")); }),
              "Can't rename file or directory: No such file or directory (2): " + dir.file("c"));

    test::writeBytes(dir.file("new"), "new");
    replaceFile(dir.file("b"), dir.file("new"));
    EXPECT_EQ(test::readBytes(dir.file("b")), "new");
    test::writeBytes(dir.file("new"), "fresh");
    replaceFile(dir.file("target"), dir.file("new"));
    EXPECT_EQ(test::readBytes(dir.file("target")), "fresh");
    EXPECT_EQ(test::messageOf([&] { replaceFile(dir.file("t2"), dir.file("new")); }),
              "Can't replace file or directory: No such file or directory (2): " + dir.file("t2"));

    const struct timespec old[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("b").c_str(), old, 0), 0);
    touchFile(dir.file("b"));
    FileInfo info;
    ASSERT_TRUE(getFileInfo(dir.file("b"), info));
    EXPECT_GT(info.modified, 1000);
    ::testing::internal::CaptureStderr();
    touchFile(dir.file("nothing"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Can't touch file: No such file or directory (2): " + dir.file("nothing") + "\n");
    EXPECT_FALSE(stdfs::exists(dir.file("nothing")));
}

TEST(FileOps, RemovingFolders)
{
    test::ScratchDir dir;
    stdfs::create_directories(dir.file("tree/sub/deep"));
    test::writeBytes(dir.file("tree/sub/x"), "x");
    stdfs::create_directories(dir.file("keep/inner"));
    test::writeBytes(dir.file("keep/inner/precious"), "p");
    stdfs::create_symlink(dir.file("keep"), dir.file("tree/link-to-keep"));
    stdfs::create_symlink(dir.file("keep"), dir.file("link"));
    test::writeBytes(dir.file("file"), "f");

    EXPECT_FALSE(removeDirectory(dir.file("file")));
    EXPECT_FALSE(removeDirectory(dir.file("link")));
    EXPECT_FALSE(removeDirectory(dir.file("missing")));
    EXPECT_TRUE(stdfs::exists(dir.file("file")));
    EXPECT_TRUE(stdfs::is_symlink(dir.file("link")));

    EXPECT_TRUE(removeDirectory(dir.file("tree")));
    EXPECT_FALSE(stdfs::exists(dir.file("tree")));
    EXPECT_EQ(test::readBytes(dir.file("keep/inner/precious")), "p");

    EXPECT_FALSE(removeEmptyDirectory(dir.file("keep")));
    EXPECT_FALSE(removeEmptyDirectory(dir.file("file")));
    EXPECT_FALSE(removeEmptyDirectory(dir.file("link")));
    stdfs::create_directory(dir.file("empty"));
    EXPECT_TRUE(removeEmptyDirectory(dir.file("empty")));
    EXPECT_FALSE(removeEmptyDirectory(dir.file("empty")));
}

TEST(FileOps, GuardedRemoval)
{
    test::ScratchDir dir;
    const std::string b = dir.file("a/b");
    stdfs::create_directories(b + "/tmp");
    stdfs::create_directories(dir.file("p/texture.tmp"));

    EXPECT_FALSE(removeFolderInside("", b));
    EXPECT_EQ(test::messageOf([&] { removeFolderInside(b + "/tmp", ""); }), "Can't remove folder: empty parent folder path");
    EXPECT_EQ(test::messageOf([&] { removeFolderInside(b + "/tmp", dir.file("a")); }),
              "Can't remove folder: parent folder mismatch");
    EXPECT_EQ(test::messageOf([&] { removeFolderInside(b + "/tmp/../../../p", b); }),
              "Can't remove folder: parent folder mismatch");
    EXPECT_TRUE(removeFolderInside(b + "/tmp", b));
    EXPECT_FALSE(stdfs::exists(b + "/tmp"));

    EXPECT_EQ(test::messageOf([&] { removeFolderNextTo(dir.file("p/texture.tmp"), dir.file("q/scene.txt")); }),
              "Can't remove folder: parent folder mismatch");
    EXPECT_EQ(test::messageOf([&] { removeFolderNextTo(dir.file("p/texture.tmp"), "scene.txt"); }),
              "Can't remove folder: empty parent folder path");
    removeFolderNextTo(dir.file("p/texture.tmp"), dir.file("p/scene.txt"));
    EXPECT_FALSE(stdfs::exists(dir.file("p/texture.tmp")));

    stdfs::create_directories(dir.file("p/work"));
    ::testing::internal::CaptureStderr();
    { FolderRemover remover(dir.file("p/work"), dir.file("a")); }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error: Can't remove folder: parent folder mismatch\n");
    EXPECT_TRUE(stdfs::exists(dir.file("p/work")));
    { FolderRemover remover(dir.file("p/work"), dir.file("p")); }
    EXPECT_FALSE(stdfs::exists(dir.file("p/work")));
    stdfs::create_directories(dir.file("p/work"));
    { FolderRemover remover(dir.file("p/work"), ""); }
    EXPECT_FALSE(stdfs::exists(dir.file("p/work")));
    { FolderRemover remover("", dir.file("p")); }
}
