#include "base/values/elements.h"
#include "base/values/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

enum class Mode : int32_t { A = 1 };

} // namespace

template <>
struct omb::VariantCustomType<Mode> : omb::VariantCustomTypeBase<Mode> {};

using namespace omb;

namespace {

constexpr double two31 = 2147483648.0;
constexpr double two63 = 9223372036854775808.0;
constexpr double two64 = 18446744073709551616.0;
const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

template <class D>
D first(const Variant& source, Variant::Type target)
{
    const Variant r = Variant::convert(source, target);
    EXPECT_EQ(r.typeCode(), target);
    EXPECT_EQ(r.count(), source.count());
    return r.valueAs<D>(target);
}

uint16_t halfBits(const Variant& source)
{
    return first<half>(source, Variant::Half).bits();
}

} // namespace

TEST(VariantConvert, ResultKeepsTheRequestedCodeAndCount)
{
    const Variant five(std::vector<int>{1, 2, 3, 4, 5});
    const Variant d = Variant::convert(five, Variant::Double);
    EXPECT_EQ(d.typeCode(), Variant::Double);
    EXPECT_EQ(d.count(), 5u);
    EXPECT_EQ(d.toDoubleArray(), (std::vector<double>{1, 2, 3, 4, 5}));

    const Variant one = Variant::convert(Variant(4), Variant::DoubleArray);
    EXPECT_EQ(one.typeCode(), Variant::DoubleArray);
    EXPECT_EQ(one.count(), 1u);

    const Variant none = Variant::convert(Variant(std::vector<int>{}), Variant::Double);
    EXPECT_EQ(none.typeCode(), Variant::Double);
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(none.data(), nullptr);

    const Variant twin = Variant::convert(Variant(2.5f), Variant::FloatArray);
    EXPECT_EQ(twin.typeCode(), Variant::FloatArray);
    EXPECT_EQ(twin.toFloatArray(), std::vector<float>{2.5f});
}

TEST(VariantConvert, ImpossibleConversionsGiveEmpty)
{
    EXPECT_FALSE(Variant::convert(Variant(Mode::A), Variant::Int).isValid());
    EXPECT_FALSE(Variant::convert(Variant(Mode::A), Variant::Double).isValid());
    EXPECT_FALSE(Variant::convert(Variant(1), Variant::typeCodeOf<Mode>()).isValid());
    EXPECT_FALSE(Variant::convert(Variant(Mode::A), Variant::typeCodeOf<Mode>() + 1).isValid());
    EXPECT_FALSE(Variant::convert(Variant(1), 40).isValid());
    EXPECT_FALSE(Variant::convert(Variant(1), Variant::Empty).isValid());
    EXPECT_FALSE(Variant::convert(Variant(), Variant::Int).isValid());
    EXPECT_FALSE(Variant::convert(Variant("1"), Variant::typeCodeOf<Mode>()).isValid());
    // Same code: a copy, custom values cloned.
    const Variant m(Mode::A);
    EXPECT_EQ(Variant::convert(m, m.typeCode()), m);
}

TEST(VariantConvert, IntegersWrapAndExtend)
{
    EXPECT_EQ(first<uint8_t>(Variant(300), Variant::UChar), 44);
    EXPECT_EQ(first<int8_t>(Variant(300), Variant::SChar), 44);
    EXPECT_EQ(first<int8_t>(Variant(200), Variant::SChar), -56);
    EXPECT_EQ(first<int16_t>(Variant(70000), Variant::Short), 4464);
    EXPECT_EQ(first<uint64_t>(Variant(static_cast<char>(-1)), Variant::UInt64), UINT64_MAX);
    EXPECT_EQ(first<int16_t>(Variant(static_cast<char>(-1)), Variant::Short), -1);
    EXPECT_EQ(first<uint16_t>(Variant(static_cast<char>(-1)), Variant::UShort), 65535);
    EXPECT_EQ(first<uint32_t>(Variant(static_cast<short>(-2)), Variant::UInt), 4294967294u);
    EXPECT_EQ(first<uint32_t>(Variant(-1), Variant::UInt), 4294967295u);
    EXPECT_EQ(first<int8_t>(Variant(static_cast<unsigned char>(255)), Variant::Char), -1);
    EXPECT_EQ(first<int32_t>(Variant((int64_t(1) << 40) + 5), Variant::Int), 5);
    EXPECT_EQ(first<int32_t>(Variant(3000000000u), Variant::Long), -1294967296);
    EXPECT_EQ(first<uint64_t>(Variant(static_cast<unsigned short>(65535)), Variant::UInt64), 65535u);
}

TEST(VariantConvert, BoolIsANonZeroTest)
{
    EXPECT_TRUE(first<bool>(Variant(256), Variant::Bool));
    EXPECT_FALSE(first<bool>(Variant(0), Variant::Bool));
    EXPECT_TRUE(first<bool>(Variant(kNan), Variant::Bool));
    EXPECT_FALSE(first<bool>(Variant(-0.0f), Variant::Bool));
    EXPECT_FALSE(first<bool>(Variant(half(-0.0f)), Variant::Bool));
    EXPECT_TRUE(first<bool>(Variant(half(std::nanf(""))), Variant::Bool));
    EXPECT_TRUE(first<bool>(Variant(0.25), Variant::BoolArray));
    EXPECT_EQ(first<float>(Variant(true), Variant::Float), 1.0f);
    EXPECT_EQ(first<double>(Variant(false), Variant::Double), 0.0);
    EXPECT_EQ(first<uint8_t>(Variant(true), Variant::UChar), 1);
    EXPECT_EQ(first<int64_t>(Variant(true), Variant::Int64), 1);
    EXPECT_EQ(halfBits(Variant(true)), half(1.0f).bits());
}

TEST(VariantConvert, FloatingTruncationThroughInt32)
{
    struct Case {
        double value;
        int32_t toInt;
        int16_t toShort;
        uint8_t toUChar;
        int8_t toSChar;
    };
    const Case cases[] = {
        {3.9, 3, 3, 3, 3},
        {-3.9, -3, -3, 253, -3},
        {200.7, 200, 200, 200, -56},
        {300.5, 300, 300, 44, 44},
        {-1.5, -1, -1, 255, -1},
        {kNan, INT32_MIN, 0, 0, 0},
        {kInf, INT32_MIN, 0, 0, 0},
        {-kInf, INT32_MIN, 0, 0, 0},
        {3e9, INT32_MIN, 0, 0, 0},
        {two31, INT32_MIN, 0, 0, 0},
        {-two31, INT32_MIN, 0, 0, 0},
        {two31 - 0.5, INT32_MAX, -1, 255, -1},
        {-two31 - 0.5, INT32_MIN, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        for (const Variant& v : {Variant(c.value), Variant(static_cast<float>(c.value))}) {
            if (v.typeCode() == Variant::Float && double(float(c.value)) != c.value && std::isfinite(c.value))
                continue; // not representable in single precision
            EXPECT_EQ(first<int32_t>(v, Variant::Int), c.toInt);
            EXPECT_EQ(first<int32_t>(v, Variant::Long), c.toInt);
            EXPECT_EQ(first<int16_t>(v, Variant::Short), c.toShort);
            EXPECT_EQ(first<uint8_t>(v, Variant::UChar), c.toUChar);
            EXPECT_EQ(first<int8_t>(v, Variant::SChar), c.toSChar);
        }
    }
    EXPECT_EQ(first<uint16_t>(Variant(3e9f), Variant::UShort), 0);
}

TEST(VariantConvert, FloatingTruncationThroughInt64)
{
    struct Case {
        double value;
        uint32_t toUInt;
        int64_t toInt64;
        uint64_t toUInt64;
    };
    const Case cases[] = {
        {-1.0, 4294967295u, -1, UINT64_MAX},
        {two31 * 2 + 7.9, 7, 4294967303ll, 4294967303ull},
        {3e9, 3000000000u, 3000000000ll, 3000000000ull},
        {kNan, 0, INT64_MIN, uint64_t(1) << 63},
        {1e20, 0, INT64_MIN, uint64_t(1) << 63},
        {-1e20, 0, INT64_MIN, uint64_t(1) << 63},
        {-two63, 0, INT64_MIN, uint64_t(1) << 63},
        {1.5e19, 0, INT64_MIN, 15000000000000000000ull},
        {two63, 0, INT64_MIN, uint64_t(1) << 63},
        {two64, 0, INT64_MIN, uint64_t(1) << 63},
        {kInf, 0, INT64_MIN, uint64_t(1) << 63},
        {-kInf, 0, INT64_MIN, uint64_t(1) << 63},
        {two64 - 2048, 0, INT64_MIN, 18446744073709549568ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Variant v(c.value);
        EXPECT_EQ(first<uint32_t>(v, Variant::UInt), c.toUInt);
        EXPECT_EQ(first<uint32_t>(v, Variant::ULong), c.toUInt);
        EXPECT_EQ(first<int64_t>(v, Variant::Int64), c.toInt64);
        EXPECT_EQ(first<uint64_t>(v, Variant::UInt64), c.toUInt64);
    }
    EXPECT_EQ(first<int64_t>(Variant(half(1.5f)), Variant::Int64), 1);
}

TEST(VariantConvert, NearestFloatingValues)
{
    EXPECT_EQ(first<float>(Variant((1 << 24) + 1), Variant::Float), 16777216.0f);
    EXPECT_EQ(first<float>(Variant(4294967295u), Variant::Float), 4294967296.0f);
    EXPECT_EQ(first<float>(Variant(UINT64_MAX), Variant::Float), 18446744073709551616.0f);
    EXPECT_EQ(first<double>(Variant(UINT64_MAX), Variant::Double), two64);
    EXPECT_EQ(first<double>(Variant(INT64_MIN), Variant::Double), -two63);
    EXPECT_EQ(first<float>(Variant(1e300), Variant::Float), std::numeric_limits<float>::infinity());
    EXPECT_EQ(first<float>(Variant(-1e300), Variant::Float), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(first<float>(Variant(kNan), Variant::Float)));
    EXPECT_EQ(first<double>(Variant(0.1f), Variant::Double), static_cast<double>(0.1f));
}

TEST(VariantConvert, HalfGoesThroughSinglePrecision)
{
    const uint16_t posInf = 0x7c00, negInf = 0xfc00;
    EXPECT_EQ(halfBits(Variant(65520.0f)), posInf);
    EXPECT_EQ(halfBits(Variant(65519.0f)), half(65504.0f).bits());
    EXPECT_EQ(halfBits(Variant(-70000.0f)), negInf);
    EXPECT_EQ(halfBits(Variant(3e-8f)), 0x0001);
    EXPECT_EQ(halfBits(Variant(1e-8f)), 0x0000);
    EXPECT_EQ(halfBits(Variant(-1e-8f)), 0x8000);
    EXPECT_TRUE(first<half>(Variant(kNan), Variant::Half).isNan());
    // 1 + 2^-11 + 2^-40 rounds to the single 1 + 2^-11, a tie that goes to 1.0.
    EXPECT_EQ(halfBits(Variant(1.0 + std::ldexp(1.0, -11) + std::ldexp(1.0, -40))), half(1.0f).bits());
    EXPECT_EQ(halfBits(Variant(2049)), half(2048.0f).bits());
    EXPECT_EQ(halfBits(Variant(2051)), half(2052.0f).bits());
    EXPECT_EQ(halfBits(Variant((1 << 24) + 1)), posInf);
    EXPECT_EQ(halfBits(Variant(-65520)), negInf);
    EXPECT_EQ(first<int32_t>(Variant(half(1.5f)), Variant::Int), 1);
    EXPECT_EQ(first<uint8_t>(Variant(half(std::numeric_limits<float>::infinity())), Variant::UChar), 0);
    EXPECT_EQ(first<int32_t>(Variant(half(std::numeric_limits<float>::infinity())), Variant::Int), INT32_MIN);
    EXPECT_EQ(first<float>(Variant(half(0.1f)), Variant::Float), static_cast<float>(half(0.1f)));
}

TEST(VariantConvert, EveryPairAgreesWithTheElementRule)
{
    // One value per element code, converted to every code and compared with
    // elementCast on the native element, so that no pair is routed wrongly.
    const Variant sources[] = {
        Variant(true), Variant(static_cast<char>(-7)), Variant(static_cast<signed char>(-7)),
        Variant(static_cast<unsigned char>(249)), Variant(static_cast<short>(-300)),
        Variant(static_cast<unsigned short>(65000)), Variant(-70000), Variant(4000000000u),
        Variant(int64_t(-5000000000)), Variant(uint64_t(1) << 63), Variant(half(-2.5f)), Variant(-1e10f),
        Variant(3.75e9),
    };
    for (const Variant& s : sources) {
        for (int32_t target = 1; target <= 31; ++target) {
            if (target == 16) continue;
            SCOPED_TRACE(std::to_string(s.typeCode()) + " -> " + std::to_string(target));
            const Variant r = Variant::convert(s, target);
            ASSERT_EQ(r.typeCode(), target);
            ASSERT_EQ(r.count(), 1u);
            ASSERT_EQ(r.size(), Variant::elementWidth(target));
            const double asDouble = s.toDouble();
            const int32_t t = target > 16 ? target - 16 : target;
            if (s.typeCode() == Variant::Half || s.typeCode() == Variant::Float || s.typeCode() == Variant::Double) {
                switch (t) {
                case Variant::Int: EXPECT_EQ(r.toInt(), elementCast<int32_t>(asDouble)); break;
                case Variant::UInt: EXPECT_EQ(r.toUInt(), elementCast<uint32_t>(asDouble)); break;
                case Variant::UInt64: EXPECT_EQ(r.toUInt64(), elementCast<uint64_t>(asDouble)); break;
                case Variant::Short: EXPECT_EQ(r.toShort(), elementCast<int16_t>(asDouble)); break;
                default: break;
                }
            } else {
                const int64_t asInt = s.toInt64();
                const uint64_t asUInt = s.toUInt64();
                switch (t) {
                case Variant::Bool: EXPECT_EQ(r.toBool(), asInt != 0); break;
                case Variant::Char:
                case Variant::SChar: EXPECT_EQ(r.toSChar(), static_cast<signed char>(asInt)); break;
                case Variant::UChar: EXPECT_EQ(r.toUChar(), static_cast<unsigned char>(asInt)); break;
                case Variant::Short: EXPECT_EQ(r.toShort(), static_cast<int16_t>(asInt)); break;
                case Variant::UShort: EXPECT_EQ(r.toUShort(), static_cast<uint16_t>(asInt)); break;
                case Variant::Int:
                case Variant::Long: EXPECT_EQ(r.toInt(), static_cast<int32_t>(asInt)); break;
                case Variant::UInt:
                case Variant::ULong: EXPECT_EQ(r.toUInt(), static_cast<uint32_t>(asInt)); break;
                case Variant::Int64: EXPECT_EQ(r.toInt64(), asInt); break;
                case Variant::UInt64: EXPECT_EQ(r.toUInt64(), asUInt); break;
                default: break;
                }
            }
        }
    }
}

TEST(VariantConvert, ConvertToInPlace)
{
    Variant v(2.5);
    EXPECT_TRUE(v.convertTo(Variant::Double));
    EXPECT_EQ(v.toDouble(), 2.5);
    EXPECT_TRUE(v.convertTo(Variant::Int));
    EXPECT_EQ(v.typeCode(), Variant::Int);
    EXPECT_EQ(v.toInt(), 2);

    Variant empty;
    EXPECT_FALSE(empty.convertTo(Variant::Int));
    EXPECT_TRUE(empty.convertTo(Variant::Empty));

    Variant custom(Mode::A);
    EXPECT_FALSE(custom.convertTo(Variant::Int));
    EXPECT_FALSE(custom.isValid());

    Variant text("abc");
    EXPECT_TRUE(text.convertTo(Variant::Double));
    EXPECT_EQ(text.typeCode(), Variant::Double);
    EXPECT_EQ(text.toDouble(), 0.0);
}
