#include "base/io/gzip.h"
#include "base/io/io_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace omb;
using namespace omb::test;

namespace {

std::string gzipOf(const std::string& bytes, bool header = true)
{
    GzipCompressor::Settings settings;
    settings.gzipHeader = header;
    GzipCompressor compressor(settings);
    compressor.compress(bytes.data(), bytes.size());
    return compressor.takeResult();
}

std::string gunzipOf(const std::string& bytes, bool header = true)
{
    GzipDecompressor::Settings settings;
    settings.gzipHeader = header;
    GzipDecompressor decompressor(settings);
    decompressor.uncompress(bytes.data(), bytes.size());
    return decompressor.takeResult();
}

} // namespace

TEST(GzipCompressor, RoundTripsGzipAndRawDeflate)
{
    // 1.3 MB of varied bytes make several 500,000-byte output chunks.
    for (size_t size : {size_t(0), size_t(1), size_t(1000), size_t(1300000)}) {
        const std::string input = mixedBytes(size, static_cast<unsigned>(size));
        for (bool header : {true, false}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, gzip header " << header);
            const std::string packed = gzipOf(input, header);
            EXPECT_EQ(gunzipOf(packed, header), input);
            const bool magic = packed.size() >= 2 && uint8_t(packed[0]) == 0x1F && uint8_t(packed[1]) == 0x8B;
            EXPECT_EQ(magic, header);
        }
    }
}

TEST(GzipCompressor, EmptyInputIsACompleteGzipMember)
{
    GzipCompressor compressor;
    compressor.compress(nullptr, 0);
    EXPECT_EQ(compressor.result().size(), 20u);
    EXPECT_EQ(gunzipOf(compressor.result()), "");
}

TEST(GzipCompressor, ReusedObjectIsDeterministicAndFollowsItsLevel)
{
    const std::string input = mixedBytes(200000, 7);
    GzipCompressor compressor;
    compressor.compress(input.data(), input.size());
    const std::string first = compressor.result();
    compressor.compress(input.data(), input.size());
    EXPECT_EQ(compressor.result(), first);

    compressor.setLevel(1);
    compressor.compress(input.data(), input.size());
    EXPECT_NE(compressor.result(), first);
    EXPECT_EQ(gunzipOf(compressor.result()), input);

    compressor.setGzipHeader(false);
    compressor.compress(input.data(), input.size());
    EXPECT_EQ(gunzipOf(compressor.result(), false), input);
}

TEST(GzipCompressor, OutputPassesGzipTest)
{
    OMB_REQUIRE_TOOL("gzip");
    ScratchDir dir;
    const std::string input = mixedBytes(700000, 3);
    writeBytes(dir.file("a.gz"), gzipOf(input));
    EXPECT_EQ(run("gzip -t " + shellQuote(dir.file("a.gz"))), 0);
    EXPECT_EQ(run("gzip -dc " + shellQuote(dir.file("a.gz")) + " > " + shellQuote(dir.file("a"))), 0);
    EXPECT_EQ(readBytes(dir.file("a")), input);
}

TEST(GzipDecompressor, Errors)
{
    const std::string packed = gzipOf(mixedBytes(5000));
    std::string corrupt = packed;
    for (size_t i = 20; i < 40; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    struct Case {
        std::string data;
        std::string message;
    };
    const std::vector<Case> cases = {
        {std::string(1, '\x1f'), "Invalid gzip data (1 bytes)"},
        {"PK\x03\x04", "Invalid gzip data (4 bytes)"},
        {packed.substr(0, 100), "Can't uncompress gzip data (100 bytes, error -5)"},
        {corrupt, "Can't uncompress gzip data (" + std::to_string(corrupt.size()) + " bytes, error -3)"},
    };
    for (const auto& c : cases) EXPECT_EQ(messageOf([&] { gunzipOf(c.data); }), c.message);
}

TEST(GzipDecompressor, ReadsEveryMemberOfConcatenatedGzipData)
{
    const std::string a = mixedBytes(3000, 1), b = mixedBytes(600000, 2);
    EXPECT_EQ(gunzipOf(gzipOf(a) + gzipOf("") + gzipOf(b)), a + b);
    // Bytes after a member that are no gzip member fail rather than vanish.
    EXPECT_THAT(messageOf([&] { gunzipOf(gzipOf(a) + "trailing"); }),
                testing::StartsWith("Can't uncompress gzip data ("));
}

TEST(GzipDecompressor, ReadsDataOfTheGzipTool)
{
    OMB_REQUIRE_TOOL("gzip");
    ScratchDir dir;
    const std::string a = mixedBytes(100000, 5), b = mixedBytes(2000, 6);
    writeBytes(dir.file("a"), a);
    writeBytes(dir.file("b"), b);
    ASSERT_EQ(run("gzip -9 -c " + shellQuote(dir.file("a")) + " > " + shellQuote(dir.file("ab.gz")) + " && gzip -1 -c " +
                  shellQuote(dir.file("b")) + " >> " + shellQuote(dir.file("ab.gz"))),
              0);
    EXPECT_EQ(gunzipOf(readBytes(dir.file("ab.gz"))), a + b);
}

TEST(StreamDecompressorGzip, ReportsTheEndOfTheMember)
{
    const std::string packed = gzipOf(mixedBytes(4000));
    StreamDecompressorGzip decompressor;
    std::vector<uint8_t> out(100000);
    const auto* in = reinterpret_cast<const uint8_t*>(packed.data());
    // Two steps: the first stops short of the end, the second reaches it.
    uint32_t inLeft = 50, outLeft = static_cast<uint32_t>(out.size());
    EXPECT_TRUE(decompressor.decompress(in, inLeft, out.data(), outLeft));
    EXPECT_EQ(inLeft, 0u);
    const uint32_t produced = static_cast<uint32_t>(out.size()) - outLeft;
    inLeft = static_cast<uint32_t>(packed.size() - 50);
    outLeft = static_cast<uint32_t>(out.size()) - produced;
    EXPECT_FALSE(decompressor.decompress(in + 50, inLeft, out.data() + produced, outLeft));
    EXPECT_EQ(out.size() - outLeft, 4000u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 4000), mixedBytes(4000));
    EXPECT_FALSE(decompressor.decompress(in, inLeft, out.data(), outLeft));

    uint32_t badLeft = 4, roomLeft = 100;
    decompressor.reset();
    EXPECT_EQ(messageOf([&] { decompressor.decompress(reinterpret_cast<const uint8_t*>("abcd"), badLeft, out.data(), roomLeft); }),
              "Can't uncompress gzip stream (error -3)");
}

// Zero padding after the last member reads as GNU gzip reads it (files
// written in whole blocks); any other trailing byte stays an error. Both the
// block decompressor and the stream agree with `gzip -dc`.
TEST(GzipDecompressor, ZeroPaddingAfterTheLastMemberReads)
{
    const std::string a = mixedBytes(5000, 7);
    const std::string packed = gzipOf(a);
    const struct {
        const char* label;
        std::string bytes;
        bool reads;
    } cases[] = {
        {"one zero", packed + std::string(1, '\0'), true},
        {"a block of zeros", packed + std::string(3000, '\0'), true},
        {"a non-zero byte", packed + "\x01", false},
        {"zeros then garbage", packed + std::string(2000, '\0') + "junk", false},
    };
    OMB_REQUIRE_TOOL("gzip");
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string& expected = a;
        if (c.reads) {
            EXPECT_EQ(gunzipOf(c.bytes), expected);
        } else {
            EXPECT_THAT(messageOf([&] { gunzipOf(c.bytes); }), testing::StartsWith("Can't uncompress gzip data ("));
        }
        std::stringbuf source(c.bytes);
        igzstream in(&source);
        std::string streamed;
        const std::string message = messageOf([&] {
            char buffer[777];
            while (in.read(buffer, sizeof buffer) || in.gcount() > 0) streamed.append(buffer, in.gcount());
            if (in.bad()) throw std::runtime_error("bad");
        });
        if (c.reads) {
            EXPECT_EQ(message, "<no exception>");
            EXPECT_EQ(streamed, expected);
        } else {
            EXPECT_NE(message, "<no exception>");
        }
        writeBytes(dir.file("t.gz"), c.bytes);
        std::string output;
        const int status = run("gzip -dc " + shellQuote(dir.file("t.gz")) + " >/dev/null", &output);
        EXPECT_EQ(status == 0, c.reads) << "gzip -dc: " << status << " " << output;
    }
}
