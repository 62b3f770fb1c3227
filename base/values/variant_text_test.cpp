#include "base/values/elements.h"
#include "base/values/variant.h"
#include "base/values/variant_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/io/io_test_support.h"

namespace {

enum class Kind : int32_t { X = 3 };

} // namespace

template <>
struct omb::VariantCustomType<Kind> : omb::VariantCustomTypeBase<Kind> {};

using namespace omb;

namespace {

std::string text(const Variant& v)
{
    const Variant s = Variant::convert(v, Variant::String);
    EXPECT_EQ(s.typeCode(), Variant::String);
    EXPECT_EQ(s.count(), s.toString().size() + 1);
    return s.toString();
}

std::vector<std::string> list(const Variant& v)
{
    const Variant s = Variant::convert(v, Variant::StringArray);
    EXPECT_EQ(s.typeCode(), Variant::StringArray);
    return s.toStringArray();
}

template <class T>
Variant parsed(const std::string& t, Variant::Type type)
{
    Variant v = Variant::convert(Variant(t), type);
    EXPECT_EQ(v.typeCode(), type);
    return v;
}

} // namespace

TEST(VariantText, ElementTexts)
{
    EXPECT_EQ(text(Variant(42)), "42");
    EXPECT_EQ(Variant::convert(Variant(42), Variant::String).count(), 3u);
    EXPECT_EQ(text(Variant(true)), "true");
    EXPECT_EQ(text(Variant(false)), "false");
    const char bytes[] = {65, static_cast<char>(200)};
    EXPECT_EQ(text(Variant(bytes, 2)), "65;-56");
    const unsigned char ubytes[] = {65, 200};
    EXPECT_EQ(text(Variant(ubytes, 2)), "65;200");
    EXPECT_EQ(text(Variant(int64_t(INT64_MIN))), "-9223372036854775808");
    EXPECT_EQ(text(Variant(UINT64_MAX)), "18446744073709551615");
    const bool flags[] = {true, false, true};
    EXPECT_EQ(text(Variant(flags, 3, true)), "true;false;true");
    EXPECT_EQ(list(Variant(std::vector<int>{1, 2, 3})), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(text(Variant(std::vector<int>{})), "");
    EXPECT_EQ(Variant::convert(Variant(std::vector<int>{}), Variant::String).count(), 1u);
    EXPECT_TRUE(list(Variant(std::vector<int>{})).empty());
}

TEST(VariantText, FloatingValuesUseTheShortestExactText)
{
    // Scalars and arrays alike: the fewest digits that read back to the same bits.
    EXPECT_EQ(text(Variant(0.1)), "0.1");
    EXPECT_EQ(text(Variant(0.1f)), "0.1");
    EXPECT_EQ(text(Variant(half(0.1f))), "0.1");
    EXPECT_EQ(text(Variant(std::vector<double>{0.1, 2})), "0.1;2");
    EXPECT_EQ(text(Variant(std::vector<double>{1.0 / 3})), "0.3333333333333333");
    EXPECT_EQ(text(Variant(std::vector<float>{1.0f / 3})), "0.33333334");
    EXPECT_EQ(text(Variant(1e20)), "1e+20");
    EXPECT_EQ(text(Variant(100.0)), "100");
    EXPECT_EQ(text(Variant(-0.0)), "-0");
    // The shortest text that lands on the half again, as numpy prints float16.
    EXPECT_EQ(text(Variant(half(65504.0f))), "65500");
    EXPECT_EQ(text(Variant(half(std::ldexp(1.0f, -24)))), "6e-08");
    EXPECT_EQ(text(Variant(std::numeric_limits<double>::infinity())), "inf");
}

TEST(VariantText, EveryHalfReadsBackExactly)
{
    for (uint32_t bits = 0; bits < 0x10000; ++bits) {
        half h;
        h.setBits(static_cast<uint16_t>(bits));
        const Variant back = parsed<half>(text(Variant(h)), Variant::Half);
        const half r = back.toHalf();
        if (h.isNan()) EXPECT_TRUE(r.isNan()) << bits;
        else EXPECT_EQ(r.bits(), h.bits()) << bits << " " << text(Variant(h));
    }
}

TEST(VariantText, FloatsAndDoublesReadBackExactly)
{
    std::mt19937_64 random(12345);
    std::vector<double> doubles = {0.1, 1e-310, 5e-324, 1.7976931348623157e308, -2.2250738585072014e-308,
                                   std::numeric_limits<double>::infinity(), 123456789012345678.0};
    std::vector<float> floats = {0.1f, 1e-45f, 3.4028235e38f, -1.17549435e-38f, 16777217.0f};
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        const double d = std::bit_cast<double>(bits);
        const float f = std::bit_cast<float>(static_cast<uint32_t>(bits));
        if (!std::isnan(d)) doubles.push_back(d);
        if (!std::isnan(f)) floats.push_back(f);
    }
    // Through arrays, so one conversion covers the lot and ";" joins them.
    const std::vector<double> dBack = parsed<double>(text(Variant(doubles)), Variant::DoubleArray).toDoubleArray();
    ASSERT_EQ(dBack.size(), doubles.size());
    for (size_t i = 0; i < doubles.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint64_t>(dBack[i]), std::bit_cast<uint64_t>(doubles[i])) << doubles[i];
    const std::vector<float> fBack = parsed<float>(text(Variant(floats)), Variant::FloatArray).toFloatArray();
    ASSERT_EQ(fBack.size(), floats.size());
    for (size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(fBack[i]), std::bit_cast<uint32_t>(floats[i])) << floats[i];
    EXPECT_TRUE(std::isnan(parsed<double>(text(Variant(std::nan(""))), Variant::Double).toDouble()));
}

TEST(VariantText, DoubleTextsAreAsShortAsPythonRepr)
{
    // Python's repr is an independent shortest round-trip formatter: our texts
    // must read back in Python to the same value and be no longer.
    OMB_REQUIRE_TOOL("python3");
    test::ScratchDir dir;
    const std::string data = dir.file("values.txt");
    {
        std::mt19937_64 random(7);
        std::ofstream out(data);
        for (int i = 0; i < 5000; ++i) {
            double d = std::bit_cast<double>(random());
            if (!std::isfinite(d)) continue;
            if (i % 2) d = static_cast<double>(random() % 100000) / 1000.0;
            char hex[32];
            std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
            out << hex << ' ' << text(Variant(d)) << '\n';
        }
    }
    const std::string script = R"(
import struct, sys
bad = 0
for line in open(sys.argv[1]):
    h, t = line.split()
    v = struct.unpack('>d', bytes.fromhex(h))[0]
    if float(t) != v or len(t) > len(repr(v)):
        print('mismatch', h, t, repr(v)); bad += 1
sys.exit(1 if bad else 0)
)";
    test::writeBytes(dir.file("check.py"), script);
    std::string output;
    EXPECT_EQ(test::run("python3 " + test::shellQuote(dir.file("check.py")) + " " + test::shellQuote(data), &output), 0)
        << output;
}

TEST(VariantText, TextsSplitIntoElements)
{
    const Variant ints = parsed<int>("1;2;3", Variant::Int);
    EXPECT_EQ(ints.count(), 3u);
    EXPECT_EQ(ints.toIntArray(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(parsed<int>("1;2;3", Variant::IntArray).toIntArray(), (std::vector<int>{1, 2, 3}));

    const Variant empty = parsed<int>("", Variant::Int);
    EXPECT_EQ(empty.count(), 1u);
    EXPECT_EQ(empty.toInt(), 0);
    EXPECT_EQ(parsed<int>("5;", Variant::IntArray).toIntArray(), (std::vector<int>{5, 0}));
    EXPECT_EQ(parsed<int>(";", Variant::IntArray).toIntArray(), (std::vector<int>{0, 0}));

    EXPECT_EQ(list(Variant("a;b")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(text(Variant(std::vector<std::string>{"a", "", "b"})), "a;;b");
    EXPECT_EQ(list(Variant("")), std::vector<std::string>{""});
    // A StringArray parsed directly, one element per text; ";" inside a text is kept.
    EXPECT_EQ(Variant::convert(Variant(std::vector<std::string>{"1;2", "3"}), Variant::IntArray).toIntArray(),
              (std::vector<int>{1, 3}));
}

TEST(VariantText, ParsingRulesPerCode)
{
    struct Case {
        const char* text;
        Variant::Type type;
        Variant expected;
    };
    const Case cases[] = {
        {" 7", Variant::Int, Variant(7)},
        {"0x10", Variant::Int, Variant(0)},
        {"3.9", Variant::Int, Variant(3)},
        {"12abc", Variant::Int, Variant(12)},
        {"abc", Variant::Int, Variant(0)},
        {"+5", Variant::Int, Variant(5)},
        {"-1", Variant::UChar, Variant(static_cast<unsigned char>(255))},
        {"70000", Variant::Short, Variant(static_cast<short>(4464))},
        {"-1", Variant::UInt, Variant(4294967295u)},
        {" 42x", Variant::UInt, Variant(42u)},
        {"x", Variant::UInt64, Variant(uint64_t(0))},
        {"-9223372036854775808", Variant::Int64, Variant(INT64_MIN)},
        {"18446744073709551615", Variant::UInt64, Variant(UINT64_MAX)},
        {"1.5", Variant::Half, Variant(half(1.5f))},
        {"1e-8", Variant::Half, Variant(half(0.0f))},
        {"0.1", Variant::Float, Variant(0.1f)},
        {" 2.5e3", Variant::Double, Variant(2500.0)},
        {"1,5", Variant::Double, Variant(1.0)},
        {"abc", Variant::Double, Variant(0.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Variant::convert(Variant(c.text), c.type), c.expected);
    }
    // Long keeps its own code but parses as a 32-bit integer.
    const Variant l = Variant::convert(Variant("-2"), Variant::Long);
    EXPECT_EQ(l.typeCode(), Variant::Long);
    EXPECT_EQ(l.toInt(), -2);

    const Variant flags = Variant::convert(Variant("yes;no;TRUE;1;true;yes ;0"), Variant::BoolArray);
    const auto* b = static_cast<const unsigned char*>(flags.data());
    EXPECT_EQ(std::vector<unsigned char>(b, b + flags.count()), (std::vector<unsigned char>{1, 0, 0, 1, 1, 0, 0}));
}

TEST(VariantText, ParseElementFamily)
{
    EXPECT_TRUE(parseElement<bool>("yes"));
    EXPECT_FALSE(parseElement<bool>("True"));
    EXPECT_EQ(parseElement<int>(" -12z"), -12);
    EXPECT_EQ(parseElement<unsigned int>("7"), 7u);
    EXPECT_EQ(parseElement<long long>("-7"), -7);
    EXPECT_EQ(parseElement<unsigned long>("8"), 8u);
    EXPECT_EQ(parseElement<double>("0.5;"), 0.5);
    EXPECT_EQ(parseElement<float>("0.1"), 0.1f);
    EXPECT_EQ(parseElement<half>("65519").bits(), half(65504.0f).bits());
}

TEST(VariantText, CustomValuesHaveNoText)
{
    EXPECT_EQ(text(Variant(Kind::X)), "");
    EXPECT_EQ(list(Variant(Kind::X)), std::vector<std::string>{""});
}

TEST(VariantText, UserLocaleDoesNotChangeTheText)
{
    // A German locale (decimal comma) compiled for this test into a private folder.
    OMB_REQUIRE_TOOL("localedef");
    test::ScratchDir dir;
    const std::string compiled = dir.file("de_DE.UTF-8");
    // localedef may warn and still write the locale.
    test::run("localedef -i de_DE -f UTF-8 " + test::shellQuote(compiled));
    const bool built = std::filesystem::exists(compiled);
    setenv("LOCPATH", dir.path().c_str(), 1);
    const bool active = built && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::string t;
    double back = 0;
    int i = 0;
    if (active) {
        EXPECT_EQ(std::localeconv()->decimal_point, std::string(","));
        t = text(Variant(1.5));
        back = Variant("2.25").toDouble();
        i = Variant("1234").toInt();
    }
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    if (!active) OMB_SKIP_OR_FAIL("could not build a de_DE locale (package locales)");
    EXPECT_EQ(t, "1.5");
    EXPECT_EQ(back, 2.25);
    EXPECT_EQ(i, 1234);
}
