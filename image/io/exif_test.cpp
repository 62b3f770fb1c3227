#include "image/io/exif.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace omb {
namespace {

// Builds TIFF-structured blocks in either byte order for the tests.
class BlockBuilder {
public:
    explicit BlockBuilder(bool big) : big_(big) {
        bytes_ = big ? std::vector<uint8_t>{'M', 'M', 0, 42} : std::vector<uint8_t>{'I', 'I', 42, 0};
        put32(0);
    }
    struct Field {
        uint16_t tag, type;
        uint32_t count;
        std::vector<uint8_t> data;  // already in the block's byte order
    };
    // Appends a directory; returns its offset. Values over 4 bytes go after it.
    uint32_t directory(const std::vector<Field>& fields, uint32_t next = 0) {
        const uint32_t at = static_cast<uint32_t>(bytes_.size());
        put16(static_cast<uint16_t>(fields.size()));
        std::vector<std::pair<size_t, const Field*>> later;
        for (const Field& f : fields) {
            put16(f.tag);
            put16(f.type);
            put32(f.count);
            if (f.data.size() <= 4) {
                std::vector<uint8_t> v = f.data;
                v.resize(4, 0);
                bytes_.insert(bytes_.end(), v.begin(), v.end());
            } else {
                later.push_back({bytes_.size(), &f});
                put32(0);
            }
        }
        nextPos_ = bytes_.size();
        put32(next);
        for (auto& [pos, f] : later) {
            patch32(pos, static_cast<uint32_t>(bytes_.size()));
            bytes_.insert(bytes_.end(), f->data.begin(), f->data.end());
        }
        return at;
    }
    void setFirst(uint32_t offset) { patch32(4, offset); }
    void setNextOfLast(uint32_t offset) { patch32(nextPos_, offset); }
    void patch32(size_t pos, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_[pos + i] = static_cast<uint8_t>(big_ ? v >> (24 - 8 * i) : v >> (8 * i));
    }
    std::vector<uint8_t> u16(std::initializer_list<uint16_t> values) const {
        std::vector<uint8_t> out;
        for (uint16_t v : values) {
            if (big_) out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
            else out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
        }
        return out;
    }
    std::vector<uint8_t> u32(std::initializer_list<uint32_t> values) const {
        std::vector<uint8_t> out;
        for (uint32_t v : values)
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(big_ ? v >> (24 - 8 * i) : v >> (8 * i)));
        return out;
    }
    static std::vector<uint8_t> ascii(const std::string& s) {
        std::vector<uint8_t> v(s.begin(), s.end());
        v.push_back(0);
        return v;
    }
    uint32_t append(const std::vector<uint8_t>& raw) {
        const uint32_t at = static_cast<uint32_t>(bytes_.size());
        bytes_.insert(bytes_.end(), raw.begin(), raw.end());
        return at;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void put16(uint16_t v) {
        auto b = u16({v});
        bytes_.insert(bytes_.end(), b.begin(), b.end());
    }
    void put32(uint32_t v) {
        auto b = u32({v});
        bytes_.insert(bytes_.end(), b.begin(), b.end());
    }
    bool big_;
    size_t nextPos_ = 0;
    std::vector<uint8_t> bytes_;
};

MetadataMap readBlock(const std::vector<uint8_t>& block) {
    MetadataMap map;
    EXPECT_TRUE(readExifBlock(block.data(), block.size(), map));
    return map;
}

std::vector<uint8_t> cameraBlock(bool big) {
    BlockBuilder b(big);
    const uint32_t gps = 0, exif = 0;
    (void)gps;
    (void)exif;
    const uint32_t ifd0 = b.directory({
        {271, 2, 6, BlockBuilder::ascii("Canon")},
        {272, 2, 2, BlockBuilder::ascii("X")},
        {282, 5, 1, b.u32({72, 1})},
        {283, 5, 1, b.u32({0, 0})},
        {296, 3, 1, b.u16({2})},
    });
    b.setFirst(ifd0);
    return b.bytes();
}

TEST(ExifBlock, ReadsMainDirectoryInBothByteOrders) {
    for (bool big : {false, true}) {
        MetadataMap map = readBlock(cameraBlock(big));
        EXPECT_EQ(map[MetaMake].toString(), "Canon");
        EXPECT_EQ(map[MetaModel].toString(), "X");
        EXPECT_EQ(map[MetaXResolution].toDoubleArray(), std::vector<double>{72});
        EXPECT_EQ(map[17].toDoubleArray(), std::vector<double>{0});  // 0/0 reads as 0
        EXPECT_EQ(map[19].typeCode(), Variant::UShortArray);
        EXPECT_EQ(map[19].toUShortArray(), std::vector<uint16_t>{2});
    }
}

TEST(ExifBlock, ValueRules) {
    BlockBuilder b(false);
    const uint32_t exif = b.directory({
        {33434, 5, 1, b.u32({5, 0})},                  // 5/0: no value
        {37380, 10, 1, b.u32({uint32_t(-1), 3})},     // SRATIONAL -1/3
        {36867, 2, 4, {'a', 0xC3, 'c', 'd'}},          // ASCII masked to 7 bits, no trailing zero
        {37510, 7, 3, {1, 2, 3}},                      // UNDEFINED: bytes
    });
    const uint32_t ifd0 = b.directory({{34665, 4, 1, b.u32({exif})}});
    b.setFirst(ifd0);
    MetadataMap map = readBlock(b.bytes());
    EXPECT_FALSE(map.count(47));
    ASSERT_TRUE(map.count(67));
    EXPECT_DOUBLE_EQ(map[67].toDoubleArray()[0], -1.0 / 3.0);
    EXPECT_EQ(map[60].toString(), "aCcd");
    EXPECT_EQ(map[76].toUCharArray(), (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_FALSE(map.count(MetaExifPointer));
}

TEST(ExifBlock, ThumbnailOfTheSecondDirectory) {
    for (uint32_t extra : {0u, 1u}) {
        BlockBuilder b(false);
        const uint32_t ifd0 = b.directory({{271, 2, 4, BlockBuilder::ascii("Abc")}});
        b.setFirst(ifd0);
        std::vector<uint8_t> jpeg(5000);
        for (size_t i = 0; i < jpeg.size(); ++i) jpeg[i] = static_cast<uint8_t>(i * 31);
        const uint32_t at = b.append(jpeg);
        const uint32_t ifd1 = b.directory({
            {259, 3, 1, b.u16({6})},
            {513, 4, 1, b.u32({at})},
            {514, 4, 1, b.u32({5000 + extra * 100000})},
        });
        b.patch32(ifd0 + 2 + 12, ifd1);
        MetadataMap map = readBlock(b.bytes());
        if (extra == 0) {
            ASSERT_TRUE(map.count(MetaExifThumbnail));
            EXPECT_EQ(map[MetaExifThumbnail].toUCharArray(), jpeg);
        } else {
            EXPECT_FALSE(map.count(MetaExifThumbnail)) << "a thumbnail past the block is not taken";
        }
        EXPECT_FALSE(map.count(MetaCompression));
    }
}

TEST(ExifBlock, RefusesBadHeadersAndApp1Prefixes) {
    MetadataMap map;
    const uint8_t notTiff[] = {'I', 'I', 43, 0, 8, 0, 0, 0};
    EXPECT_FALSE(readExifBlock(notTiff, sizeof notTiff, map));
    EXPECT_FALSE(readExifBlock(notTiff, 7, map));
    const uint8_t shortApp1[] = {'E', 'x', 'i', 'f', 0};
    EXPECT_FALSE(readExifApp1(shortApp1, sizeof shortApp1, map));
    const uint8_t badApp1[] = {'E', 'x', 'i', 'f', 0, 1, 'I', 'I', 42, 0, 8, 0, 0, 0};
    EXPECT_FALSE(isExifApp1(badApp1, sizeof badApp1));
    EXPECT_FALSE(readExifApp1(badApp1, sizeof badApp1, map));
    EXPECT_TRUE(map.empty());
}

TEST(ExifBlock, HugeCountsAndOutsideOffsetsAreSkipped) {
    BlockBuilder b(false);
    const uint32_t ifd0 = b.directory({
        {270, 2, 0x7FFFFFFF, b.u32({16})},  // asks for two gigabytes
        {271, 2, 6, b.u32({0xFFFFFF00})},   // value far outside the block
        {272, 2, 3, BlockBuilder::ascii("Ok")},
    });
    b.setFirst(ifd0);
    MetadataMap map = readBlock(b.bytes());
    EXPECT_FALSE(map.count(MetaImageDescription));
    EXPECT_FALSE(map.count(MetaMake));
    EXPECT_EQ(map[MetaModel].toString(), "Ok");
}

TEST(ExifBlock, LoopingChainsEnd) {
    BlockBuilder b(false);
    const uint32_t first = b.directory({{45057, 4, 1, b.u32({2})}});
    const uint32_t second = b.directory({{45313, 4, 1, b.u32({7})}}, first);  // points back
    b.setFirst(first);
    std::vector<uint8_t> block = b.bytes();
    // first -> second
    BlockBuilder patch(false);
    (void)patch;
    const size_t nextOfFirst = first + 2 + 12;
    for (int i = 0; i < 4; ++i) block[nextOfFirst + i] = static_cast<uint8_t>(second >> (8 * i));
    MetadataMap map;
    EXPECT_TRUE(readMpfBlock(block.data(), block.size(), map));
    EXPECT_EQ(map[MetaMpfNumberOfImages].toUInt(), 2u);
    EXPECT_EQ(map[MetaMpfIndividualNumber].toUInt(), 7u);
}

TEST(ExifBlock, SonySerialFromTheMakerNote) {
    // Encodes v as (v^3) mod 249 for v < 249, as the cameras store it.
    auto encode = [](uint8_t v) { return v < 249 ? static_cast<uint8_t>((v * v * v) % 249) : v; };
    for (const char* model : {"ILCE-7RM3", "ILCE-7R", "DSC-RX100"}) {
        for (bool zero : {false, true}) {
            BlockBuilder b(false);
            std::vector<uint8_t> plain(200, 0);
            if (!zero) {
                const uint8_t serial[6] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};
                for (int i = 0; i < 6; ++i) plain[136 + i] = serial[i];
                for (int i = 0; i < 4; ++i) plain[124 + i] = serial[i];
            }
            std::vector<uint8_t> coded(plain.size());
            for (size_t i = 0; i < plain.size(); ++i) coded[i] = encode(plain[i]);
            const uint32_t dataAt = b.append(coded);
            std::vector<uint8_t> note = {'S', 'O', 'N', 'Y', ' ', 'D', 'S', 'C', ' ', 0, 0, 0};
            const uint32_t noteAt = b.append(note);
            b.directory({{0x9050, 7, 200, b.u32({dataAt})}});
            const uint32_t exif = b.directory({{37500, 7, 100, b.u32({noteAt})}});
            const uint32_t ifd0 = b.directory({
                {272, 2, static_cast<uint32_t>(std::strlen(model) + 1), BlockBuilder::ascii(model)},
                {34665, 4, 1, b.u32({exif})},
            });
            b.setFirst(ifd0);
            MetadataMap map = readBlock(b.bytes());
            EXPECT_FALSE(map.count(MetaMakerNote));
            const std::string m = model;
            if (zero || m == "DSC-RX100") {
                EXPECT_FALSE(map.count(MetaSonySerial)) << model;
            } else {
                ASSERT_TRUE(map.count(MetaSonySerial)) << model;
                EXPECT_EQ(map[MetaSonySerial].toString(), m == "ILCE-7R" ? "01234567" : "0123456789ab");
            }
        }
    }
}

std::string writeBlock(const MetadataMap& map) {
    std::stringstream s;
    EXPECT_TRUE(writeExifBlock(s, map));
    return s.str();
}

uint32_t le32(const std::string& s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t le16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

TEST(ExifBlockWriter, OptionsOnlyGiveTheHeader) {
    MetadataMap map;
    map[MetaQuality] = Variant(75);
    EXPECT_EQ(writeBlock(map), std::string("II\x2A\x00\x08\x00\x00\x00", 8));
}

TEST(ExifBlockWriter, DateTimeOriginalGoesIntoTheExifDirectory) {
    MetadataMap map;
    map[MetaDateTimeOriginal] = Variant(std::string("2024:01:02 03:04:05"));
    const std::string s = writeBlock(map);
    ASSERT_EQ(le16(s, 8), 1);            // IFD0 with one entry
    EXPECT_EQ(le16(s, 10), 34665);       // the EXIF pointer
    EXPECT_EQ(le16(s, 12), 4);
    EXPECT_EQ(le32(s, 14), 1u);
    EXPECT_EQ(le32(s, 22), 0u);          // no next directory
    const uint32_t exif = le32(s, 18);
    EXPECT_EQ(exif, 26u);
    EXPECT_EQ(le16(s, exif), 1);
    EXPECT_EQ(le16(s, exif + 2), 36867);
    EXPECT_EQ(le16(s, exif + 4), 2);
    EXPECT_EQ(le32(s, exif + 6), 20u);   // 19 characters and the zero
    const uint32_t value = le32(s, exif + 10);
    EXPECT_EQ(value, exif + 2 + 12 + 4);  // right behind the directory
    EXPECT_EQ(s.substr(value, 20), std::string("2024:01:02 03:04:05\0", 20));
}

TEST(ExifBlockWriter, RationalEncodings) {
    struct Case {
        int key;
        double x;
        uint32_t num, den;
    };
    const Case cases[] = {
        {16, 0.5, 2147483647u, 4294967295u},
        {16, 2.5, 4294967295u, 1717986918u},
        {16, 72, 72, 1},
        {16, -3, 0, 1},
        {67, -0.5, static_cast<uint32_t>(-1073741823), 2147483647u},
        {67, -2, static_cast<uint32_t>(-2), 1},
    };
    for (const Case& c : cases) {
        MetadataMap map;
        map[c.key] = Variant(c.x);
        const std::string s = writeBlock(map);
        size_t dir = 8;
        if (c.key >= MetaFirstExifKey) dir = le32(s, 8 + 2 + 8);
        ASSERT_EQ(le16(s, dir), 1);
        const uint32_t at = le32(s, dir + 2 + 8);
        EXPECT_EQ(le32(s, at), c.num) << c.x;
        EXPECT_EQ(le32(s, at + 4), c.den) << c.x;
    }
}

TEST(ExifBlockWriter, RoundTripsThroughTheReader) {
    MetadataMap map;
    map[MetaMake] = Variant(std::string("Maker"));
    map[MetaOrientation] = Variant(std::vector<unsigned short>{6});
    map[47] = Variant(std::vector<double>{0.25});
    map[51] = Variant(std::vector<unsigned short>{400});
    map[117] = Variant(std::vector<double>{12, 30, 15.5});
    map[116] = Variant(std::string("N"));
    map[MetaGpsVersionId] = Variant(std::vector<unsigned char>{2, 3, 0, 0});
    map[MetaExifPointer] = Variant(5u);  // a stale pointer is not copied
    const std::string s = writeBlock(map);
    MetadataMap back;
    ASSERT_TRUE(readExifBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size(), back));
    EXPECT_EQ(back[MetaMake].toString(), "Maker");
    EXPECT_EQ(back[MetaOrientation].toUShortArray(), std::vector<uint16_t>{6});
    EXPECT_NEAR(back[47].toDoubleArray()[0], 0.25, 1e-9);
    EXPECT_EQ(back[51].toUShortArray(), std::vector<uint16_t>{400});
    const std::vector<double> lat = back[117].toDoubleArray();
    ASSERT_EQ(lat.size(), 3u);
    EXPECT_EQ(lat[0], 12);
    EXPECT_EQ(lat[1], 30);
    EXPECT_NEAR(lat[2], 15.5, 1e-6);
    EXPECT_EQ(back[116].toString(), "N");
    EXPECT_EQ(back[MetaGpsVersionId].toUCharArray(), (std::vector<unsigned char>{2, 3, 0, 0}));
}

} // namespace
} // namespace omb
