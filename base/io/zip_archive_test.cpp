#include "base/io/zip_archive.h"

#include "base/io/zip_test_support.h"
#include "base/parallelism.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace omb;
using namespace omb::test;

TEST(ZipArchive, EmptyArchive)
{
    const std::string empty = makeArchive({});
    ASSERT_EQ(empty.size(), 22u);
    for (const std::string& prefix : {std::string(), std::string("#!stub\n")}) {
        std::istringstream in(prefix + empty);
        ZipArchive archive;
        ASSERT_TRUE(archive.openRead(in, true));
        EXPECT_EQ(archive.entryCount(), 0u);
        EXPECT_TRUE(archive.close());
    }
}

TEST(ZipArchive, EndRecordSearch)
{
    std::string withComment = makeArchive({});
    put16(withComment, 20, 65513);
    withComment += std::string(65513, 'c');
    {
        std::istringstream in(withComment);
        ZipArchive archive;
        EXPECT_TRUE(archive.openRead(in, true));
    }
    std::string tooLong = makeArchive({});
    put16(tooLong, 20, 65514);
    tooLong += std::string(65514, 'c');
    for (const std::string& bytes : {tooLong, std::string("PK\x05\x06"), std::string()}) {
        std::istringstream in(bytes);
        ZipArchive archive;
        bool opened = true;
        EXPECT_EQ(printed([&] { opened = archive.openRead(in, true); }), "Error: Can't locate zip directory\n");
        EXPECT_FALSE(opened);
        EXPECT_FALSE(archive.isOpen());
    }
}

TEST(ZipArchive, DirectoryErrors)
{
    const std::string good = makeArchive({{"a", "abc", 0}});
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    std::vector<Case> cases;
    {
        // Both entry counts at 0xFFFF but no zip64 locator.
        std::string b = good;
        put16(b, endRecordAt(b) + 8, 0xFFFF);
        put16(b, endRecordAt(b) + 10, 0xFFFF);
        cases.push_back({"no locator", b, "Error: Bad zip64 eocd locator signature\n"});
        std::string e = makeArchive({});
        put16(e, 8, 0xFFFF);
        put16(e, 10, 0xFFFF);
        cases.push_back({"no room for a locator", e, "Error: Bad zip64 eocd offset\n"});
    }
    {
        std::string b = good;
        put16(b, endRecordAt(b) + 4, 1);
        cases.push_back({"disk number", b, "Error: Multipart archives not supported\n"});
    }
    {
        // One more entry counted than the directory holds.
        std::string b = good;
        put16(b, endRecordAt(b) + 8, 2);
        put16(b, endRecordAt(b) + 10, 2);
        cases.push_back({"directory too short", b, "Error: Bad zip directory size\n"});
    }
    {
        std::string b = good;
        b[directoryAt(b) + 1] = 'X';
        cases.push_back({"header signature", b, "Error: Bad file header signature\n"});
    }
    {
        std::string b = good;
        put32(b, endRecordAt(b) + 16, 1000);
        cases.push_back({"directory offset", b, "Error: Bad central directory offset\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.bytes);
        ZipArchive archive;
        bool opened = true;
        EXPECT_EQ(printed([&] { opened = archive.openRead(in, true); }), c.message);
        EXPECT_FALSE(opened);
    }

    // Unused bytes after the last header are part of the directory and ignored.
    std::string padded = good;
    const size_t end = endRecordAt(padded);
    padded.insert(end, "unused");
    put32(padded, end + 6 + 12, get32(padded, end + 6 + 12) + 6);
    std::istringstream in(padded);
    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(in, true));
    ASSERT_TRUE(archive.openEntry(0));
    EXPECT_EQ(readEntry(archive), "abc");
}

TEST(ZipArchive, PrefixShiftsPositions)
{
    const std::string prefix(1234, 'p');
    const std::string bytes = makeArchive({{"one", "1", 0}, {"two", "22", 8}}, prefix);
    ScratchDir dir;
    const std::string path = dir.file("prefixed.zip");
    writeBytes(path, bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(path, true));
    ZipEntryInfo info;
    ASSERT_TRUE(archive.entryInfo(1, info));
    EXPECT_EQ(info.name, "two");
    EXPECT_EQ(info.uncompressedSize, 2u);
    EXPECT_EQ(info.position, 1234u + 30 + 3 + 20 + 1);
    EXPECT_FALSE(archive.entryInfo(2, info));
    ASSERT_TRUE(archive.openEntry(1));
    EXPECT_EQ(archive.currentEntryName(), "two");
    EXPECT_EQ(readEntry(archive), "22");
    EXPECT_TRUE(archive.closeEntry());
    EXPECT_EQ(archive.currentEntryName(), "");

    // Without the directory, offsets count from where the stream stood.
    std::istringstream in(bytes);
    in.seekg(1234);
    ZipArchive direct;
    ASSERT_TRUE(direct.openRead(in, false));
    EXPECT_EQ(direct.entryCount(), 0u);
    ASSERT_TRUE(direct.openEntryAt(info.position - 1234));
    EXPECT_EQ(direct.currentEntryName(), "two");
    EXPECT_EQ(readEntry(direct), "22");
}

TEST(ZipArchive, LocalHeaderChecks)
{
    const std::string good = makeArchive({{"a", "stored data", 0}});
    struct Case {
        const char* what;
        size_t local;     // offset in the local header, or npos
        size_t directory; // offset in the directory header, or npos
        uint16_t value;
        std::string throughDirectory; // message of openEntry, "" when it opens
        std::string atOffset;         // message of openEntryAt, "" when it opens
    };
    constexpr size_t none = std::string::npos;
    const std::vector<Case> cases = {
        {"data descriptor flag", 6, none, 8, "", "Error: Unsupported local file header flags\n"},
        {"encrypted", 6, none, 1, "Error: Can't open password protected archive\n",
         "Error: Can't open password protected archive\n"},
        {"method 14", 8, 10, 14, "Error: Unsupported compression method\n", "Error: Unsupported compression method\n"},
        {"method differs", 8, none, 8, "Error: Compression method mismatch\n", ""},
        {"name length differs", 26, none, 2, "Error: File name size mismatch\n", ""},
        {"local signature", 2, none, 0x0909, "Error: Bad local file header signature\n",
         "Error: Bad local file header signature\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        if (c.local != none) put16(bytes, c.local, c.value);
        if (c.directory != none) put16(bytes, directoryAt(bytes) + c.directory, c.value);
        std::istringstream in(bytes);
        ZipArchive archive;
        ASSERT_TRUE(archive.openRead(in, true));
        bool opened = false;
        EXPECT_EQ(printed([&] { opened = archive.openEntry(0); }), c.throughDirectory);
        EXPECT_EQ(opened, c.throughDirectory.empty());
        archive.closeEntry();
        if (c.what == std::string("name length differs") || c.what == std::string("method differs")) continue;
        EXPECT_EQ(printed([&] { opened = archive.openEntryAt(0); }), c.atOffset);
        EXPECT_EQ(opened, c.atOffset.empty());
    }
    // The data descriptor flag leaves the directory's CRC and sizes in force.
    std::string bytes = good;
    put16(bytes, 6, 8);
    put32(bytes, 14, 0);
    put32(bytes, 18, 0);
    std::istringstream in(bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(in, true));
    ASSERT_TRUE(archive.openEntry(0));
    EXPECT_EQ(readEntry(archive), "stored data");
    EXPECT_TRUE(archive.closeEntry());
    std::istringstream plain(bytes);
    bool ok = true;
    EXPECT_EQ(printed([&] { ok = seekStoredEntry(plain, 0, 11); }), "Error: Unsupported local file header flags\n");
    EXPECT_FALSE(ok);
}

TEST(ZipArchive, CrcIsCheckedAtTheEnd)
{
    std::string bytes = makeArchive({{"a", "0123456789", 0}});
    put32(bytes, 14, get32(bytes, 14) ^ 0x100);
    put32(bytes, directoryAt(bytes) + 16, get32(bytes, 14));
    std::istringstream in(bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(in, true));
    // Half the entry: nothing to compare yet.
    ASSERT_TRUE(archive.openEntry(0));
    char half[5];
    EXPECT_EQ(archive.read(half, 5), 5u);
    EXPECT_EQ(archive.readState(), ZipReadState::Reading);
    EXPECT_TRUE(archive.closeEntry());
    // All of it: the bytes arrive, then the mismatch shows.
    ASSERT_TRUE(archive.openEntry(0));
    std::string all;
    EXPECT_EQ(printed([&] { all = readEntry(archive, 3); }), "Error: CRC32 mismatch\n");
    EXPECT_EQ(all, "0123456789");
    EXPECT_EQ(archive.readState(), ZipReadState::CrcMismatch);
    char more;
    EXPECT_EQ(archive.read(&more, 1), 0u);
    EXPECT_FALSE(archive.closeEntry());
    EXPECT_FALSE(archive.closeEntry());
}

TEST(ZipArchive, Zip64ExtraFieldErrors)
{
    std::string bytes = makeArchive({{"a", "abc", 0}});
    put32(bytes, directoryAt(bytes) + 20, 0xFFFFFFFF);
    std::istringstream in(bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(in, true));
    ZipEntryInfo info;
    bool ok = true;
    EXPECT_EQ(printed([&] { ok = archive.entryInfo(0, info); }), "Error: Can't parse file header extra field\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed([&] { ok = archive.openEntry(0); }), "Error: Can't parse file header extra field\n");
    EXPECT_FALSE(ok);
}

TEST(ZipArchive, SeekStoredEntry)
{
    const std::string bytes = makeArchive({{"first", "xyz", 8}, {"tile", "stored tile", 0}}, "head");
    std::istringstream in(bytes);
    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(in, true));
    ZipEntryInfo tile, first;
    ASSERT_TRUE(archive.entryInfo(1, tile));
    ASSERT_TRUE(archive.entryInfo(0, first));
    archive.close();

    std::istringstream plain(bytes);
    ASSERT_TRUE(seekStoredEntry(plain, tile.position, 11));
    char data[11];
    plain.read(data, 11);
    EXPECT_EQ(std::string(data, 11), "stored tile");
    bool ok = true;
    EXPECT_EQ(printed([&] { ok = seekStoredEntry(plain, tile.position, 12); }), "Error: Uncompressed size mismatch\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed([&] { ok = seekStoredEntry(plain, first.position, 3); }), "Error: Unsupported compression method\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(printed([&] { ok = seekStoredEntry(plain, 0, 3); }), "Error: Bad local file header signature\n");
    EXPECT_FALSE(ok);
}
