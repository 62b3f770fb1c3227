#include "base/io/compressed_stream.h"
#include "base/io/gzip.h"
#include "base/io/io_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace omb;
using namespace omb::test;

namespace {

// A source that counts how often it is repositioned and read.
class CountingSource : public std::stringbuf {
public:
    explicit CountingSource(const std::string& bytes) : std::stringbuf(bytes, std::ios::in) {}
    int seeks = 0;
    int reads = 0;

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        ++seeks;
        return std::stringbuf::seekoff(off, dir, which);
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        ++reads;
        return std::stringbuf::xsgetn(s, n);
    }
};

std::string gzipOf(const std::string& bytes)
{
    GzipCompressor compressor;
    compressor.compress(bytes.data(), bytes.size());
    return compressor.takeResult();
}

// Reads through the stream's own operations, which turn failures into its state.
std::string readAll(std::istream& in)
{
    std::string out;
    char buffer[3000];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.append(buffer, static_cast<size_t>(in.gcount()));
    return out;
}

} // namespace

TEST(CompressedStream, ReadsWholeData)
{
    const std::string data = mixedBytes(50000, 11);
    CountingSource source(gzipOf(data));
    igzstream in(&source);
    EXPECT_EQ(readAll(in), data);
    EXPECT_FALSE(in.bad());
}

TEST(CompressedStream, ReadsConcatenatedMembersWhole)
{
    // What `cat a.gz b.gz` makes, also with a member boundary inside a source read.
    const std::string a = mixedBytes(1500, 1), b = mixedBytes(70000, 2), c = mixedBytes(10, 3);
    CountingSource source(gzipOf(a) + gzipOf(b) + gzipOf("") + gzipOf(c));
    igzstream in(&source);
    EXPECT_EQ(readAll(in), a + b + c);
    EXPECT_FALSE(in.bad());

    // Seeking back across members restarts at the first one.
    in.clear();
    in.seekg(1400);
    char buffer[200];
    in.read(buffer, 200);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(std::string(buffer, 200), (a + b).substr(1400, 200));
}

TEST(CompressedStream, TruncatedOrCorruptDataFailInsteadOfEndingEarly)
{
    const std::string data = mixedBytes(30000, 4);
    const std::string packed = gzipOf(data);
    std::string corrupt = packed;
    for (size_t i = 100; i < 140; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x33);
    for (const std::string& source : {packed.substr(0, packed.size() / 2), packed.substr(0, packed.size() - 4),
                                      corrupt, packed + gzipOf(data).substr(0, 30)}) {
        CountingSource buffer(source);
        igzstream in(&buffer);
        readAll(in);
        EXPECT_TRUE(in.bad());
    }
    CountingSource buffer(packed.substr(0, 1000));
    igzstream in(&buffer);
    in.exceptions(std::ios::badbit);
    try {
        readAll(in);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unexpected end of compressed data");
    }
}

TEST(CompressedStream, PositionsAndSeeks)
{
    const std::string data = mixedBytes(5000, 9);
    CountingSource source(gzipOf(data));
    igzstream in(&source);
    EXPECT_EQ(in.tellg(), 0);

    // Back within the first window: no restart.
    char first[16], again[16];
    in.read(first, 16);
    in.seekg(0);
    in.read(again, 16);
    EXPECT_EQ(std::string(first, 16), std::string(again, 16));
    EXPECT_EQ(std::string(first, 16), data.substr(0, 16));
    EXPECT_EQ(source.seeks, 0);

    // Forward, then back into the kept bytes before the current window.
    in.seekg(3000);
    EXPECT_EQ(in.tellg(), 3000);
    EXPECT_EQ(in.get(), static_cast<unsigned char>(data[3000]));
    in.seekg(-10, std::ios::cur);
    EXPECT_EQ(in.tellg(), 2991);
    EXPECT_EQ(in.get(), static_cast<unsigned char>(data[2991]));
    EXPECT_EQ(source.seeks, 0);

    // The last byte exists; the length does not.
    in.seekg(4999);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.get(), static_cast<unsigned char>(data[4999]));
    in.seekg(5000);
    EXPECT_TRUE(in.fail());
    in.clear();

    // Back to the start after the end: decompression restarts from the source's first byte.
    in.seekg(0);
    EXPECT_TRUE(in.good());
    EXPECT_EQ(source.seeks, 1);
    EXPECT_EQ(readAll(in), data);

    in.clear();
    in.seekg(0, std::ios::end);
    EXPECT_TRUE(in.fail());
}

TEST(CompressedStream, EmptyDataAndPutBack)
{
    CountingSource empty(gzipOf(""));
    igzstream in(&empty);
    EXPECT_EQ(in.tellg(), -1);

    CountingSource source(gzipOf("abc"));
    igzstream fresh(&source);
    fresh.unget();
    EXPECT_TRUE(fresh.fail());
}

TEST(CompressedStream, ReadsConcatenatedGzipFilesAsZcatDoes)
{
    OMB_REQUIRE_TOOL("gzip");
    OMB_REQUIRE_TOOL("zcat");
    ScratchDir dir;
    writeBytes(dir.file("a"), mixedBytes(80000, 12));
    writeBytes(dir.file("b"), mixedBytes(5000, 13));
    const std::string a = shellQuote(dir.file("a")), b = shellQuote(dir.file("b"));
    const std::string both = shellQuote(dir.file("ab.gz"));
    ASSERT_EQ(run("gzip -c " + a + " > " + both + " && gzip -9 -c " + b + " >> " + both + " && zcat " + both + " > " +
                  shellQuote(dir.file("zcat.out"))),
              0);
    std::ifstream file(dir.file("ab.gz"), std::ios::binary);
    igzstream in(file.rdbuf());
    EXPECT_EQ(readAll(in), readBytes(dir.file("zcat.out")));
    EXPECT_FALSE(in.bad());
}
