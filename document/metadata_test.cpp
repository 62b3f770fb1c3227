#include "document/metadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace omb {
namespace {

TEST(MetaData, EmptyRecordReadsAsEmpty)
{
    MetaData m;
    EXPECT_EQ(m.size(), 0u);
    EXPECT_EQ(m.get("Exif/Make", "0"), "0");
    EXPECT_EQ(m.entry(0), std::make_pair(std::string(), std::string()));
    EXPECT_TRUE(m.keys().empty());
    EXPECT_FALSE(m.hasGroup("Exif"));
}

TEST(MetaData, CopyOnWriteKeepsEarlierCopiesUnchanged)
{
    MetaData a;
    a.set("Exif/Model", "M");
    MetaData before = a;
    MetaData b = a;
    EXPECT_EQ(a.useCount(), 3);
    b.set("Exif/Make", "X");
    EXPECT_FALSE(a.contains("Exif/Make"));
    EXPECT_FALSE(before.contains("Exif/Make"));
    EXPECT_EQ(b.get("Exif/Make"), "X");
    EXPECT_EQ(b.get("Exif/Model"), "M");
    EXPECT_EQ(a.useCount(), 2);
    EXPECT_EQ(b.useCount(), 1);
}

TEST(MetaData, KeysIterateInByteOrder)
{
    MetaData m;
    for (const char* k : {"Exif/GPSAltitudeRef", "Exif/GPSAltitude", "Exif/Flash", "Exif/FNumber",
                          "E57/pose/translation/x", "E57/pose/rotation/w", "a1", "a/"})
        m.set(k, "v");
    std::vector<std::string> order;
    for (size_t i = 0; i < m.size(); ++i) order.push_back(m.entry(i).first);
    std::vector<std::string> expected = {"E57/pose/rotation/w", "E57/pose/translation/x", "Exif/FNumber",
                                         "Exif/Flash",          "Exif/GPSAltitude",       "Exif/GPSAltitudeRef",
                                         "a/",                  "a1"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(m.entry(8), std::make_pair(std::string(), std::string()));
}

TEST(MetaData, GroupOperationsMatchWholeGroupNamesOnly)
{
    MetaData m;
    for (const char* k : {"Exif", "Exif/Make", "Exif/GPSLatitude", "ExifIFD/Thing", "File/ImageWidth"}) m.set(k, "1");
    EXPECT_TRUE(m.hasGroup("Exif"));
    EXPECT_FALSE(m.hasGroup("Exi"));

    MetaData other;
    other.set("Exif/Make", "B");
    other.set("Exif", "root");
    other.set("ExifIFD/Other", "x");
    MetaData target;
    target.set("Exif/Model", "keep");
    target.copyGroup(other, "Exif");
    EXPECT_EQ(target.keys(), (std::set<std::string>{"Exif/Make", "Exif/Model"}));

    m.removeGroup("Exif");
    EXPECT_EQ(m.keys(), (std::set<std::string>{"Exif", "ExifIFD/Thing", "File/ImageWidth"}));
}

TEST(MetaData, RenameKey)
{
    MetaData m;
    m.set("BuildPointCloud/duration", "7");
    m.renameKey("dense_cloud/duration", "BuildPointCloud/duration");
    EXPECT_EQ(m.get("BuildPointCloud/duration"), "7");

    m.set("dense_cloud/duration", "");
    m.renameKey("dense_cloud/duration", "BuildPointCloud/duration");
    EXPECT_TRUE(m.contains("BuildPointCloud/duration"));
    EXPECT_EQ(m.get("BuildPointCloud/duration", "x"), "");
    EXPECT_FALSE(m.contains("dense_cloud/duration"));
}

TEST(MetaData, RenameGroupOverwritesExistingKeys)
{
    MetaData m;
    m.set("BuildDenseCloud/duration", "1");
    m.set("BuildDenseCloud/resolution", "2");
    m.set("BuildPointCloud/duration", "9");
    m.renameGroup("BuildDenseCloud", "BuildPointCloud");
    EXPECT_EQ(m.size(), 2u);
    EXPECT_EQ(m.get("BuildPointCloud/duration"), "1");
    EXPECT_EQ(m.get("BuildPointCloud/resolution"), "2");
}

TEST(MetaData, MergeAndCopyKey)
{
    MetaData a, b;
    a.set("Exif/Make", "A");
    a.set("Exif/Model", "M");
    b.set("Exif/Make", "B");
    a.merge(b);
    EXPECT_EQ(a.get("Exif/Make"), "B");
    EXPECT_EQ(a.get("Exif/Model"), "M");

    MetaData empty;
    a.copyKey(empty, "Exif/Make");
    EXPECT_EQ(a.get("Exif/Make"), "B");
    MetaData c;
    c.copyKey(a, "Exif/Model");
    EXPECT_EQ(c.get("Exif/Model"), "M");

    // Merging a record into one that shares its block changes only the target.
    MetaData shared = a;
    shared.set("x", "1");
    a.merge(shared);
    EXPECT_EQ(a.get("x"), "1");
}

TEST(MetaData, SharedBlocksAcrossThreads)
{
    MetaData base;
    for (int i = 0; i < 50; ++i) base.set("k" + std::to_string(i), "v");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([base, t]() mutable {
            for (int i = 0; i < 200; ++i) {
                MetaData copy = base;
                copy.set("t", std::to_string(t));
                EXPECT_EQ(copy.size(), 51u);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_FALSE(base.contains("t"));
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(MetaDataCamera, FocalLengthAndPixelSize)
{
    EXPECT_DOUBLE_EQ(parseMetaFloat("63/10"), 6.3);
    EXPECT_EQ(parseMetaFloat("abc"), 0);
    MetaData m;
    EXPECT_EQ(m.focalLength(), 0);
    EXPECT_EQ(m.pixelSize(), (std::pair<double, double>{0, 0}));
    m.set("Exif/FocalLength", "35/1");
    m.set("Exif/FocalPlaneXResolution", "2540");
    m.set("Exif/FocalPlaneYResolution", "2540");
    EXPECT_EQ(m.focalLength(), 35);
    EXPECT_DOUBLE_EQ(m.pixelSize().first, 0.01); // inch by default
    m.set("Exif/FocalPlaneResolutionUnit", "3");
    m.set("Exif/DigitalZoomRatio", "2");
    EXPECT_DOUBLE_EQ(m.pixelSize().second, 10.0 / 2540 / 2);
    // Resolutions too far apart: from the 35 mm equivalent over the diagonal.
    m.set("Exif/FocalPlaneYResolution", "1000");
    m.set("Exif/FocalLengthIn35mmFilm", "70");
    m.setImageWidth(3000);
    m.setImageHeight(4000);
    EXPECT_EQ(m.get("File/ImageWidth"), "3000");
    EXPECT_DOUBLE_EQ(m.pixelSize().first, std::sqrt(36.0 * 36 + 24 * 24) * 0.5 / 5000 / 2);
    m.set("Exif/Make", "Apple");
    EXPECT_DOUBLE_EQ(m.pixelSize().first, std::sqrt(36.0 * 36 + 24 * 24) * 0.5 / 5000);
}

} // namespace
} // namespace omb
