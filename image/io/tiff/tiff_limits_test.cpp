#include "image/io/tiff/tiff_limits.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "image/io/image_format.h"

namespace omb {
namespace {

// A little-endian TIFF of one directory built field by field, so that a
// header can state what a writer never would: the header, then `data` at
// offset 8, then the directory and the values that do not fit an entry.
struct Field {
    uint16_t type;  // 1 BYTE, 3 SHORT, 4 LONG
    std::vector<uint32_t> values;
};

std::string tiffBytes(const std::map<uint16_t, Field>& fields, const std::string& data) {
    auto put = [](std::string& out, uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const uint32_t ifd = static_cast<uint32_t>(8 + data.size() + data.size() % 2);
    std::string head = "II*";
    head += '\0';
    put(head, ifd, 4);
    head += data;
    if (data.size() % 2) head += '\0';
    std::string dir, extra;
    put(dir, fields.size(), 2);
    const uint32_t extraAt = ifd + 2 + 12 * static_cast<uint32_t>(fields.size()) + 4;
    for (const auto& [tag, f] : fields) {
        const int width = f.type == 1 ? 1 : f.type == 3 ? 2 : 4;
        std::string value;
        for (uint32_t v : f.values) put(value, v, width);
        put(dir, tag, 2);
        put(dir, f.type, 2);
        put(dir, f.values.size(), 4);
        if (value.size() <= 4) {
            value.resize(4, '\0');
            dir += value;
        } else {
            put(dir, extraAt + extra.size(), 4);
            extra += value;
        }
    }
    put(dir, 0, 4);
    return head + dir + extra;
}

// The fields of a page of w x h pixels of 8-bit samples in one strip at offset 8.
std::map<uint16_t, Field> page(uint32_t w, uint32_t h, uint32_t spp, uint32_t stripBytes, uint32_t compression = 1) {
    return {{256, {4, {w}}},
            {257, {4, {h}}},
            {258, {3, std::vector<uint32_t>(spp, 8)}},
            {259, {3, {compression}}},
            {262, {3, {1}}},
            {273, {4, {8}}},
            {277, {3, {spp}}},
            {278, {4, {h}}},
            {279, {4, {stripBytes}}}};
}

struct Read {
    any_image image;
    std::string errors;
};

Read readBytes(const std::string& bytes) {
    testing::internal::CaptureStderr();
    Read r;
    r.image = decodeImageBlob(blobFromString(bytes));
    r.errors = testing::internal::GetCapturedStderr();
    return r;
}

// Pages whose header promises more than the file holds are refused before
// anything is allocated from the header's sizes, with an "Invalid" line.
TEST(TiffLimits, LyingHeadersAreRefused) {
    const std::string sixteen(16, '\x40');
    auto tiled = [](uint32_t tile) {
        auto f = page(64, 64, 1, 0);
        f.erase(273);
        f.erase(278);
        f.erase(279);
        f[322] = {4, {tile}};
        f[323] = {4, {tile}};
        f[324] = {4, {0}};
        f[325] = {4, {0}};
        return f;
    };
    auto dng = [](uint32_t w, uint32_t h, uint32_t spp, uint32_t bytes) {
        auto f = page(w, h, spp, bytes);
        f[258] = {3, std::vector<uint32_t>(spp, 16)};
        f[262] = {3, {32803}};
        f[33421] = {3, {2, 2}};
        f[33422] = {1, {0, 1, 1, 2}};
        f[50706] = {1, {1, 4, 0, 0}};
        return f;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"65,280 samples per pixel", tiffBytes(page(1024, 512, 65280, 16), sixteen), "Invalid TIFF: 65280 samples"},
        {"uncompressed strip shorter than its rows", tiffBytes(page(1000, 1000, 1, 16), sixteen), "Invalid TIFF"},
        {"strip running past the end of the file", tiffBytes(page(1000, 1000, 1, 1000000), sixteen), "Invalid TIFF"},
        {"LZW strip beyond any expansion", tiffBytes(page(20000, 20000, 3, 16, 5), sixteen), "Invalid TIFF"},
        {"deflate strip beyond any expansion", tiffBytes(page(20000, 20000, 1, 16, 8), sixteen), "Invalid TIFF"},
        {"missing tiles of 2^30 pixels", tiffBytes(tiled(32768), ""), "Invalid TIFF: tile too large"},
        {"row of 2^32 pixels", tiffBytes(page(0xFFFFFFF0u, 1, 3, 16), sixteen), "Invalid TIFF: row too large"},
        {"raw mosaic larger than its data", tiffBytes(dng(46341, 46341, 1, 16), sixteen), "Invalid DNG"},
        {"raw mosaic of three samples per pixel", tiffBytes(dng(4, 2, 3, 48), std::string(48, '\x10')),
         "Invalid DNG: 3 samples per pixel"},
    };
    for (const Case& c : cases) {
        const Read r = readBytes(c.bytes);
        EXPECT_TRUE(r.image.empty()) << c.name;
        EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.name << ": " << r.errors;
    }
}

// The same builder's honest pages read: the limits refuse only what cannot be.
TEST(TiffLimits, HonestPagesRead) {
    std::string pixels;
    for (int i = 0; i < 24; ++i) pixels += static_cast<char>(i * 10);
    const Read plain = readBytes(tiffBytes(page(4, 2, 3, 24), pixels));
    ASSERT_FALSE(plain.image.empty()) << plain.errors;
    EXPECT_EQ(plain.image.channels(), 3u);
    EXPECT_EQ(plain.image.rowBytes(1)[11], 230);

    // A page of one missing strip reads as zeros whatever its size.
    auto sparse = page(300, 200, 1, 0);
    sparse[273] = {4, {0}};
    const Read empty = readBytes(tiffBytes(sparse, ""));
    ASSERT_FALSE(empty.image.empty()) << empty.errors;
    EXPECT_EQ(empty.image.width(), 300u);
    EXPECT_EQ(empty.image.rowBytes(199)[299], 0);

    // A deflate strip at zlib's best ratio is within the bound.
    EXPECT_GE(tiffMaxExpansion(8), 1032u);
    EXPECT_EQ(tiffMaxExpansion(1), 1u);
}

} // namespace
} // namespace omb
