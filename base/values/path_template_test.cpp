#include "base/values/path_template.h"

#include <gtest/gtest.h>

namespace omb {
namespace {

TEST(PathTemplate, FormatSpecificationsOfNumbersAndTexts)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case numbers[] = {{"{n:03}", "255"},     {"{n:05}", "00255"}, {"{n:x}", "ff"},   {"{n:X}", "ff"},
                            {"{n:o}", "377"},       {"{n:+}", "255"},    {"{n:5>}", "255"}, {"{n:>5}", "  255"},
                            {"{n:.2}", "255"},      {"{n}_{n:04}", "255_0255"}, {"{n:}", "255"}};
    for (const Case& c : numbers) {
        std::string t = c.text;
        replacePlaceholder(t, "n", uint64_t(255));
        EXPECT_EQ(t, c.expected) << c.text;
    }
    std::string big = "{n:,}";
    replacePlaceholder(big, "n", uint64_t(1234567));
    EXPECT_EQ(big, "1234567");
    const Case texts[] = {{"{f:*<8}", "IMG_1***"}, {"{f:>8}", "   IMG_1"}, {"{f:^8}", "   IMG_1"},
                          {"{f:8", "{f:8"},         {"{f:8_{e}", "   IMG_1"}, {"{g}", "{g}"}};
    for (const Case& c : texts) {
        std::string t = c.text;
        replacePlaceholder(t, "f", std::string("IMG_1"));
        EXPECT_EQ(t, c.expected) << c.text;
    }
}

TEST(PathTemplate, InsertedValuesAreExpandedByLaterSteps)
{
    std::string t = "{camera}";
    replacePlaceholder(t, "camera", std::string("A{filenum}"));
    replacePlaceholder(t, "filenum", uint64_t(3));
    EXPECT_EQ(t, "A3");
}

TEST(PathTemplate, PlaceholderTestsAndPhotoNames)
{
    EXPECT_TRUE(hasPlaceholder("a{frame}b", "frame"));
    EXPECT_TRUE(hasPlaceholder("a{frame:03}b", "frame"));
    EXPECT_FALSE(hasPlaceholder("a{frame:03", "frame"));
    EXPECT_EQ(splitPhotoFileName("C:/data/IMG.0001.JPG"), (std::pair<std::string, std::string>{"IMG.0001", "JPG"}));
    EXPECT_EQ(splitPhotoFileName("/d/photo"), (std::pair<std::string, std::string>{"photo", ""}));
}

} // namespace
} // namespace omb
