#include "base/io/zip_archive.h"

#include "base/io/zip_test_support.h"
#include "base/parallelism.h"
#include "base/testing/outside_tools.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include <sys/stat.h>

using namespace omb;
using namespace omb::test;

namespace {

// An output that keeps only small writes (headers, directory records) and
// counts the rest, so that archives of several GiB cost no memory or disk.
// Bytes never kept read as zeros. Copies share the bytes: a copy stays
// readable after the engine deleted the stream it was given.
class SparseStream : public ZipStream {
public:
    uint64_t read(void* buffer, uint64_t count) override
    {
        const uint64_t n = position_ < data_->end ? std::min(count, data_->end - position_) : 0;
        auto* out = static_cast<char*>(buffer);
        std::fill(out, out + n, '\0');
        for (const auto& [at, bytes] : data_->pieces) {
            const uint64_t from = std::max(at, position_), to = std::min(at + bytes.size(), position_ + n);
            if (from < to) std::copy(bytes.begin() + (from - at), bytes.begin() + (to - at), out + (from - position_));
        }
        position_ += n;
        return n;
    }
    uint64_t write(const void* bytes, uint64_t count) override
    {
        if (count <= 1024 * 1024)
            data_->pieces.emplace_back(position_, std::string(static_cast<const char*>(bytes), count));
        position_ += count;
        data_->end = std::max(data_->end, position_);
        return count;
    }
    int64_t tell() override { return static_cast<int64_t>(position_); }
    bool seek(int64_t offset, int origin) override
    {
        const uint64_t base = origin == 0 ? 0 : origin == 1 ? position_ : data_->end;
        position_ = base + static_cast<uint64_t>(offset);
        return true;
    }
    void close() override {}

    // The kept bytes of [at, at + size).
    std::string bytesAt(uint64_t at, size_t size) const
    {
        SparseStream reader(*this);
        reader.position_ = at;
        std::string out(size, '\0');
        reader.read(out.data(), size);
        return out;
    }
    uint64_t size() const { return data_->end; }

private:
    struct Data {
        std::vector<std::pair<uint64_t, std::string>> pieces; // later pieces overwrite earlier ones
        uint64_t end = 0;
    };
    std::shared_ptr<Data> data_ = std::make_shared<Data>();
    uint64_t position_ = 0;
};

constexpr uint64_t fourGiB = uint64_t(1) << 32;

// Writes `size` zero bytes into the open entry in large pieces.
void writeZeros(ZipArchive& archive, uint64_t size)
{
    const std::string zeros(64 * 1024 * 1024, '\0');
    while (size > 0) {
        const uint64_t piece = std::min<uint64_t>(size, zeros.size());
        ASSERT_EQ(archive.write(zeros.data(), piece), piece);
        size -= piece;
    }
}

} // namespace

TEST(ZipArchive, WrittenHeaders)
{
    struct Case {
        int method;
        int level;
        uint16_t flags;
    };
    const std::vector<Case> cases = {{8, 9, 0x0002}, {8, 8, 0x0002}, {8, 2, 0x0004}, {8, 1, 0x0006},
                                     {8, 6, 0},      {12, 9, 0},     {93, 3, 0},     {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << "/" << c.level);
        const std::string bytes = makeArchive({{"name", "some data", c.method, c.level}});
        EXPECT_EQ(get16(bytes, 6), c.flags);
        EXPECT_EQ(get16(bytes, 8), c.method);
        EXPECT_EQ(get16(bytes, 4), 45);         // version needed, local
        EXPECT_EQ(get16(bytes, 12), 0x0021);    // 1 January 1980
        EXPECT_EQ(get16(bytes, 28), 20);        // extra field length
        EXPECT_EQ(get16(bytes, 34), 0xA11E);    // placeholder tag
        EXPECT_EQ(get16(bytes, 38), 0x8000);
        const size_t d = directoryAt(bytes);
        EXPECT_EQ(get16(bytes, d + 4), 0);
        EXPECT_EQ(get16(bytes, d + 6), 20);
        EXPECT_EQ(get16(bytes, d + 8), c.flags);
        EXPECT_EQ(get16(bytes, d + 30), 0);     // no directory extra field
        EXPECT_EQ(get32(bytes, 14), get32(bytes, d + 16));
        EXPECT_EQ(get32(bytes, 18), get32(bytes, d + 20));
    }
    // Empty entries: a stored one has no data, a deflate one the 2-byte final block.
    const std::string empty = makeArchive({{"e", "", 0}, {"f", "", 8}});
    EXPECT_EQ(get32(empty, 51 + 18), 2u);
    EXPECT_EQ(empty.substr(51 + 51, 2), std::string("\x03\x00", 2));
    EXPECT_EQ(get32(empty, 18), 0u);
    EXPECT_EQ(empty.substr(51, 4), "PK\x03\x04");
}


TEST(ZipArchive, EntryRules)
{
    std::ostringstream out;
    ZipArchive archive;
    ASSERT_TRUE(archive.create(out));
    ASSERT_TRUE(archive.openEntryForWriting(nullptr, 8, 6));
    EXPECT_EQ(archive.write("abc", 3), 3u);
    bool ok = true;
    EXPECT_EQ(printed([&] { ok = archive.openEntryForWriting("x", 14, 6); }), "Error: Unsupported compression method\n");
    EXPECT_FALSE(ok);
    // The first entry stayed open.
    EXPECT_EQ(archive.write("def", 3), 3u);
    EXPECT_TRUE(archive.closeEntry());
    EXPECT_EQ(archive.entryCount(), 1u);
    EXPECT_EQ(archive.write("x", 1), 0u);
    EXPECT_FALSE(archive.closeEntry());
    EXPECT_EQ(printed([&] { ok = archive.openEntryForWriting("bad", 12, 10); }),
              "Error: Can't initialize compressor (bzip2 error -2)\n");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(archive.close());

    std::istringstream in(out.str());
    ASSERT_TRUE(archive.openRead(in, true));
    ZipEntryInfo info;
    ASSERT_TRUE(archive.entryInfo(0, info));
    EXPECT_EQ(info.name, "-");
    ASSERT_TRUE(archive.openEntry(0));
    EXPECT_EQ(readEntry(archive), "abcdef");
}


TEST(ZipArchive, ParallelDeflateChunks)
{
    // Sizes around the single-chunk limit; the sync points between chunks
    // show as empty stored blocks (00 00 FF FF) in the output.
    struct Case {
        size_t size;
        size_t chunks;
    };
    const std::vector<Case> cases = {{1310719, 1}, {1310720, 10}, {1441791, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string data = mixedBytes(c.size, static_cast<unsigned>(c.size));
        const std::string parallel = makeArchive({{"d", data, 8, 6}});
        std::string serial;
        {
            ThreadParallelismScope off(false);
            serial = makeArchive({{"d", data, 8, 6}});
        }
        EXPECT_EQ(parallel, serial);
        const std::string compressed = parallel.substr(51, get32(parallel, 18));
        size_t syncs = 0;
        for (size_t at = 0; (at = compressed.find(std::string("\x00\x00\xff\xff", 4), at)) != std::string::npos; ++at)
            ++syncs;
        EXPECT_EQ(syncs, c.chunks - 1);
        std::istringstream in(parallel);
        ZipArchive archive;
        ASSERT_TRUE(archive.openRead(in, true));
        ASSERT_TRUE(archive.openEntry(0));
        EXPECT_EQ(readEntry(archive, 100000), data);
        EXPECT_TRUE(archive.closeEntry());
    }
}


TEST(ZipArchive, EntryLargerThan4GiB)
{
    SparseStream stream;
    ZipArchive archive;
    ASSERT_TRUE(archive.create(std::make_unique<SparseStream>(stream)));
    ASSERT_TRUE(archive.openEntryForWriting("big", 0, 0));
    writeZeros(archive, fourGiB + 5);
    ASSERT_TRUE(archive.closeEntry());
    ZipEntryInfo info;
    ASSERT_TRUE(archive.entryInfo(0, info));
    EXPECT_EQ(info.uncompressedSize, fourGiB + 5);
    EXPECT_EQ(info.compressedSize, fourGiB + 5);
    // The final local header: both 32-bit sizes 0xFFFFFFFF, a zip64 block with both.
    const std::string local = stream.bytesAt(0, 53 + 20);
    EXPECT_EQ(get32(local, 18), 0xFFFFFFFFu);
    EXPECT_EQ(get32(local, 22), 0xFFFFFFFFu);
    EXPECT_EQ(get16(local, 33), 0x0001);
    EXPECT_EQ(get16(local, 35), 16);
    EXPECT_EQ(get32(local, 37), 5u);
    EXPECT_EQ(get32(local, 41), 1u);
    EXPECT_EQ(get32(local, 45), 5u);
    ASSERT_TRUE(archive.close());

    // The directory header: versions 45, a zip64 block with the two sizes
    // (the offset fits in 32 bits); the directory lies past 4 GiB, so the
    // zip64 end records follow.
    const std::string tail = stream.bytesAt(stream.size() - 200, 200);
    const size_t d = directoryAt(tail);
    ASSERT_NE(d, std::string::npos);
    EXPECT_EQ(get16(tail, d + 4), 45);
    EXPECT_EQ(get16(tail, d + 6), 45);
    EXPECT_EQ(get32(tail, d + 20), 0xFFFFFFFFu);
    EXPECT_EQ(get32(tail, d + 24), 0xFFFFFFFFu);
    EXPECT_EQ(get32(tail, d + 42), 0u);
    EXPECT_EQ(get16(tail, d + 30), 20);
    EXPECT_EQ(get16(tail, d + 46 + 3 + 2), 16);
    EXPECT_NE(tail.find("PK\x06\x06"), std::string::npos);

    ASSERT_TRUE(archive.openRead(std::make_unique<SparseStream>(stream), true));
    ASSERT_TRUE(archive.entryInfo(0, info));
    EXPECT_EQ(info.uncompressedSize, fourGiB + 5);
    EXPECT_EQ(info.compressedSize, fourGiB + 5);
}

TEST(ZipArchive, EntriesPast4GiBInASparseFile)
{
    ScratchDir dir;
    const std::string path = dir.file("far.zip");
    {
        auto file = createZipStreamPosix(path, ZipStreamCreate);
        ZipStream& raw = *file;
        ZipArchive archive;
        ASSERT_TRUE(archive.create(std::move(file)));
        ASSERT_TRUE(archive.openEntryForWriting("near.txt", 8, 6));
        ASSERT_EQ(archive.write("near", 4), 4u);
        ASSERT_TRUE(archive.closeEntry());
        // A hole: the next entries start past 4 GiB.
        ASSERT_TRUE(raw.seek(static_cast<int64_t>(fourGiB + 100), 0));
        for (int method : {0, 8, 12, 93}) {
            const std::string name = "far" + std::to_string(method) + ".txt";
            const std::string data = "far data " + std::to_string(method);
            ASSERT_TRUE(archive.openEntryForWriting(name.c_str(), method, method == 0 ? 0 : 5));
            ASSERT_EQ(archive.write(data.data(), data.size()), data.size());
            ASSERT_TRUE(archive.closeEntry());
        }
        ASSERT_TRUE(archive.close());
    }
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    if (st.st_blocks * 512 > 1024 * 1024 * 1024) GTEST_SKIP() << "the scratch file system keeps no holes";

    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(path, true));
    ASSERT_EQ(archive.entryCount(), 5u);
    ZipEntryInfo info;
    ASSERT_TRUE(archive.entryInfo(1, info));
    EXPECT_EQ(info.position, fourGiB + 100);
    for (uint64_t i = 1; i < 5; ++i) {
        ASSERT_TRUE(archive.openEntry(i));
        EXPECT_EQ(readEntry(archive).substr(0, 9), "far data ");
        EXPECT_TRUE(archive.closeEntry());
    }
    // The local header of an entry far out keeps 32-bit sizes and the placeholder field.
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(fourGiB + 100));
    std::string local(58, '\0');
    in.read(local.data(), 58);
    EXPECT_EQ(get32(local, 22), 10u);
    EXPECT_EQ(get16(local, 30 + 8), 0xA11E);
    // Its directory header: versions 45 and a zip64 block holding only the offset.
    in.seekg(-400, std::ios::end);
    std::string tail(400, '\0');
    in.read(tail.data(), 400);
    const size_t far0 = tail.find("far0.txt");
    ASSERT_NE(far0, std::string::npos);
    const size_t h = far0 - 46;
    EXPECT_EQ(get16(tail, h + 4), 45);
    EXPECT_EQ(get16(tail, h + 6), 45);
    EXPECT_EQ(get32(tail, h + 42), 0xFFFFFFFFu);
    EXPECT_EQ(get16(tail, h + 30), 12);
    EXPECT_EQ(get16(tail, h + 46 + 8 + 2), 8);

    OMB_REQUIRE_TOOL("unzip");
    {
        std::string output;
        // Info-ZIP has no Zstandard.
        const int status = run("unzip -t " + shellQuote(path) + " near.txt far0.txt far8.txt far12.txt", &output);
        EXPECT_EQ(status, 0) << output;
    }
}

TEST(ZipArchive, Zip64EndRecordsFrom65535Entries)
{
    for (size_t count : {size_t(65534), size_t(65535)}) {
        SCOPED_TRACE(count);
        std::ostringstream out;
        {
            ZipArchive archive;
            archive.create(out);
            for (size_t i = 0; i < count; ++i) archive.openEntryForWriting(std::to_string(i).c_str(), 0, 0);
            archive.close();
        }
        const std::string bytes = out.str();
        const bool zip64 = count >= 65535;
        EXPECT_EQ(bytes.find("PK\x06\x06") != std::string::npos, zip64);
        const size_t end = endRecordAt(bytes);
        EXPECT_EQ(get16(bytes, end + 8), zip64 ? 0xFFFF : count);
        std::istringstream in(bytes);
        ZipArchive archive;
        ASSERT_TRUE(archive.openRead(in, true));
        EXPECT_EQ(archive.entryCount(), count);
    }
}

TEST(ZipArchive, DeflateEntryOverSeveralBatches)
{
    // 136 MiB pass the 128 MiB batch; the second batch starts with the 32 KiB
    // dictionary of the first, and the whole reads back as one stream.
    const std::string block = mixedBytes(1024 * 1024, 77);
    const size_t blocks = 136;
    std::ostringstream out;
    {
        ZipArchive archive;
        archive.create(out);
        ASSERT_TRUE(archive.openEntryForWriting("big", 8, 1));
        for (size_t i = 0; i < blocks; ++i) ASSERT_EQ(archive.write(block.data(), block.size()), block.size());
        ASSERT_TRUE(archive.close());
    }
    std::istringstream in(out.str());
    ZipArchive archive;
    ASSERT_TRUE(archive.openRead(in, true));
    ASSERT_TRUE(archive.openEntry(0));
    std::string piece(block.size(), '\0');
    for (size_t i = 0; i < blocks; ++i) {
        size_t got = 0;
        while (got < piece.size()) {
            const uint32_t n = archive.read(piece.data() + got, piece.size() - got);
            ASSERT_GT(n, 0u);
            got += n;
        }
        ASSERT_EQ(piece, block) << "block " << i;
    }
    char extra;
    EXPECT_EQ(archive.read(&extra, 1), 0u);
    EXPECT_EQ(archive.readState(), ZipReadState::Complete);
    EXPECT_TRUE(archive.closeEntry());
}
