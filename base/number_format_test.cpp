#include "base/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
// GCC 12 flags a std::function in libstdc++'s regex automaton as maybe uninitialized: a false positive there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

using namespace omb;

TEST(NumberFormat, Numbers)
{
    EXPECT_EQ(numberToString(1.5, 'f', 2), "1.50");
    EXPECT_EQ(numberToString(1234.56, 'e', 3), "1.235e+03");
    EXPECT_EQ(numberToString(1234.56, 'g', 3), "1.23e+03");
    EXPECT_EQ(numberToString(0.25, 'x', 6), "0.25");

    struct Case {
        double x;
        int digits;
        std::string text;
    };
    const std::vector<Case> cases = {
        {9.9996, 3, "10.0"},     {0.0001234, 3, "0.000123"}, {123.456, 4, "123.5"}, {-1.5, 3, "-1.50"},
        {1234567.0, 3, "1.23e+06"}, {0.0, 3, "0"},          {123.0, 3, "123"},     {99.96, 3, "100"},
        {1e-9, 3, "1e-09"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatSignificantDigits(c.x, 'g', c.digits, 2 * c.digits), c.text) << c.x;
    EXPECT_EQ(formatSignificantDigits(2.0, 'f', 3, 6), "2.000");
    EXPECT_EQ(formatSignificantDigits(std::nan(""), 'g', 3, 6), "nan");
    EXPECT_EQ(formatSignificantDigits(-INFINITY, 'g', 3, 6), "-inf");

    const std::vector<std::pair<std::string, std::string>> strip = {
        {"1.500", "1.5"}, {"2.000", "2"}, {"100", "100"}, {"0.0", "0"}, {"10.05", "10.05"}, {"000", "000"},
    };
    for (const auto& [in, out] : strip) EXPECT_EQ(stripTrailingZeros(in), out);

    EXPECT_EQ(zeroPadded(7, 5), "00007");
    EXPECT_EQ(zeroPadded(-5, 4), "00-5");
    EXPECT_EQ(zeroPadded(123456, 3), "123456");
    EXPECT_EQ(formatWithThousands(999), "999");
    EXPECT_EQ(formatWithThousands(1000), "1,000");
    EXPECT_EQ(formatWithThousands(1234567), "1,234,567");
}

TEST(NumberFormat, MemorySizesAndPercents)
{
    struct Case {
        uint64_t bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, "0 B"},          {1023, "1023 B"},          {1024, "1.00 KB"},       {1536, "1.50 KB"},
        {1048575, "1024.00 KB"}, {1048576, "1.00 MB"}, {uint64_t(3) << 30, "3.00 GB"}, {uint64_t(1) << 50, "1024.00 TB"},
        {std::numeric_limits<uint64_t>::max(), "16777216.00 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMemorySize(c.bytes), c.text);

    EXPECT_EQ(formatPercent(5, 0), "0");
    EXPECT_EQ(formatPercent(1, 3), "33");
    EXPECT_EQ(formatPercent(2, 3), "67");
    EXPECT_EQ(formatPercent(1, 200), "1");
    EXPECT_EQ(formatPercent(1e300, 1e-300), "2147483647");
    EXPECT_EQ(formatPercent(std::nan(""), 1), "0");
}

TEST(NumberFormat, Parsing)
{
    EXPECT_EQ(parseInt(" 42abc"), 42);
    EXPECT_EQ(parseInt("abc"), 0);
    EXPECT_EQ(parseInt("-17"), -17);
    EXPECT_EQ(parseInt64("9000000000x"), 9000000000LL);
    EXPECT_DOUBLE_EQ(parseDouble("\t2.5e3 m"), 2500.0);
    EXPECT_DOUBLE_EQ(parseDouble("1,5"), 1.0);
    EXPECT_EQ(parseDouble(""), 0.0);
}

TEST(NumberFormat, Times)
{
    const std::string pattern = "%Y-%m-%d %H:%M:%S";
    EXPECT_EQ(formatUtcTime(0, pattern), "1970-01-01 00:00:00");
    EXPECT_EQ(formatUtcTime(1709647629, pattern), "2024-03-05 14:07:09");
    EXPECT_EQ(formatUtcTime(std::numeric_limits<int64_t>::max(), pattern), "");

    int64_t seconds = -1;
    EXPECT_TRUE(parseUtcTime("2024-03-05 14:07:09", seconds, pattern));
    EXPECT_EQ(seconds, 1709647629);
    seconds = 5;
    EXPECT_FALSE(parseUtcTime("05.03.2024", seconds, pattern));
    EXPECT_EQ(seconds, 5);
    EXPECT_TRUE(parseLocalTime(formatLocalTime(1709647629, pattern), seconds, pattern));
    EXPECT_EQ(seconds, 1709647629);
    EXPECT_TRUE(parseLocalTime(formatLocalTime(1720000000, pattern), seconds, pattern));
    EXPECT_EQ(seconds, 1720000000);

    std::tm tm{};
    EXPECT_TRUE(parseTime("2001:02:03", tm, "%Y:%m:%d"));
    EXPECT_EQ(tm.tm_year, 101);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 3);
    EXPECT_EQ(formatTime(tm, "%d/%m/%Y"), "03/02/2001");
}

TEST(NumberFormat, Uuids)
{
    const std::regex form("[0-7][0-9a-f]{7}-[0-7][0-9a-f]{3}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-([0-7][0-9a-f]{3}){3}");
    std::string previous;
    for (int i = 0; i < 50; ++i) {
        const std::string id = makeUuid();
        EXPECT_TRUE(std::regex_match(id, form)) << id;
        EXPECT_NE(id, previous);
        previous = id;
    }
}
