#include "base/io/zip_stream.h"

#include "base/errors.h"
#include "base/io/io_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace omb;
using namespace omb::test;

TEST(ZipStreamPosix, ReadsWritesAndSeeks)
{
    ScratchDir dir;
    const std::string path = dir.file("f.bin");
    // More than one 16 MiB system call in each direction.
    const std::string data = mixedBytes(17 * 1024 * 1024 + 3, 9);
    {
        auto stream = createZipStreamPosix(path, ZipStreamCreate);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->tell(), 0);
        EXPECT_EQ(stream->write(data.data(), data.size()), data.size());
        EXPECT_EQ(stream->tell(), static_cast<int64_t>(data.size()));
        EXPECT_TRUE(stream->seek(2, 0));
        EXPECT_EQ(stream->write("XY", 2), 2u);
        stream->close();
        stream->close();
    }
    std::string expected = data;
    expected.replace(2, 2, "XY");
    auto stream = createZipStreamPosix(path, ZipStreamRead);
    std::string read(data.size(), '\0');
    EXPECT_EQ(stream->read(read.data(), read.size()), read.size());
    EXPECT_EQ(read, expected);
    // At the end: what is there.
    EXPECT_TRUE(stream->seek(-5, 2));
    char tail[10];
    EXPECT_EQ(stream->read(tail, 10), 5u);
    EXPECT_EQ(std::string(tail, 5), expected.substr(expected.size() - 5));
    EXPECT_TRUE(stream->seek(-3, 1));
    EXPECT_EQ(stream->tell(), static_cast<int64_t>(expected.size() - 3));
    EXPECT_FALSE(stream->seek(0, 3));
    EXPECT_EQ(messageOf([&] { stream->write("z", 1); }),
              "Can't write file: Bad file descriptor (9): " + path);
    EXPECT_EQ(messageOf([&] { stream->seek(-1, 0); }), "Can't set file pointer: Invalid argument (22): " + path);
}

TEST(ZipStreamPosix, OpenErrorsAndClosedState)
{
    ScratchDir dir;
    EXPECT_EQ(messageOf([&] { createZipStreamPosix(dir.file("none"), ZipStreamRead); }),
              "Can't open file: No such file or directory (2): " + dir.file("none"));
    EXPECT_EQ(messageOf([&] { createZipStreamPosix(dir.file("none/x"), ZipStreamCreate); }),
              "Can't create file: No such file or directory (2): " + dir.file("none/x"));
    EXPECT_EQ(createZipStreamPosix(dir.file("x"), 3), nullptr);

    ZipStreamPosix closed;
    char c;
    EXPECT_EQ(closed.tell(), -1);
    EXPECT_FALSE(closed.seek(0, 0));
    EXPECT_EQ(closed.read(&c, 1), 0u);
    EXPECT_EQ(closed.write(&c, 1), 0u);
    EXPECT_NO_THROW(closed.close());
    EXPECT_FALSE(closed.open(dir.file("x"), 3));

    // Update mode needs an existing file and keeps its bytes.
    EXPECT_THROW(createZipStreamPosix(dir.file("u"), ZipStreamUpdate), file_io_error);
    writeBytes(dir.file("u"), "abcdef");
    auto update = createZipStreamPosix(dir.file("u"), ZipStreamUpdate);
    update->seek(0, 2);
    update->write("gh", 2);
    update->close();
    EXPECT_EQ(readBytes(dir.file("u")), "abcdefgh");
}

TEST(ZipStreamCpp, OverStandardStreams)
{
    std::istringstream in("0123456789");
    auto reader = createZipStreamCpp(in);
    char buffer[8];
    EXPECT_TRUE(reader->seek(6, 0));
    EXPECT_EQ(reader->tell(), 6);
    EXPECT_EQ(reader->write("x", 1), 0u);
    // A short read gives 0 and leaves the stream failed.
    EXPECT_EQ(reader->read(buffer, 8), 0u);
    EXPECT_TRUE(in.fail());
    in.clear();
    EXPECT_TRUE(reader->seek(-2, 2));
    EXPECT_EQ(reader->read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    // Past the end, then reading: 0.
    reader->seek(100, 0);
    EXPECT_EQ(reader->read(buffer, 1), 0u);
    EXPECT_FALSE(reader->seek(0, 7));

    std::ostringstream out;
    auto writer = createZipStreamCpp(out);
    EXPECT_EQ(writer->write("abcdef", 6), 6u);
    EXPECT_TRUE(writer->seek(1, 0));
    EXPECT_EQ(writer->write("B", 1), 1u);
    EXPECT_EQ(writer->tell(), 2);
    EXPECT_EQ(writer->read(buffer, 1), 0u);
    EXPECT_EQ(out.str(), "aBcdef");

    writer->close();
    EXPECT_EQ(writer->tell(), -1);
    EXPECT_FALSE(writer->seek(0, 0));
    EXPECT_EQ(writer->write("x", 1), 0u);
    EXPECT_EQ(out.str(), "aBcdef");
}
