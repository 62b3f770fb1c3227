#include "base/values/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

namespace {

enum class Shade : int32_t { Dark = 0, Lit = 2, Unknown = 5 };
enum class Format : int32_t { None = 0, Jpeg = 1, Tiff = 2 };

struct Point3 {
    double x = 0, y = 0, z = 0;
    bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct Camera {
    int32_t width = 0;
};

template <int N>
struct Tag {
    int32_t v = N;
    bool operator==(const Tag&) const = default;
};

} // namespace

template <>
struct omb::VariantCustomType<Shade> : omb::VariantCustomTypeBase<Shade> {};
template <>
struct omb::VariantCustomType<Format> : omb::VariantCustomTypeBase<Format> {};
template <>
struct omb::VariantCustomType<Point3> : omb::VariantCustomTypeBase<Point3> {};
// A type whose default is not its value-initialised state, and whose
// equality is not an operator.
template <>
struct omb::VariantCustomType<Camera> : omb::VariantCustomTypeBase<Camera> {
    static Camera defaultValue() { return Camera{100}; }
    static bool equal(const Camera& a, const Camera& b) { return a.width == b.width; }
};
template <int N>
struct omb::VariantCustomType<Tag<N>> : omb::VariantCustomTypeBase<Tag<N>> {};

using namespace omb;

namespace {

bool isInlineStorage(const Variant& v)
{
    const auto* p = static_cast<const unsigned char*>(v.data());
    const auto* self = reinterpret_cast<const unsigned char*>(&v);
    return p >= self && p < self + sizeof(Variant);
}

std::string bytesOf(const Variant& v)
{
    return std::string(static_cast<const char*>(v.data()), v.size());
}

} // namespace

TEST(Variant, DefaultIsEmpty)
{
    const Variant v;
    EXPECT_EQ(v.typeCode(), Variant::Empty);
    EXPECT_EQ(v.count(), 0u);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_FALSE(v.isValid());
}

TEST(Variant, ScalarCodesOfNativeTypes)
{
    struct Case {
        Variant v;
        Variant::Type type;
        uint64_t size;
    };
    const Case cases[] = {
        {Variant(true), Variant::Bool, 1},
        {Variant('a'), Variant::Char, 1},
        {Variant(static_cast<signed char>(-3)), Variant::SChar, 1},
        {Variant(static_cast<unsigned char>(3)), Variant::UChar, 1},
        {Variant(static_cast<short>(-3)), Variant::Short, 2},
        {Variant(static_cast<unsigned short>(3)), Variant::UShort, 2},
        {Variant(-3), Variant::Int, 4},
        {Variant(3u), Variant::UInt, 4},
        {Variant(int64_t(-3)), Variant::Int64, 8},
        {Variant(uint64_t(3)), Variant::UInt64, 8},
        {Variant(-3ll), Variant::Int64, 8},
        {Variant(3ull), Variant::UInt64, 8},
        {Variant(size_t(3)), Variant::UInt64, 8},
        {Variant(half(1.5f)), Variant::Half, 2},
        {Variant(1.5f), Variant::Float, 4},
        {Variant(1.5), Variant::Double, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(c.v.typeCode(), c.type);
        EXPECT_EQ(c.v.count(), 1u);
        EXPECT_EQ(c.v.size(), c.size);
        EXPECT_TRUE(isInlineStorage(c.v));
    }
    EXPECT_EQ(Variant::typeOf<std::vector<std::string>>(), Variant::StringArray);
    EXPECT_EQ(Variant::typeOf<std::vector<half>>(), Variant::HalfArray);
    EXPECT_EQ(Variant::typeOf<std::vector<signed char>>(), Variant::SCharArray);
    EXPECT_EQ(Variant::typeOf<std::string>(), Variant::String);
    EXPECT_EQ(Variant::typeCodeOf<double>(), Variant::Double);
}

TEST(Variant, TextsAlwaysOnTheHeapWithTheirZero)
{
    const Variant empty("");
    EXPECT_EQ(empty.typeCode(), Variant::String);
    EXPECT_EQ(empty.count(), 1u);
    EXPECT_EQ(empty.size(), 1u);
    EXPECT_FALSE(isInlineStorage(empty));
    EXPECT_EQ(bytesOf(empty), std::string(1, '\0'));

    const Variant abc(std::string("abc"));
    EXPECT_EQ(abc.count(), 4u);
    EXPECT_EQ(bytesOf(abc), std::string("abc\0", 4));
    EXPECT_FALSE(isInlineStorage(abc));
}

TEST(Variant, ArraysInlineUpToEightBytes)
{
    const Variant oneDouble(std::vector<double>{1.0});
    EXPECT_EQ(oneDouble.typeCode(), Variant::DoubleArray);
    EXPECT_EQ(oneDouble.count(), 1u);
    EXPECT_TRUE(isInlineStorage(oneDouble));
    EXPECT_FALSE(isInlineStorage(Variant(std::vector<double>{1.0, 2.0})));
    EXPECT_TRUE(isInlineStorage(Variant(std::vector<unsigned char>(8, 1))));
    const Variant nine(std::vector<unsigned char>(9, 1));
    EXPECT_FALSE(isInlineStorage(nine));
    EXPECT_EQ(nine.size(), 9u);

    const Variant none(std::vector<float>{});
    EXPECT_EQ(none.typeCode(), Variant::FloatArray);
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.data(), nullptr);
}

TEST(Variant, TextListsArePacked)
{
    const Variant list(std::vector<std::string>{"a", "", "bc"});
    EXPECT_EQ(list.typeCode(), Variant::StringArray);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(bytesOf(list), std::string("a\0\0bc\0", 6));

    const Variant none(std::vector<std::string>{});
    EXPECT_EQ(none.typeCode(), Variant::StringArray);
    EXPECT_EQ(none.count(), 0u);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.data(), nullptr);
}

TEST(Variant, RawDataWithScalarOrArrayCode)
{
    const int values[] = {1, 2, 3};
    const Variant scalar(values, 3, false);
    EXPECT_EQ(scalar.typeCode(), Variant::Int);
    EXPECT_EQ(scalar.count(), 3u);
    EXPECT_FALSE(isInlineStorage(scalar));
    const Variant array(values, 3, true);
    EXPECT_EQ(array.typeCode(), Variant::IntArray);
    EXPECT_EQ(bytesOf(array), bytesOf(scalar));
    EXPECT_EQ(Variant(values, 3).typeCode(), Variant::IntArray);

    const bool flags[] = {true, false};
    const Variant boolArray(flags, 2, true);
    EXPECT_EQ(boolArray.typeCode(), Variant::BoolArray);
    EXPECT_EQ(bytesOf(boolArray), std::string("\1\0", 2));
}

TEST(Variant, ResetPreparesRoom)
{
    Variant v;
    v.reset(Variant::Int, 2);
    EXPECT_EQ(v.size(), 8u);
    EXPECT_TRUE(isInlineStorage(v));
    v.reset(Variant::Int, 3);
    EXPECT_EQ(v.size(), 12u);
    EXPECT_FALSE(isInlineStorage(v));
    v.reset(Variant::String, 0);
    EXPECT_EQ(v.typeCode(), Variant::String);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.toString(), "");
    for (int32_t code : {int32_t(Variant::StringArray), int32_t(Variant::FirstCustom), 65536, -1, 40}) {
        v.reset(code, 1);
        EXPECT_FALSE(v.isValid()) << code;
        EXPECT_EQ(v.count(), 0u);
    }
    const Variant made(Variant::Double, 2);
    EXPECT_EQ(made.typeCode(), Variant::Double);
    EXPECT_EQ(made.size(), 16u);
}

TEST(Variant, ByteSizeOverflowIsOutOfMemory)
{
    Variant v(1);
    EXPECT_THROW(v.reset(Variant::Double, uint64_t(1) << 61), std::bad_alloc);
    EXPECT_FALSE(v.isValid());
}

TEST(Variant, CopiesAreDeepAndSelfAssignmentKeepsTheValue)
{
    Variant a(std::vector<int>{1, 2, 3});
    Variant b = a;
    EXPECT_EQ(a, b);
    EXPECT_NE(a.data(), b.data());
    static_cast<int*>(b.data())[0] = 9;
    EXPECT_EQ(a.toIntArray(), (std::vector<int>{1, 2, 3}));

    const void* before = a.data();
    Variant& self = a;
    a = self;
    EXPECT_EQ(a.data(), before);
    EXPECT_EQ(a.toIntArray(), (std::vector<int>{1, 2, 3}));

    Variant moved = std::move(b);
    EXPECT_EQ(moved.toIntArray(), (std::vector<int>{9, 2, 3}));
    a = Variant("x");
    EXPECT_EQ(a.toString(), "x");
    a.clear();
    EXPECT_FALSE(a.isValid());
}

TEST(Variant, EqualityComparesCodesAndBits)
{
    EXPECT_NE(Variant(0.0f), Variant(-0.0f));
    const float nan = std::nanf("");
    EXPECT_EQ(Variant(nan), Variant(nan));
    const int one = 7;
    EXPECT_NE(Variant(one), Variant(&one, 1));
    EXPECT_EQ(Variant(7), Variant(7));
    EXPECT_NE(Variant(7), Variant(7u));
    EXPECT_EQ(Variant(), Variant());
    EXPECT_EQ(Variant(std::vector<int>{}), Variant(std::vector<int>{}));
    EXPECT_NE(Variant("ab"), Variant("ac"));
}

TEST(Variant, CustomValuesAreClonedAndCompared)
{
    const int32_t code = Variant::typeCodeOf<Point3>();
    EXPECT_GE(code, 65536);
    Variant a(Point3{1, 2, 3});
    EXPECT_EQ(a.typeCode(), code);
    EXPECT_EQ(a.count(), 1u);
    EXPECT_EQ(a.size(), sizeof(Point3));

    Variant b = a;
    EXPECT_EQ(a, b);
    static_cast<Point3*>(b.data())->x = 10;
    EXPECT_EQ(a.value<Point3>().x, 1);
    EXPECT_EQ(b.value<Point3>().x, 10);
    EXPECT_NE(a, b);

    const double nan = std::nan("");
    EXPECT_NE(Variant(Point3{nan, 0, 0}), Variant(Point3{nan, 0, 0}));

    // Same integer value under two registered types: the codes differ.
    EXPECT_NE(Variant(Format::Tiff), Variant(Shade::Lit));
    EXPECT_EQ(Variant(Shade::Lit), Variant(Shade::Lit));
}

TEST(Variant, CustomReadOfAnotherTypeGivesTheDefault)
{
    EXPECT_EQ(Variant(Shade::Unknown).value<Format>(), Format::None);
    EXPECT_EQ(Variant().value<Shade>(), Shade::Dark);
    EXPECT_EQ(Variant(5).value<Shade>(), Shade::Dark);
    EXPECT_EQ(Variant(Shade::Unknown).value<Shade>(), Shade::Unknown);
    EXPECT_EQ(Variant(Format::Jpeg).value<Camera>().width, 100);
    EXPECT_EQ(Variant(Camera{640}).value<Camera>().width, 640);
}

TEST(Variant, CustomHolderOperations)
{
    Variant::CustomDataTyped<Camera> holder(Camera{7});
    const Camera other{7};
    EXPECT_TRUE(holder.equals(&other));
    EXPECT_FALSE(holder.equals(nullptr));
    auto copy = holder.clone();
    EXPECT_NE(copy->get(), holder.get());
    EXPECT_EQ(static_cast<Camera*>(copy->get())->width, 7);
}

TEST(Variant, CustomCodesFollowFirstUse)
{
    const int32_t next = Variant::nextCustomTypeCode.load();
    const int32_t first = Variant::typeCodeOf<Tag<1>>();
    const int32_t second = Variant::typeCodeOf<Tag<2>>();
    EXPECT_EQ(first, next);
    EXPECT_EQ(second, next + 1);
    EXPECT_EQ(Variant::typeCodeOf<Tag<1>>(), first);
    EXPECT_EQ(Variant::nextCustomTypeCode.load(), next + 2);
}

TEST(Variant, CustomCodesAreDistinctAcrossThreads)
{
    int32_t codes[8] = {};
    std::vector<std::thread> threads;
    threads.emplace_back([&] { codes[0] = Variant::typeCodeOf<Tag<10>>(); });
    threads.emplace_back([&] { codes[1] = Variant::typeCodeOf<Tag<11>>(); });
    threads.emplace_back([&] { codes[2] = Variant::typeCodeOf<Tag<12>>(); });
    threads.emplace_back([&] { codes[3] = Variant::typeCodeOf<Tag<13>>(); });
    threads.emplace_back([&] { codes[4] = Variant::typeCodeOf<Tag<10>>(); });
    threads.emplace_back([&] { codes[5] = Variant::typeCodeOf<Tag<11>>(); });
    threads.emplace_back([&] { codes[6] = Variant::typeCodeOf<Tag<12>>(); });
    threads.emplace_back([&] { codes[7] = Variant::typeCodeOf<Tag<13>>(); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(codes[i], codes[i + 4]);
    EXPECT_EQ(std::set<int32_t>(codes, codes + 4).size(), 4u);
}

TEST(Variant, VariantArrayTypeOfDataTypes)
{
    EXPECT_EQ(variantArrayType(DataType16f), Variant::HalfArray);
    EXPECT_EQ(variantArrayType(DataType8i), Variant::SCharArray);
    EXPECT_EQ(variantArrayType(DataType64u), Variant::UInt64Array);
    EXPECT_EQ(variantArrayType(DataTypeUndefined), Variant::Empty);
    EXPECT_EQ(variantArrayType(static_cast<DataType>(12)), Variant::Empty);
}
