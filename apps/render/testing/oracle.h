#pragma once
// Test support: runs apps/render/tools/render_oracle.py (python3 with numpy
// and shapely) on a JSON input and returns every number of its JSON answer,
// in order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "base/io/io_test_support.h"
#include "base/testing/outside_tools.h"

namespace omb::rendertest {

// 0 and the numbers on success; 77 when python3 or a module is missing.
inline int runOracle(const std::string& command, const std::string& input, std::vector<double>& numbers)
{
    std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) {
        if (std::system("command -v python3 >/dev/null 2>&1") != 0) return 77;
        python = "python3";
    }
    if (std::system((python + " -c 'import numpy, scipy, shapely' >/dev/null 2>&1").c_str()) != 0) return 77;
    test::ScratchDir dir;
    const std::string in = (dir.path() / "in.json").string(), out = (dir.path() / "out.json").string();
    std::ofstream(in) << input;
    const std::string cmd = python + " " + std::string(OMB_SOURCE_DIR) + "/apps/render/tools/render_oracle.py " +
                            command + " " + in + " " + out;
    const int status = std::system(cmd.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    std::ifstream file(out);
    std::stringstream text;
    text << file.rdbuf();
    const std::string s = text.str();
    static const std::regex number(R"(-?\d+(\.\d+)?([eE][-+]?\d+)?)");
    numbers.clear();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), number); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stod(it->str()));
    return 0;
}

#define OMB_RUN_RENDER_ORACLE(command, input, numbers)                                                                 \
    do {                                                                                                               \
        const int rc_ = ::omb::rendertest::runOracle(command, input, numbers);                                         \
        if (rc_ == 77) OMB_SKIP_OR_FAIL("python3 with numpy, scipy and shapely is not installed");                    \
        ASSERT_EQ(rc_, 0) << "render oracle " << command << " failed";                                                 \
    } while (0)

} // namespace omb::rendertest
