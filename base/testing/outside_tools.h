#pragma once
// What a test does when an outside tool (an oracle program, a Python module,
// the shared test data) is missing: it skips on a developer's machine and
// fails where every tool must be present. CI installs them all and sets
// OMB_REQUIRE_TOOLS=1. Included only by tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace omb::test {

// True when OMB_REQUIRE_TOOLS is set to anything but "" or "0".
inline bool toolsRequired()
{
    const char* value = std::getenv("OMB_REQUIRE_TOOLS");
    return value && *value && std::string(value) != "0";
}

// The program is on the search path (or the given path is executable).
inline bool haveTool(const std::string& name)
{
    std::string quoted = "'";
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return std::system(("command -v " + quoted + "' >/dev/null 2>&1").c_str()) == 0;
}

} // namespace omb::test

// Ends the test for something missing outside the program: a skip, or a
// failure when tools are required. The message may stream: "a " << b.
#define OMB_SKIP_OR_FAIL(message)                                                                                      \
    do {                                                                                                               \
        if (::omb::test::toolsRequired()) {                                                                            \
            FAIL() << message << " (OMB_REQUIRE_TOOLS is set)";                                                        \
        } else {                                                                                                       \
            GTEST_SKIP() << message;                                                                                   \
        }                                                                                                              \
    } while (0)

#define OMB_REQUIRE_TOOL(name)                                                                                         \
    do {                                                                                                               \
        if (!::omb::test::haveTool(name)) OMB_SKIP_OR_FAIL("outside tool '" << (name) << "' is not installed");        \
    } while (0)
