#pragma once
// Helpers of the zip tests: archives written by the engine into memory,
// little-endian fields patched in place, entries read back through the
// reader, and the engine's printed errors.

#include "base/io/io_test_support.h"
#include "base/io/zip_archive.h"
#include "base/io/zip_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace omb::test {

inline uint32_t get32(const std::string& s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + static_cast<size_t>(i)]);
    return v;
}
inline uint16_t get16(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
inline void put32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}
inline void put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = static_cast<char>(v);
    s[at + 1] = static_cast<char>(v >> 8);
}

// Expects each (name, bytes) entry to read back whole by name through the reader.
inline void expectEntries(ZipReader& reader, const std::vector<std::pair<std::string, std::string>>& entries)
{
    for (const auto& [name, data] : entries) {
        std::string read;
        reader.readFile(name, read);
        EXPECT_EQ(read, data) << name;
        reader.closeFile();
        EXPECT_FALSE(reader.fail()) << name;
    }
}

// An archive written by the engine into memory: (name, data, method, level).
struct EntryPlan {
    std::string name;
    std::string data;
    int method = 0;
    int level = 6;
};

inline std::string makeArchive(const std::vector<EntryPlan>& entries, const std::string& prefix = "")
{
    std::ostringstream out;
    out << prefix;
    ZipArchive archive;
    EXPECT_TRUE(archive.create(out));
    for (const EntryPlan& e : entries) {
        EXPECT_TRUE(archive.openEntryForWriting(e.name.c_str(), e.method, e.level));
        EXPECT_EQ(archive.write(e.data.data(), e.data.size()), e.data.size());
        EXPECT_TRUE(archive.closeEntry());
    }
    EXPECT_TRUE(archive.close());
    return out.str();
}

// What the engine prints on standard error while f runs.
template <class F>
std::string printed(F&& f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

inline std::string readEntry(ZipArchive& archive, size_t chunk = 1000)
{
    std::string out;
    std::vector<char> buffer(chunk);
    while (const uint32_t n = archive.read(buffer.data(), buffer.size())) out.append(buffer.data(), n);
    return out;
}

inline size_t directoryAt(const std::string& archive) { return archive.rfind("PK\x01\x02"); }
inline size_t endRecordAt(const std::string& archive) { return archive.rfind("PK\x05\x06"); }

} // namespace omb::test
