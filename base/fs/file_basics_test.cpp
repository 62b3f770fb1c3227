#include "base/fs/file_basics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "base/errors.h"
#include "base/testing/scratch_folder.h"

using namespace omb;
namespace stdfs = std::filesystem;

TEST(FileBasics, FileSize)
{
    testutil::ScratchFolder dir;
    std::ofstream(dir / "empty").close();
    std::ofstream(dir / "five") << "12345";
    EXPECT_EQ(fileSize(dir / "empty"), 0u);
    EXPECT_EQ(fileSize(dir / "five"), 5u);
    stdfs::create_symlink(dir / "five", dir / "link");
    EXPECT_EQ(fileSize(dir / "link"), 5u);
    try {
        fileSize(dir / "missing");
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_EQ(std::string(e.what()), "Can't get file size: No such file or directory (2): " + (dir / "missing"));
        EXPECT_EQ(e.code().value(), ENOENT);
    }
}

TEST(FileBasics, RemoveFile)
{
    testutil::ScratchFolder dir;
    std::ofstream(dir / "f") << "x";
    stdfs::create_directory(dir / "empty");
    stdfs::create_directory(dir / "full");
    std::ofstream(dir / "full/x") << "x";
    stdfs::create_symlink(dir / "full", dir / "link");

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(removeFile(dir / "f"));
    EXPECT_FALSE(removeFile(dir / "f"));
    EXPECT_FALSE(removeFile(dir / "nothing/below"));
    EXPECT_TRUE(removeFile(dir / "empty"));
    EXPECT_TRUE(removeFile(dir / "link"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(stdfs::exists(dir / "full/x"));

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(removeFile(dir / "full"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Can't remove file: Directory not empty (39): " + (dir / "full") + "\n");
    EXPECT_TRUE(stdfs::exists(dir / "full/x"));
}
