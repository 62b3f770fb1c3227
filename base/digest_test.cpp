#include "base/digest.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/io/io_test_support.h"

using namespace omb;

TEST(Md5, Rfc1321Suite)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, hex] : cases) EXPECT_EQ(toHex(md5(text)), hex) << text;
}

TEST(Md5, PiecesEqualWholeAndFinishClears)
{
    const std::string message = test::mixedBytes(1000, 7);
    const std::string whole = md5(message);
    for (const size_t piece : {1, 55, 56, 63, 64, 65}) {
        Md5 context;
        for (size_t pos = 0; pos < message.size(); pos += piece) context.update(message.substr(pos, piece));
        EXPECT_EQ(context.digest(), whole) << piece;
        EXPECT_EQ(context.digest(), whole);
        uint8_t out[16];
        EXPECT_EQ(context.finish(out), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), whole);
        const std::string zeros(sizeof context, '\0');
        EXPECT_EQ(std::memcmp(&context, zeros.data(), sizeof context), 0);
        EXPECT_EQ(context.reset(), 0);
        EXPECT_EQ(toHex(context.digest()), "d41d8cd98f00b204e9800998ecf8427e");
    }
    // Lengths around the padding boundary against md5sum.
    OMB_REQUIRE_TOOL("md5sum");
    test::ScratchDir dir;
    for (const size_t n : {55, 56, 57, 63, 64, 119, 120, 1000}) {
        test::writeBytes(dir.file("m"), message.substr(0, n));
        std::string out;
        ASSERT_EQ(test::run("md5sum " + test::shellQuote(dir.file("m")), &out), 0);
        EXPECT_EQ(toHex(md5(message.substr(0, n))), out.substr(0, 32)) << n;
    }
}

TEST(Md5, HexOfBytes)
{
    EXPECT_EQ(toHex(""), "");
    EXPECT_EQ(toHex(std::string("\x00\x0f\xf0\xff", 4)), "000ff0ff");
}
