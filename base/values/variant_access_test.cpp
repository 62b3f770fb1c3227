#include "base/values/variant.h"

#include <gtest/gtest.h>

namespace {

enum class Quality : int32_t { Low = 1, High = 3 };

} // namespace

template <>
struct omb::VariantCustomType<Quality> : omb::VariantCustomTypeBase<Quality> {};

using namespace omb;

namespace {

// Every named accessor of a value that holds nothing readable as a number.
void expectAllZero(const Variant& v, const std::vector<std::string>& expectedList)
{
    EXPECT_FALSE(v.toBool());
    EXPECT_EQ(v.toChar(), 0);
    EXPECT_EQ(v.toSChar(), 0);
    EXPECT_EQ(v.toUChar(), 0);
    EXPECT_EQ(v.toShort(), 0);
    EXPECT_EQ(v.toUShort(), 0);
    EXPECT_EQ(v.toInt(), 0);
    EXPECT_EQ(v.toUInt(), 0u);
    EXPECT_EQ(v.toLong(), 0);
    EXPECT_EQ(v.toULong(), 0u);
    EXPECT_EQ(v.toInt64(), 0);
    EXPECT_EQ(v.toUInt64(), 0u);
    EXPECT_EQ(v.toSize(), 0u);
    EXPECT_EQ(v.toHalf().bits(), 0u);
    EXPECT_EQ(v.toFloat(), 0.0f);
    EXPECT_EQ(v.toDouble(), 0.0);
    EXPECT_EQ(v.toString(), "");
    EXPECT_TRUE(v.toCharArray().empty());
    EXPECT_TRUE(v.toSCharArray().empty());
    EXPECT_TRUE(v.toUCharArray().empty());
    EXPECT_TRUE(v.toShortArray().empty());
    EXPECT_TRUE(v.toUShortArray().empty());
    EXPECT_TRUE(v.toIntArray().empty());
    EXPECT_TRUE(v.toUIntArray().empty());
    EXPECT_TRUE(v.toLongArray().empty());
    EXPECT_TRUE(v.toULongArray().empty());
    EXPECT_TRUE(v.toInt64Array().empty());
    EXPECT_TRUE(v.toUInt64Array().empty());
    EXPECT_TRUE(v.toHalfArray().empty());
    EXPECT_TRUE(v.toFloatArray().empty());
    EXPECT_TRUE(v.toDoubleArray().empty());
    EXPECT_EQ(v.toStringArray(), expectedList);
}

} // namespace

TEST(VariantAccess, EmptyAndCustomValuesReadAsZero)
{
    expectAllZero(Variant(), {});
    EXPECT_EQ(Variant().typeCode(), 0);

    const Variant custom(Quality::High);
    expectAllZero(custom, {""});
    EXPECT_EQ(custom.typeCode(), Variant::typeCodeOf<Quality>());
    EXPECT_EQ(custom.value<Quality>(), Quality::High);
}

TEST(VariantAccess, IntReadsAsEveryType)
{
    const Variant v(42);
    EXPECT_EQ(v.toInt(), 42);
    EXPECT_EQ(v.toDouble(), 42.0);
    EXPECT_EQ(v.toString(), "42");
    EXPECT_TRUE(v.toBool());
    EXPECT_EQ(v.toIntArray(), std::vector<int32_t>{42});
    EXPECT_EQ(v.toStringArray(), std::vector<std::string>{"42"});
    EXPECT_EQ(v.toHalf().bits(), half(42.0f).bits());
    // The value is not changed by a read through another code.
    EXPECT_EQ(v.typeCode(), Variant::Int);
}

TEST(VariantAccess, TextsReadAsNumbers)
{
    EXPECT_EQ(Variant("12abc").toInt(), 12);
    EXPECT_EQ(Variant("abc").toInt(), 0);
    EXPECT_TRUE(Variant("true").toBool());
    EXPECT_FALSE(Variant("TRUE").toBool());
    EXPECT_EQ(Variant("1;2;3").toInt(), 1);
    EXPECT_EQ(Variant("1;2;3").toIntArray(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Variant("abc").toIntArray(), std::vector<int32_t>{0});
    EXPECT_EQ(Variant("abc").toString(), "abc");
    EXPECT_EQ(Variant("a;b").toStringArray(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Variant(std::string("ab\0cd", 5)).toString(), "ab");
    EXPECT_EQ(Variant("0.1").toFloat(), 0.1f);
}

TEST(VariantAccess, ArraysReadAsTheirFirstElement)
{
    EXPECT_EQ(Variant(std::vector<int>{}).toInt(), 0);
    EXPECT_TRUE(Variant(std::vector<int>{}).toIntArray().empty());
    EXPECT_EQ(Variant(std::vector<int>{5, 6}).toDouble(), 5.0);
    const Variant d(std::vector<double>{0.5, 0.25});
    EXPECT_EQ(d.toString(), "0.5;0.25");
    EXPECT_EQ(d.toDouble(), 0.5);
    EXPECT_EQ(Variant(2.5).toDoubleArray(), std::vector<double>{2.5});
    const Variant list(std::vector<std::string>{"a", "", "bc"});
    EXPECT_EQ(list.toStringArray(), (std::vector<std::string>{"a", "", "bc"}));
    EXPECT_EQ(list.toString(), "a;;bc");
    EXPECT_EQ(Variant(0.1).toFloat(), 0.1f);
}

TEST(VariantAccess, SizeAndUInt64Agree)
{
    for (const Variant& v : {Variant(-1), Variant(UINT64_MAX), Variant("77"), Variant(1e19), Variant()})
        EXPECT_EQ(v.toSize(), v.toUInt64());
}

TEST(VariantAccess, TypedValueReads)
{
    const Variant v(std::vector<int>{3, 4});
    EXPECT_EQ(v.value<int>(), 3);
    EXPECT_EQ(v.value<double>(), 3.0);
    EXPECT_EQ(v.value<std::string>(), "3;4");
    EXPECT_EQ(v.value<std::vector<float>>(), (std::vector<float>{3, 4}));
    EXPECT_EQ(v.value<std::vector<std::string>>(), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(v.value<std::vector<long>>(), (std::vector<long>{3, 4}));
    EXPECT_EQ(Variant(uint64_t(1) << 40).value<unsigned long long>(), uint64_t(1) << 40);
    EXPECT_EQ(Variant("-5").value<long>(), -5);
    EXPECT_EQ(Variant(true).value<bool>(), true);
    EXPECT_EQ(Variant(1.5).value<half>(), half(1.5f));
}
