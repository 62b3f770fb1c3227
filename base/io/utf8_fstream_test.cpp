#include "base/io/utf8_fstream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "base/progress/progress_callback.h"
#include "base/io/io_test_support.h"
#include "base/url_reader.h"

using namespace omb;
namespace stdfs = std::filesystem;

namespace {

struct FakeReader : DownloadManager {
    int calls = 0;
    std::string download(const std::string& url) override
    {
        ++calls;
        return "body of " + url;
    }
};

struct ReaderScope {
    explicit ReaderScope(DownloadManager* r) { installUrlReader(r); }
    ~ReaderScope() { installUrlReader(nullptr); }
};

struct RetryPauseScope {
    RetryPauseScope() { utf8::setOpenRetryPause(std::chrono::milliseconds(0)); }
    ~RetryPauseScope() { utf8::setOpenRetryPause(std::chrono::milliseconds(1000)); }
};

const auto in = std::ios::in;
const auto out = std::ios::out;
const auto app = std::ios::app;
const auto truncMode = std::ios::trunc;
const auto bin = std::ios::binary;

} // namespace

TEST(Utf8FileStream, OpenModeStrings)
{
    struct Case {
        std::ios::openmode mode;
        std::string text;
    };
    const std::vector<Case> cases = {
        {in, "r"},          {in | truncMode, "r"},         {out, "w"},         {out | truncMode, "w"},
        {in | out, "r+"},   {in | out | truncMode, "w+"},  {out | app, "a"},   {in | out | app, "a+"},
        {in | bin, "rb"},   {out | app | bin, "ab"},   {in | out | truncMode | bin, "w+b"},
        {out | std::ios::ate, "w"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::openModeString(c.mode), c.text);
    for (const auto mode : {app, in | app, std::ios::openmode(), bin})
        EXPECT_EQ(test::messageOf([&] { utf8::openModeString(mode); }), "Unsupported open mode");
}

TEST(Utf8FileStream, OpenErrorsAndRetries)
{
    test::ScratchDir dir;
    const std::string missing = dir.file("missing.txt");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(test::messageOf([&] { utf8::ifstream s(missing); }), "Can't open file: No such file or directory (2): " + missing);
    EXPECT_EQ(test::messageOf([&] { utf8::ofstream s(dir.file("no/such/dir.txt")); }),
              "Can't create file: No such file or directory (2): " + dir.file("no/such/dir.txt"));
    EXPECT_EQ(test::messageOf([&] { utf8::readTextFile(dir.path().string()); }), "Can't open file: Is a directory (21): " + dir.path().string());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    RetryPauseScope pause;
    utf8::ifstream s;
    s.setAttempts(3);
    ::testing::internal::CaptureStderr();
    try {
        s.openPath(missing);
        FAIL();
    } catch (const file_io_error& e) {
        EXPECT_EQ(e.code().value(), ENOENT);
    }
    const std::string warning = "Warning: Can't open file: No such file or directory (2): " + missing;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), warning + ": attempt 1/3\n" + warning + ": attempt 2/3\n");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(test::messageOf([&] { s.openPath(missing, in | app); }), "Unsupported open mode");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Utf8FileStream, UnclosedOutputIsRemoved)
{
    test::ScratchDir dir;
    const std::string p = dir.file("out.bin");
    {
        utf8::ofstream s(p, out | bin);
        s << "partial";
        EXPECT_TRUE(stdfs::exists(p));
    }
    EXPECT_FALSE(stdfs::exists(p));
    {
        utf8::ofstream s(p, out | bin);
        s << "kept";
        s.close();
        EXPECT_FALSE(s.isOpen());
    }
    EXPECT_EQ(test::readBytes(p), "kept");
    // Opens that neither create nor truncate never remove the file.
    {
        utf8::ofstream s(p, out | app);
        s << "+app";
    }
    {
        utf8::fstream s(p, in | out);
        s << "K";
    }
    EXPECT_EQ(test::readBytes(p), "Kept+app");
    {
        utf8::fstream s(p, in | out | truncMode);
        s << "gone";
    }
    EXPECT_FALSE(stdfs::exists(p));
    // Reopening a stream drops the earlier file that was not closed.
    utf8::ofstream s(dir.file("a"));
    s.openPath(dir.file("b"));
    EXPECT_FALSE(stdfs::exists(dir.file("a")));
    s.close();
    EXPECT_TRUE(stdfs::exists(dir.file("b")));
}

TEST(Utf8FileStream, WriteAndCloseErrors)
{
    if (!stdfs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
    EXPECT_EQ(test::messageOf([] {
                  utf8::ofstream s("/dev/full", out | bin);
                  s << "x";
                  s.close();
              }),
              "Can't close file: No space left on device (28): /dev/full");
    EXPECT_EQ(test::messageOf([] {
                  utf8::ofstream s("/dev/full", out | bin, 16);
                  s << std::string(100, 'x');
              }),
              "Can't write file: No space left on device (28): /dev/full");
    EXPECT_EQ(test::messageOf([] {
                  utf8::ofstream s("/dev/full", out | bin);
                  s << "x" << std::flush;
              }),
              "Can't write file: No space left on device (28): /dev/full");

    ::testing::internal::CaptureStderr();
    {
        utf8::ofstream s("/dev/full", out | bin);
        s << "x";
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Error: Can't close file: No space left on device (28): /dev/full\n");
}

// A stream destroyed before close() removes the regular file it created, and
// never what is not one (a device or, here, a pipe in the scratch folder).
TEST(Utf8FileStream, OnlyARegularFileIsRemovedUnlessClosed)
{
    test::ScratchDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A reader that does not wait lets the writer's open return at once.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        utf8::ofstream s(pipe, out | bin);
        s << "x";
    }
    char c = 0;
    EXPECT_EQ(::read(reader, &c, 1), 1);
    ::close(reader);
    EXPECT_EQ(c, 'x');
    EXPECT_TRUE(stdfs::is_fifo(pipe));
    {
        utf8::ofstream s(dir.file("regular"), out | bin);
        s << "x";
    }
    EXPECT_FALSE(stdfs::exists(dir.file("regular")));
}

TEST(Utf8FileStream, ReadErrors)
{
    // Reading the start of the process's own memory file fails with EIO.
    const std::string mem = "/proc/self/mem";
    if (!stdfs::exists(mem)) GTEST_SKIP() << mem << " is not available";
    const std::string text = "Can't read file: Input/output error (5): " + mem;
    {
        utf8::ifstream s(mem);
        EXPECT_NO_THROW(s.get());
        EXPECT_TRUE(s.bad());
    }
    {
        utf8::ifstream s(mem.c_str());
        EXPECT_EQ(test::messageOf([&] { s.get(); }), text);
    }
    for (const bool cString : {false, true}) {
        utf8::ifstream s;
        if (cString)
            s.open(mem.c_str());
        else
            s.openPath(mem);
        char buf[16];
        EXPECT_NO_THROW(s.read(buf, sizeof buf));
        EXPECT_TRUE(s.fail());
        EXPECT_EQ(s.gcount(), 0);
    }
    EXPECT_EQ(test::messageOf([&] { utf8::readTextFile(mem); }), text);
}

TEST(Utf8FileStream, ReadWriteSeekRoundTrip)
{
    test::ScratchDir dir;
    const std::string p = dir.file("\xC3\xA9t\xC3\xA9.bin");
    std::string bytes;
    for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7) % 256);
    bytes += "\r\n\n\r";
    utf8::writeTextFile(p, bytes);
    EXPECT_EQ(utf8::readTextFile(p), bytes);
    EXPECT_EQ(utf8::readTranslatedTextFile(p), bytes);

    utf8::fstream s(p, in | out | bin);
    char head[5];
    s.read(head, 5);
    EXPECT_EQ(std::string(head, 5), bytes.substr(0, 5));
    EXPECT_EQ(s.tellg(), 5);
    s.seekp(5);
    s.write("WXYZ", 4);
    s.seekg(3);
    char mid[8];
    s.read(mid, 8);
    EXPECT_EQ(std::string(mid, 8), bytes.substr(3, 2) + "WXYZ" + bytes.substr(9, 2));
    s.seekg(0, std::ios::end);
    EXPECT_EQ(s.tellg(), std::streamoff(bytes.size()));
    s.write("END", 3);
    s.close();
    bytes.replace(5, 4, "WXYZ");
    EXPECT_EQ(utf8::readTextFile(p), bytes + "END");

    // Reading after writing without a seek continues at the write position.
    utf8::fstream t(dir.file("t"), in | out | truncMode | bin);
    t << "abc";
    EXPECT_EQ(t.get(), std::char_traits<char>::eof());
    t.clear();
    t.seekg(1);
    std::string rest;
    t >> rest;
    EXPECT_EQ(rest, "bc");
    t.close();
}

TEST(Utf8FileStream, PlainReadsNeverDownload)
{
    FakeReader reader;
    const std::string url = "https://example.invalid/data/model.obj";
    EXPECT_EQ(test::messageOf([&] { utf8::readTextLocation(url); }),
              "Can't open file: No such file or directory (2): " + url);
    ReaderScope scope(&reader);
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { utf8::readTextFile(url); },
             [&] { utf8::ifstream s(url); },
             [&] { utf8::ifstream s(url.c_str()); },
             [&] {
                 std::vector<uint8_t> data;
                 utf8::readFileWithProgress(url, data, ProgressCallback());
             },
         })
        EXPECT_EQ(test::messageOf(read).rfind("Can't ", 0), 0u);
    EXPECT_EQ(reader.calls, 0);

    EXPECT_EQ(utf8::readTextLocation(url), "body of " + url);
    utf8::ifstream s;
    s.openLocation(url);
    std::string word;
    s >> word;
    EXPECT_EQ(word, "body");
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(reader.calls, 2);
}

TEST(Utf8FileStream, ReadFileWithProgress)
{
    test::ScratchDir dir;
    std::ofstream(dir.file("empty")).close();
    std::vector<uint8_t> data{1, 2, 3};
    test::ProgressRecorder rec;
    EXPECT_FALSE(utf8::readFileWithProgress(dir.file("empty"), data, rec));
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(rec.values.empty());
    EXPECT_EQ(test::messageOf([&] { utf8::readFileWithProgress(dir.file("missing"), data, rec); }).rfind("Can't get file size", 0),
              0u);

    std::string big(25u << 20, '\0');
    for (size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>(i >> 12);
    utf8::writeTextFile(dir.file("big"), big);
    EXPECT_TRUE(utf8::readFileWithProgress(dir.file("big"), data, rec));
    EXPECT_EQ(rec.values, (std::vector<double>{40, 80, 100}));
    EXPECT_TRUE(std::equal(data.begin(), data.end(), big.begin(), big.end(),
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));

    std::vector<uint8_t> more(big.size() + 1);
    EXPECT_FALSE(utf8::readFileIntoBuffer(dir.file("big"), more.data(), more.size(), rec));
}
