#pragma once
// Helpers shared by the tests: a scratch folder, exception messages, whole-file
// reading and writing, outside tools run through the shell (what a test does
// without one: base/testing/outside_tools.h), a progress recorder and test data.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "base/progress/progress_callback.h"
#include "base/testing/outside_tools.h"

namespace omb::test {

// A fresh folder under the test temp folder, removed with everything inside
// it with the object (also after a test took the owner's rights away).
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "omb-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The message of the exception that f raises.
template <class F>
std::string messageOf(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no exception>";
}

// Records what a long operation reports: every percentage and every subrange
// asked for; nested subranges are accepted when accept is set.
struct ProgressRecorder : ProgressCallback {
    mutable std::vector<double> values;
    mutable std::vector<std::pair<double, double>> ranges;
    bool accept = false;
    void progress(double p) const override { values.push_back(p); }
    bool setSubrange(double a, double b) const override
    {
        ranges.emplace_back(a, b);
        return accept;
    }
};

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Quotes a text for the POSIX shell.
inline std::string shellQuote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// Runs a shell command; its exit status, with its output in *output when given.
inline int run(const std::string& command, std::string* output = nullptr)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    const int status = pclose(pipe);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Bytes that compress somewhat: words with random gaps and some noise.
inline std::string mixedBytes(size_t size, unsigned seed = 1)
{
    std::mt19937 random(seed);
    static const char* words[] = {"vertex ", "texture ", "shadow ", "albedo ", "0.125 ", "-3.5e2 ", "\n", "chunk "};
    std::string out;
    out.reserve(size);
    while (out.size() < size) {
        const unsigned r = random();
        if (r % 5 == 0)
            out += static_cast<char>(random() & 0xFF);
        else
            out += words[r % 8];
    }
    out.resize(size);
    return out;
}

} // namespace omb::test
