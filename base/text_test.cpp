#include "base/text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "base/io/io_test_support.h"

using namespace omb;
using Parts = std::vector<std::string>;

TEST(Text, SplitStringTokenizeAndSplitLines)
{
    struct Case {
        std::string text, sep;
        bool keep;
        Parts parts;
    };
    const std::vector<Case> cases = {
        {"a,,b,", ",", true, {"a", "", "b", ""}},
        {"a,,b,", ",", false, {"a", "b"}},
        {";a;", ";", true, {"", "a", ""}},
        {";a;", ";", false, {"a"}},
        {"", ";", true, {""}},
        {"", ";", false, {}},
        {"ab", "abc", true, {"ab"}},
        {"x; y; ", "; ", true, {"x", "y", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitString(c.text, c.sep, c.keep), c.parts) << c.text;

    EXPECT_EQ(tokenize("  a  b ", " "), (Parts{"a", "b"}));
    EXPECT_EQ(tokenize("a\tb c", " \t"), (Parts{"a", "b", "c"}));
    EXPECT_EQ(tokenize("abc", ""), (Parts{"abc"}));
    EXPECT_EQ(tokenize("", ""), (Parts{}));
    EXPECT_EQ(tokenize(" ", " "), (Parts{}));

    EXPECT_EQ(splitLines("a\r\n\r\nb\n"), (Parts{"a", "", "b", ""}));
    EXPECT_EQ(splitLines("a\n\rb"), (Parts{"a", "b"}));
    EXPECT_EQ(splitLines("a\rb\n\nc"), (Parts{"a", "b", "", "c"}));
    EXPECT_EQ(splitLines("a\n\n\rb"), (Parts{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), (Parts{""}));

    EXPECT_EQ(joinStrings({}, ";"), "");
    EXPECT_EQ(joinStrings({"a"}, ";"), "a");
    EXPECT_EQ(joinStrings({"a", "", "c"}, ", "), "a, , c");
}

TEST(Text, TrimCaseAndAffixes)
{
    EXPECT_EQ(trimString(" \t a b \r\n"), "a b");
    EXPECT_EQ(trimString("\v x \f"), "\v x \f");
    EXPECT_EQ(trimString(" \r\n\t"), "");
    EXPECT_EQ(toLower("AbC.JPG \xC3\x89"), "abc.jpg \xC3\x89");
    EXPECT_EQ(toUpper("abc-1"), "ABC-1");
    EXPECT_TRUE(startsWith("abc", ""));
    EXPECT_TRUE(startsWith("abc", "ab"));
    EXPECT_FALSE(startsWith("a", "ab"));
    EXPECT_TRUE(endsWith("abc", "bc"));
    EXPECT_FALSE(endsWith("c", "bc"));
    EXPECT_EQ(removeSuffix("scene.obj", ".obj"), "scene");
    EXPECT_EQ(removeSuffix("scene.obj", ".ply"), "scene.obj");
}

TEST(Text, ReplaceAndStringArg)
{
    struct Case {
        std::string text, search, replacement, result;
        size_t count;
    };
    const std::vector<Case> cases = {
        {"aaa", "aa", "b", "ba", 1},
        {"aaa", "aa", "aa", "aaa", 1},
        {"a.b.c", ".", "..", "a..b..c", 2},
        {"abc", "x", "y", "abc", 0},
        {"xx", "x", "", "", 2},
    };
    for (const auto& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(replaceAll(t, c.search, c.replacement), c.count) << c.text;
        EXPECT_EQ(t, c.result);
        EXPECT_EQ(replacedAll(c.text, c.search, c.replacement), c.result);
    }

    EXPECT_EQ(stringArg("%1 of %2", "3"), "3 of %1");
    EXPECT_EQ(stringArg(stringArg("%1 of %2", "3"), "7"), "3 of 7");
    EXPECT_EQ(stringArg("%10 %1", "x"), "x0 x");
    EXPECT_EQ(stringArg("%1", "%3"), "%2");
    EXPECT_EQ(stringArg("100%", "x"), "100%");
}

TEST(Text, GetlineAnyEol)
{
    std::istringstream in("x\r\ny");
    std::string line;
    EXPECT_TRUE(getlineAnyEol(in, line));
    EXPECT_EQ(line, "x");
    EXPECT_FALSE(in.eof());
    getlineAnyEol(in, line);
    EXPECT_EQ(line, "y");
    EXPECT_TRUE(in.eof());
    EXPECT_FALSE(in.fail());
    EXPECT_FALSE(getlineAnyEol(in, line));

    std::istringstream mixed("a\n\rb\r\rc\n");
    Parts lines;
    while (getlineAnyEol(mixed, line)) lines.push_back(line);
    EXPECT_EQ(lines, (Parts{"a", "b", "", "c"}));

    std::istringstream empty("");
    EXPECT_FALSE(getlineAnyEol(empty, line));
    EXPECT_TRUE(empty.eof());
}

TEST(Text, NaturalCompare)
{
    struct Case {
        const char *a, *b;
        int r;
    };
    const std::vector<Case> cases = {
        {"abc", "abd", -1},  {"abc", "abc", 0},   {"a2", "a10", -1},   {"a10", "a2", 1},
        {"file 2", "file10", -1}, {"img 5", "img5", 0}, {"x010", "x02", -1}, {"x01", "x012", -1},
        {"image9", "image10", -1}, {"B", "a", -1},      {"a\xC3\xA9", "a", -1}, {"", "", 0},
        {"a", "", 1},        {"a 1b", "a1 c", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(naturalCompare(c.a, c.b), c.r) << c.a << " vs " << c.b;
}

TEST(Text, PercentEncodeAndBase64)
{
    EXPECT_EQ(percentEncode("a b/c", "/", ""), "a%20b/c");
    EXPECT_EQ(percentEncode("a/b", "", ""), "a%2Fb");
    EXPECT_EQ(percentEncode("A-z_0.~", "", "."), "A-z_0%2E~");
    EXPECT_EQ(percentEncode("\xC3\xA9:", "", ""), "%C3%A9%3A");
    EXPECT_EQ(percentEncode("\xC3\xA9", "\xC3\xA9", ""), "\xC3\xA9");

    const std::vector<std::pair<std::string, std::string>> b64 = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
        {std::string("\0\xff\xfe", 3), "AP/+"},
    };
    for (const auto& [plain, coded] : b64) {
        EXPECT_EQ(base64Encode(plain), coded);
        EXPECT_EQ(base64Decode(coded), plain);
    }
    EXPECT_EQ(base64Decode("YW Jj"), "abc");
    EXPECT_EQ(base64Decode("YW\r\nJj"), "abc");
    EXPECT_EQ(base64Decode("YWJj=Zm9v"), "abc");
    EXPECT_EQ(base64Decode("YW*Jj"), "a");
}

TEST(Text, ColoursAndPacking)
{
    EXPECT_EQ(formatColorHex({255, 0, 16}), "#ff0010");
    EXPECT_EQ(formatColorHex({255, 0, 16, 128}), "#80ff0010");
    EXPECT_EQ(formatColorHex({1, 2}), "");
    using Rgba = std::array<uint8_t, 4>;
    using Rgb = std::array<uint8_t, 3>;
    EXPECT_EQ(parseColorRgba("#ff0010"), (Rgba{255, 0, 16, 255}));
    EXPECT_EQ(parseColorRgba("#80FF0010"), (Rgba{255, 0, 16, 128}));
    EXPECT_EQ(parseColorRgb("#80ff0010"), (Rgb{255, 0, 16}));
    EXPECT_EQ(parseColorRgb("ff0010"), (Rgb{0, 0, 0}));
    EXPECT_EQ(parseColorRgba("#ff001"), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(parseColorRgba("#zzzzzz"), (Rgba{0, 0, 0, 255}));

    uint8_t buf[5] = {0, 0, 0, 0, 0xAA};
    EXPECT_EQ(writeUint32Le(buf, 0x12345678), buf);
    EXPECT_EQ(buf[0], 0x78);
    EXPECT_EQ(buf[3], 0x12);
    EXPECT_EQ(buf[4], 0xAA);
    EXPECT_EQ(readUint32Le(buf), 0x12345678u);
    writeUint24Le(buf + 1, 0xFFABCDEF);
    EXPECT_EQ(readUint24Le(buf + 1), 0xABCDEFu);
    EXPECT_EQ(buf[4], 0xAA);
}

TEST(Text, WholeStringCompression)
{
    std::string data;
    for (int i = 0; i < 5000; ++i) data += "shadow " + std::to_string(i % 37) + "\n";
    const std::string gz = compressData(data);
    ASSERT_GE(gz.size(), 2u);
    EXPECT_EQ(gz.substr(0, 2), "\x1f\x8b");
    EXPECT_LT(gz.size(), data.size() / 4);
    EXPECT_EQ(decompressData(gz), data);
    EXPECT_EQ(compressData(data, true), gz);

    const std::string raw = compressData(data, false);
    EXPECT_NE(raw.substr(0, 2), "\x1f\x8b");
    EXPECT_EQ(decompressData(raw, false), data);
    EXPECT_EQ(decompressData(compressData("", true)), "");

    EXPECT_EQ(test::messageOf([&] { decompressData(raw, true); }),
              "Invalid gzip data (" + std::to_string(raw.size()) + " bytes)");
    EXPECT_EQ(test::messageOf([&] { decompressData(gz.substr(0, 20)); }),
              "Can't uncompress gzip data (20 bytes, error -5)");
}

TEST(Text, CompressedDataPassesGzipTool)
{
    OMB_REQUIRE_TOOL("gzip");
    const std::string data = "albedo\n" + std::string(1000, 'x');
    test::ScratchDir dir;
    test::writeBytes(dir.file("a.gz"), compressData(data));
    std::string out;
    EXPECT_EQ(test::run("gzip -dc < " + test::shellQuote(dir.file("a.gz")), &out), 0);
    EXPECT_EQ(out, data);
}
