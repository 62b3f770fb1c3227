#include "apps/shell/detail/output_interceptor.h"

#include <gtest/gtest.h>

#include <sstream>

namespace omb::detail {
namespace {

TEST(OutputInterceptor, StampsLinesOncePerFlushAndEchoes)
{
    std::ostringstream target;
    std::vector<std::string> published;
    OutputInterceptor interceptor;
    interceptor.connect([&](const std::string& text) { published.push_back(text); });
    interceptor.intercept(target, true, false);
    target << "first\r\nsecond\n" << std::flush;
    target << "abc" << std::flush;
    target << "def\n" << std::flush;
    target << std::flush;
    interceptor.restore();
    ASSERT_EQ(published.size(), 3u);
    EXPECT_TRUE(startsWithTimestamp(published[0]));
    std::vector<std::string> lines = splitLogLines(published[0], true);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", ""}));
    EXPECT_TRUE(startsWithTimestamp(published[1]));
    EXPECT_EQ(published[2], "def\n");
    EXPECT_EQ(target.str(), "first\r\nsecond\nabcdef\n");
}

TEST(LogText, SplitsAndRendersLines)
{
    EXPECT_TRUE(splitLogLines("", true).empty());
    EXPECT_EQ(splitLogLines("2024-03-05 14:07:09", true), (std::vector<std::string>{""}));
    EXPECT_EQ(splitLogLines("2024-03-05 14:07:0x rest", true), (std::vector<std::string>{"2024-03-05 14:07:0x rest"}));
    EXPECT_EQ(logTextToHtml("", ""), "");
    EXPECT_EQ(logTextToHtml("a & <b>", ""), "<span style=\"white-space: pre;\">a &amp; &lt;b&gt;</span>");
    EXPECT_EQ(logTextToHtml("2024-03-05 14:07:09 x\ny", "#ff0000"),
              "<span style=\"white-space: pre; color: #ff0000\"><span style=\"color: grey\">2024-03-05 14:07:09</span>"
              " x\n</span><span style=\"white-space: pre; color: #ff0000\">y</span>");
}

} // namespace
} // namespace omb::detail
