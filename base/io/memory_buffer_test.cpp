#include "base/io/memory_buffer.h"

#include <gtest/gtest.h>

#include <istream>

using namespace omb;

namespace {

// A read-write buffer whose windows reach only a few bytes, so that the
// re-arming that large contents need happens on small data.
class SmallWindowBuffer : public memory_buffer {
public:
    explicit SmallWindowBuffer(uint64_t window)
        : memory_buffer(std::ios_base::in | std::ios_base::out, window)
    {
    }
};

} // namespace

TEST(MemoryBuffer, KeepsEveryByteInOrder)
{
    omemorystream out;
    out << "abc" << 12;
    out.put('\0');
    out.write("xyz", 3);
    const std::string big(100000, 'q');
    out << big;
    EXPECT_TRUE(out.good());
    EXPECT_EQ(out.str(), std::string("abc12\0xyz", 9) + big);
    EXPECT_EQ(omemorystream().str(), "");
}

TEST(MemoryBuffer, GrowsByHalfFromThirtyTwoBytes)
{
    omemorystream out;
    out.put('a');
    EXPECT_EQ(out.rdbuf()->length(), 32u);
    EXPECT_EQ(out.str(), "a");
    std::vector<uint64_t> lengths;
    for (int i = 1; i < 100; ++i) {
        out.put(char('a' + i % 26));
        if (lengths.empty() || lengths.back() != out.rdbuf()->length()) lengths.push_back(out.rdbuf()->length());
    }
    EXPECT_EQ(lengths, (std::vector<uint64_t>{32, 64, 96, 144}));
    EXPECT_EQ(out.str().size(), 100u);
}

TEST(MemoryBuffer, WritingEndOfFileWritesNothing)
{
    memory_buffer b;
    EXPECT_EQ(b.sputc('x'), 'x');
    struct Access : memory_buffer {
        using memory_buffer::overflow;
    };
    Access a;
    EXPECT_EQ(a.overflow(std::char_traits<char>::eof()), 0);
    EXPECT_EQ(a.str(), "");
}

TEST(MemoryBuffer, ReadsExactlyWhatWasWritten)
{
    memory_buffer b;
    std::iostream s(&b);
    s.write("0123456789", 10);
    EXPECT_EQ(b.length(), 32u);
    char got[32] = {};
    s.read(got, sizeof got);
    EXPECT_EQ(s.gcount(), 10);
    EXPECT_EQ(std::string(got, 10), "0123456789");
    EXPECT_TRUE(s.eof());
}

TEST(MemoryBuffer, Seeks)
{
    memory_buffer b;
    std::iostream s(&b);
    s.write("0123456789", 10);
    EXPECT_EQ(b.pubseekoff(0, std::ios_base::end, std::ios_base::in), 10);
    EXPECT_EQ(b.pubseekoff(1, std::ios_base::end, std::ios_base::in), -1);
    EXPECT_EQ(b.pubseekoff(0, std::ios_base::cur, std::ios_base::in | std::ios_base::out), -1);
    EXPECT_EQ(b.pubseekpos(4, std::ios_base::in), 4);
    EXPECT_EQ(b.sgetc(), '4');
    EXPECT_EQ(b.pubseekpos(11, std::ios_base::in), -1);
    EXPECT_EQ(b.sgetc(), '4'); // a failed seek moves nothing
    // Overwriting from the start keeps the length of the data.
    EXPECT_EQ(b.pubseekpos(0, std::ios_base::out), 0);
    b.sputn("ab", 2);
    EXPECT_EQ(b.str(), "ab23456789");
}

TEST(MemoryBuffer, PutBack)
{
    memory_buffer b;
    std::iostream s(&b);
    s.write("abc", 3);
    EXPECT_EQ(b.sbumpc(), 'a');
    EXPECT_EQ(b.sputbackc('z'), 'z'); // a different byte is fine in a writable buffer
    EXPECT_EQ(b.str(), "zbc");
    EXPECT_EQ(b.sputbackc('q'), std::char_traits<char>::eof()); // at the storage start

    memory_buffer constant(std::ios_base::in);
    EXPECT_EQ(constant.sputc('x'), std::char_traits<char>::eof());
}

TEST(MemoryBuffer, ContentBeyondOneWindowReadsBackByteForByte)
{
    SmallWindowBuffer b(7);
    std::iostream s(&b);
    std::string data;
    for (int i = 0; i < 5000; ++i) data += char('A' + (i * 7) % 53);
    s.write(data.data(), static_cast<std::streamsize>(data.size()));
    ASSERT_TRUE(s.good());
    EXPECT_EQ(b.str(), data);
    std::string back(data.size(), '\0');
    s.read(back.data(), static_cast<std::streamsize>(back.size()));
    EXPECT_EQ(back, data);
    EXPECT_EQ(b.pubseekpos(4321, std::ios_base::in), 4321);
    EXPECT_EQ(b.sgetc(), data[4321]);
    EXPECT_EQ(b.pubseekoff(-3, std::ios_base::end, std::ios_base::in), 4997);
    EXPECT_EQ(b.sbumpc(), data[4997]);
}
