#include "base/values/data_type.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <stdexcept>
#include <string>

using namespace omb;

TEST(DataType, DescriptorTable)
{
    struct Row {
        DataType type;
        uint64_t bytes;
        double minValue;
        double maxValue;
        bool isInteger;
        const char* name;
        const char* shortName;
    };
    const Row rows[] = {
        {DataTypeUndefined, 0, 0, 0, false, "undefined", "undefined"},
        {DataType8i, 1, -128, 127, true, "int8", "8i"},
        {DataType8u, 1, 0, 255, true, "uint8", "8u"},
        {DataType16i, 2, -32768, 32767, true, "int16", "16i"},
        {DataType16u, 2, 0, 65535, true, "uint16", "16u"},
        {DataType16f, 2, 5.96046448e-08, 65504, false, "float16", "16f"},
        {DataType32i, 4, -2147483648.0, 2147483647.0, true, "int32", "32i"},
        {DataType32u, 4, 0, 4294967295.0, true, "uint32", "32u"},
        {DataType32f, 4, 1.1754943508222875e-38, 3.4028234663852886e+38, false, "float32", "32f"},
        {DataType64i, 8, -9223372036854775808.0, std::ldexp(1.0, 63), true, "int64", "64i"},
        {DataType64u, 8, 0, std::ldexp(1.0, 64), true, "uint64", "64u"},
        {DataType64f, 8, 2.2250738585072014e-308, 1.7976931348623157e+308, false, "float64", "64f"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const DataTypeInfo info(r.type);
        EXPECT_EQ(info.type, r.type);
        EXPECT_EQ(info.bytes, r.bytes);
        EXPECT_EQ(info.minValue, r.minValue);
        EXPECT_EQ(info.maxValue, r.maxValue);
        EXPECT_EQ(info.isInteger, r.isInteger);
        EXPECT_STREQ(info.name, r.name);
        EXPECT_STREQ(info.shortName, r.shortName);
    }
}

TEST(DataType, HalfLowerLimitIsTheFixedDecimalNotASubnormal)
{
    const DataTypeInfo info(DataType16f);
    EXPECT_EQ(std::bit_cast<uint64_t>(info.minValue), 0x3e700000001c5f68ull);
    EXPECT_NE(info.minValue, std::ldexp(1.0, -24));
    EXPECT_GT(DataTypeInfo(DataType32f).minValue, 0.0);
}

TEST(DataType, UnknownCodesAreRefused)
{
    for (int32_t code : {12, -1, 1000}) {
        try {
            DataTypeInfo info(static_cast<DataType>(code));
            ADD_FAILURE() << "no exception for " << code;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Incorrect data type (" + std::to_string(code) + ")");
        }
        EXPECT_EQ(dataTypeToString(static_cast<DataType>(code)), "");
        EXPECT_THROW(dataTypeName(static_cast<DataType>(code)), std::runtime_error);
    }
    EXPECT_EQ(dataTypeToString(DataTypeUndefined), "");
    EXPECT_EQ(dataTypeName(DataTypeUndefined), "undefined");
    EXPECT_EQ(dataTypeName(DataType16f), "float16");
}

TEST(DataType, NamesRoundTrip)
{
    for (int32_t code = 1; code <= 11; ++code) {
        DataType back = DataType64f;
        ASSERT_TRUE(dataTypeFromName(dataTypeToString(static_cast<DataType>(code)), back));
        EXPECT_EQ(back, code);
    }
    DataType t = DataType8u;
    EXPECT_TRUE(dataTypeFromName("uint16", t));
    EXPECT_EQ(t, DataType16u);
    EXPECT_EQ(dataTypeToString(DataType16f), "float16");
}

TEST(DataType, NameLookupIsExact)
{
    for (const char* text : {"Float32", " int8", "int8 ", "undefined", "", "8u", "int"}) {
        DataType t = DataType32f;
        EXPECT_FALSE(dataTypeFromName(text, t)) << text;
        EXPECT_EQ(t, DataTypeUndefined) << text;
    }
}
