#include "base/fs/file_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

#include "base/errors.h"
#include "base/io/io_test_support.h"
#include "base/url_reader.h"

using namespace omb;
namespace stdfs = std::filesystem;

namespace {

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}
} // namespace

TEST(FileQuery, KindsOfPaths)
{
    test::ScratchDir dir;
    test::writeBytes(dir.file("f"), "abc");
    stdfs::create_directory(dir.file("d"));
    stdfs::create_symlink(dir.file("d"), dir.file("link-to-d"));
    stdfs::create_symlink(dir.file("f"), dir.file("link-to-f"));
    stdfs::create_symlink(dir.file("gone"), dir.file("dangling"));
    struct Case {
        std::string path;
        bool file, folder;
    };
    const std::vector<Case> cases = {
        {dir.file("f"), true, false},         {dir.file("d"), false, true},
        {dir.file("link-to-d"), false, true}, {dir.file("link-to-f"), true, false},
        {dir.file("dangling"), false, false}, {dir.file("missing"), false, false},
        {dir.file("f/below"), false, false},  {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isFile(c.path), c.file) << c.path;
        EXPECT_EQ(isDirectory(c.path), c.folder) << c.path;
    }
    EXPECT_TRUE(isWritable(dir.file("f")));
    EXPECT_FALSE(isWritable(dir.file("missing")));
}

TEST(FileQuery, FileInfo)
{
    test::ScratchDir dir;
    test::writeBytes(dir.file("f"), "12345");
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("f").c_str(), times, 0), 0);
    FileInfo info;
    ASSERT_TRUE(getFileInfo(dir.file("f"), info));
    EXPECT_EQ(info.size, 5u);
    EXPECT_EQ(info.accessed, 1000000000);
    EXPECT_EQ(info.modified, 1234567890);
    EXPECT_GE(info.created, 0);

    FileInfo untouched{7, 8, 9, 10};
    EXPECT_FALSE(getFileInfo(dir.file("missing"), untouched));
    EXPECT_EQ(untouched.size, 7u);
    EXPECT_EQ(untouched.modified, 10);

    EXPECT_EQ(fileTimeToUnix(0), 0);
    EXPECT_EQ(fileTimeToUnix(116444736000000000ULL), 0);
    EXPECT_EQ(fileTimeToUnix(116444736000000000ULL + 12345ULL * 10000000ULL + 9999999ULL), 12345);
}

TEST(FileQuery, ListFolder)
{
    test::ScratchDir dir;
    const std::string root = dir.path().string();
    stdfs::create_directory(dir.file("sub"));
    test::writeBytes(dir.file("a.txt"), "a");
    stdfs::create_symlink(dir.file("sub"), dir.file("link-to-sub"));
    stdfs::create_symlink(dir.file("gone"), dir.file("dangling"));

    EXPECT_EQ(sorted(listFiles(root)), (std::vector<std::string>{dir.file("a.txt"), dir.file("dangling")}));
    EXPECT_EQ(sorted(listFolders(root + "/")), (std::vector<std::string>{dir.file("link-to-sub"), dir.file("sub")}));
    EXPECT_EQ(listFolder(root, true, true).size(), 4u);
    EXPECT_TRUE(listFolder(root, false, false).empty());
    EXPECT_TRUE(isFolderEmpty(dir.file("sub")));
    EXPECT_FALSE(isFolderEmpty(root));
    EXPECT_TRUE(listFiles(dir.file("sub")).empty());

    EXPECT_EQ(test::messageOf([&] { listFiles(dir.file("missing")); }),
              "Can't read folder: No such file or directory (2): " + dir.file("missing"));
    EXPECT_EQ(test::messageOf([&] { listFiles(dir.file("a.txt")); }),
              "Can't read folder: Not a directory (20): " + dir.file("a.txt"));
}

TEST(FileQuery, Md5OfFile)
{
    test::ScratchDir dir;
    test::writeBytes(dir.file("empty"), "");
    EXPECT_EQ(md5OfFile(dir.file("empty")), "d41d8cd98f00b204e9800998ecf8427e");
    const std::string data = test::mixedBytes(10000);
    test::writeBytes(dir.file("data"), data);
    OMB_REQUIRE_TOOL("md5sum");
    {
        std::string out;
        ASSERT_EQ(test::run("md5sum " + test::shellQuote(dir.file("data")), &out), 0);
        EXPECT_EQ(md5OfFile(dir.file("data")), out.substr(0, 32));
    }
    EXPECT_EQ(test::messageOf([&] { md5OfFile(dir.file("missing")); }),
              "Can't open file: No such file or directory (2): " + dir.file("missing"));

    // A read error is reported, never hashed as a short file.
    if (stdfs::exists("/proc/self/mem")) {
        EXPECT_EQ(test::messageOf([] { md5OfFile("/proc/self/mem"); }),
                  "Can't read file: Input/output error (5): /proc/self/mem");
    }

    // A web URL is a file name here; no download happens.
    struct Reader : DownloadManager {
        int calls = 0;
        std::string download(const std::string&) override { return ++calls, "x"; }
    } reader;
    installUrlReader(&reader);
    EXPECT_EQ(test::messageOf([] { md5OfFile("http://example.invalid/a"); }),
              "Can't open file: No such file or directory (2): http://example.invalid/a");
    installUrlReader(nullptr);
    EXPECT_EQ(reader.calls, 0);
}

TEST(FileQuery, UniqueFileName)
{
    test::ScratchDir dir;
    const std::string root = dir.path().string();
    EXPECT_EQ(uniqueFileName(root, "a"), root + "/a");
    test::writeBytes(dir.file("a"), "");
    EXPECT_EQ(uniqueFileName(root, "a"), root + "/a-2");
    test::writeBytes(dir.file("a.obj"), "");
    test::writeBytes(dir.file("a-2.obj"), "");
    EXPECT_EQ(uniqueFileName(root, "a.obj"), root + "/a-3.obj");
    stdfs::create_directory(dir.file("b.obj"));
    EXPECT_EQ(uniqueFileName(root, "b.obj"), root + "/b.obj");
    EXPECT_EQ(uniqueFileName(root + "\\", "c"), root + "//c");
}
