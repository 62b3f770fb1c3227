#pragma once
// Test support: images to and from NumPy's .npy files, and running the Python
// oracle scripts of image/tools. Included only by tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "base/io/io_test_support.h"
#include "image/typed_image.h"

namespace omb::imagetest {

template <class T>
const char* npyDescr()
{
    if constexpr (std::is_same_v<T, uint8_t>) return "|u1";
    if constexpr (std::is_same_v<T, int8_t>) return "|i1";
    if constexpr (std::is_same_v<T, uint16_t>) return "<u2";
    if constexpr (std::is_same_v<T, int16_t>) return "<i2";
    if constexpr (std::is_same_v<T, uint32_t>) return "<u4";
    if constexpr (std::is_same_v<T, int32_t>) return "<i4";
    if constexpr (std::is_same_v<T, float>) return "<f4";
    if constexpr (std::is_same_v<T, double>) return "<f8";
    if constexpr (std::is_same_v<T, half>) return "<f2";
    if constexpr (std::is_same_v<T, int64_t>) return "<i8";
    if constexpr (std::is_same_v<T, uint64_t>) return "<u8";
}

// Writes the image as an array of shape (height, width, channels).
template <class T>
void writeNpy(const std::string& path, const typed_image<T>& image)
{
    std::ostringstream h;
    h << "{'descr': '" << npyDescr<T>() << "', 'fortran_order': False, 'shape': (" << image.height() << ", "
      << image.width() << ", " << image.channels() << "), }";
    std::string header = h.str();
    const size_t total = 10 + header.size() + 1;
    header.append((64 - total % 64) % 64, ' ');
    header += '\n';
    std::ofstream out(path, std::ios::binary);
    out.write("\x93NUMPY\x01\x00", 8);
    const uint16_t len = static_cast<uint16_t>(header.size());
    out.write(reinterpret_cast<const char*>(&len), 2);
    out << header;
    for (uint64_t y = 0; y < image.height(); ++y)
        out.write(reinterpret_cast<const char*>(image.row(y)),
                  static_cast<std::streamsize>(image.width() * image.channels() * sizeof(T)));
}

// Reads an array of shape (height, width[, channels]) of the descr of T.
template <class T>
typed_image<T> readNpy(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[10];
    in.read(magic, 10);
    if (!in || std::memcmp(magic, "\x93NUMPY", 6) != 0) throw std::runtime_error("not an npy file: " + path);
    uint16_t len;
    std::memcpy(&len, magic + 8, 2);
    std::string header(len, '\0');
    in.read(header.data(), len);
    if (header.find(npyDescr<T>()) == std::string::npos) throw std::runtime_error("unexpected dtype: " + header);
    const auto open = header.find("'shape': (");
    std::vector<uint64_t> shape;
    std::istringstream s(header.substr(open + 10));
    for (;;) {
        uint64_t v;
        if (!(s >> v)) break;
        shape.push_back(v);
        char c;
        s >> c;
        if (c == ')') break;
    }
    if (shape.size() == 2) shape.push_back(1);
    typed_image<T> image(shape.at(1), shape.at(0), shape.at(2));
    in.read(reinterpret_cast<char*>(image.data()),
            static_cast<std::streamsize>(image.width() * image.height() * image.channels() * sizeof(T)));
    if (!in) throw std::runtime_error("short npy file: " + path);
    return image;
}

// A scratch folder removed with the object.
using omb::test::ScratchDir;

// Runs python3 <folder>/<script> of the source tree with the arguments.
// Returns 0 on success, 77 when python3 or a module the script needs is absent
// (the caller skips).
inline int runPythonScript(const std::string& folder, const std::string& script, const std::string& args)
{
    // Debian's interpreter is the one its numpy, scipy and opencv packages serve.
    std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) {
        if (!omb::test::haveTool("python3")) return 77;
        python = "python3";
    }
    const std::string cmd = python + " " + std::string(OMB_SOURCE_DIR) + "/" + folder + "/" + script + " " + args;
    const int status = std::system(cmd.c_str());
    if (status == -1 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs python3 image/tools/<script> with the arguments, as runPythonScript.
inline int runOracle(const std::string& script, const std::string& args)
{
    return runPythonScript("image/tools", script, args);
}

} // namespace omb::imagetest

// Runs an oracle script; a missing interpreter or module skips the test (fails
// where tools are required), any other error of the script fails it.
#define OMB_RUN_ORACLE(script, args)                                                                                   \
    do {                                                                                                               \
        const int rc_ = ::omb::imagetest::runOracle(script, args);                                                       \
        if (rc_ == 77) OMB_SKIP_OR_FAIL("python3 with numpy/scipy/opencv is not installed (oracle " << script << ")"); \
        ASSERT_EQ(rc_, 0) << "oracle " << script << " failed";                                                         \
    } while (0)
