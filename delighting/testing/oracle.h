#pragma once
// Test support: running the Python reference scripts of delighting/tools
// (NumPy arrays in and out through image/testing/oracle.h).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "image/testing/oracle.h"

namespace omb::delighttest {

// Runs python3 delighting/tools/<script> with the arguments: 0 on success, 77
// when python3 or a module the script needs is absent.
inline int runDelightingOracle(const std::string& script, const std::string& args)
{
    std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) {
        if (!omb::test::haveTool("python3")) return 77;
        python = "python3";
    }
    const std::string cmd = python + " " + std::string(OMB_SOURCE_DIR) + "/delighting/tools/" + script + " " + args;
    const int status = std::system(cmd.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace omb::delighttest

#define OMB_RUN_DELIGHTING_ORACLE(script, args)                                                                        \
    do {                                                                                                               \
        const int rc_ = ::omb::delighttest::runDelightingOracle(script, args);                                             \
        if (rc_ == 77) OMB_SKIP_OR_FAIL("python3 with numpy/scipy is not installed (oracle " << script << ")");        \
        ASSERT_EQ(rc_, 0) << "oracle " << script << " failed";                                                         \
    } while (0)
