#include "base/io/memory_buffer.h"

#include <gtest/gtest.h>

using namespace omb;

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
