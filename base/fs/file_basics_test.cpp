#include "base/fs/file_basics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "base/errors.h"
#include "base/io/io_test_support.h"

using namespace omb;
namespace stdfs = std::filesystem;

TEST(FileBasics, FileSize)
{
    test::ScratchDir dir;
    std::ofstream(dir.file("empty")).close();
    std::ofstream(dir.file("five")) << "12345";
    EXPECT_EQ(fileSize(dir.file("empty")), 0u);
    EXPECT_EQ(fileSize(dir.file("five")), 5u);
    stdfs::create_symlink(dir.file("five"), dir.file("link"));
    EXPECT_EQ(fileSize(dir.file("link")), 5u);
    try {
        fileSize(dir.file("missing"));
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can't get file size: No such file or directory (2): " + dir.file("missing"));
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

TEST(FileBasics, RemoveFile)
{
    test::ScratchDir dir;
    std::ofstream(dir.file("f")) << "x";
    stdfs::create_directory(dir.file("empty"));
    stdfs::create_directory(dir.file("full"));
    std::ofstream(dir.file("full/x")) << "x";
    stdfs::create_symlink(dir.file("full"), dir.file("link"));

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(removeFile(dir.file("f")));
    EXPECT_FALSE(removeFile(dir.file("f")));
    EXPECT_FALSE(removeFile(dir.file("nothing/below")));
    EXPECT_TRUE(removeFile(dir.file("empty")));
    EXPECT_TRUE(removeFile(dir.file("link")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(stdfs::exists(dir.file("full/x")));

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(removeFile(dir.file("full")));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Can't remove file: Directory not empty (39): " + dir.file("full") + "\n");
    EXPECT_TRUE(stdfs::exists(dir.file("full/x")));
}
