#include "base/geom/utf8.h"

#include <gtest/gtest.h>

#include "base/url_reader.h"

using namespace omb;
using namespace omb::utf8;

namespace {
struct ReverseCodec : Codec {
    void toLower(std::string& out, const std::string& in) const override { out = "lower:" + in; }
    void toUpper(std::string& out, const std::string& in) const override { out = "upper:" + in; }
};

struct CodecScope {
    Codec* previous;
    explicit CodecScope(Codec* c) : previous(installCodec(c)) {}
    ~CodecScope() { installCodec(previous); }
};
} // namespace

TEST(Utf8, CaseMappingWithAndWithoutCodec)
{
    EXPECT_EQ(toLowerPath("ABC.JPG"), "abc.jpg");
    EXPECT_EQ(toUpperPath("abc.jpg"), "ABC.JPG");
    ReverseCodec codec;
    {
        CodecScope scope(&codec);
        EXPECT_EQ(installedCodec(), &codec);
        EXPECT_EQ(toLowerPath("ABC.JPG"), "lower:ABC.JPG");
        EXPECT_EQ(toUpperPath("x"), "upper:x");
    }
    EXPECT_EQ(installedCodec(), nullptr);
}

TEST(Utf8, WideConversions)
{
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80/z";
    const std::wstring wide = utf8ToWide(text);
    EXPECT_EQ(wide, (std::wstring{L'a', 0xE9, 0x20AC, 0x1F600, L'/', L'z'}));
    EXPECT_EQ(wideToUtf8(wide), text);

    EXPECT_EQ(utf8ToWide(std::string("ab\0cd", 5)), L"ab");
    EXPECT_EQ(wideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
    EXPECT_EQ(utf8ToWide(""), L"");

    // Invalid sequences: one replacement per maximal broken prefix.
    struct Case {
        std::string in;
        std::wstring out;
    };
    const std::vector<Case> cases = {
        {"a\xC3" "a", {L'a', 0xFFFD, L'a'}},
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},
        {"\xE2\x82", {0xFFFD}},
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
        {"\x80x", {0xFFFD, L'x'}},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToWide(c.in), c.out);

    EXPECT_EQ(wideToUtf8(std::wstring{0xD800, L'x'}), "\xEF\xBF\xBDx");
    EXPECT_EQ(wideToUtf8(std::wstring{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
    EXPECT_EQ(wideToUtf8(std::wstring{static_cast<wchar_t>(0x110000)}), "\xEF\xBF\xBD");
}

TEST(Utf8, SanitizeAndLength)
{
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"A\xC3\xA9", "A\xC3\xA9"},
        {"A\xC3" "A", "A?A"},
        {"\xE2\x82", "??"},
        {"\xC0\xAF", "??"},
        {"\xF5\x80", "??"},
        {"\xE0\x80\x80", "\xE0\x80\x80"}, // overlong passes: only the lead range is checked
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sanitizeUtf8(c.in), c.out);

    EXPECT_EQ(utf8Length(""), 0u);
    EXPECT_EQ(utf8Length("\xC3\xA9"), 1u);
    EXPECT_EQ(utf8Length("\x80\x80"), 2u);
    EXPECT_EQ(utf8Length("a\xF0\x9F\x98\x80z"), 3u);
}

TEST(Utf8, DigitRunsAndClasses)
{
    EXPECT_EQ(compareDigitRunsByValue("123", "99"), 1);
    EXPECT_EQ(compareDigitRunsByValue("12", "13"), -1);
    EXPECT_EQ(compareDigitRunsByValue("42x", "42"), 0);
    EXPECT_EQ(compareDigitRunsByValue("19", "21"), -1);
    EXPECT_EQ(compareDigitRunsAsFraction("05", "1"), -1);
    EXPECT_EQ(compareDigitRunsAsFraction("01", "012"), -1);
    EXPECT_EQ(compareDigitRunsAsFraction("012", "01"), 1);
    EXPECT_EQ(compareDigitRunsAsFraction("007", "007a"), 0);

    EXPECT_TRUE(isBlankOrControl('\t'));
    EXPECT_TRUE(isBlankOrControl('\n'));
    EXPECT_TRUE(isBlankOrControl(' '));
    EXPECT_FALSE(isBlankOrControl('\0'));
    EXPECT_FALSE(isBlankOrControl('!'));
    EXPECT_TRUE(isAsciiDigit('0'));
    EXPECT_FALSE(isAsciiDigit('a'));
}

TEST(Utf8, UrlReaderSlot)
{
    struct Reader : DownloadManager {
        std::string download(const std::string& url) override { return url; }
    } reader;
    EXPECT_EQ(installedUrlReader(), nullptr);
    installUrlReader(&reader);
    EXPECT_EQ(installedUrlReader(), &reader);
    installUrlReader(nullptr);
    EXPECT_EQ(installedUrlReader(), nullptr);

    EXPECT_TRUE(isHttpUrl("http://x"));
    EXPECT_TRUE(isHttpUrl("https://x/y"));
    EXPECT_FALSE(isHttpUrl("HTTP://x"));
    EXPECT_FALSE(isHttpUrl("ftp://x"));
    EXPECT_FALSE(isHttpUrl("http:/x"));
}
