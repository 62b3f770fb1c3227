#include "apps/shell/qt_utf8_codec.h"

#include <gtest/gtest.h>

namespace omb {
namespace {

TEST(QtUtf8Codec, MapsCaseByUnicodeRules)
{
    QtUtf8Codec codec;
    EXPECT_EQ(codec.toLowerUtf8("C:/ПАПКА/Éte.JPG"), "c:/папка/éte.jpg");
    EXPECT_EQ(codec.toUpperUtf8("straße/ä"), "STRASSE/Ä");
    std::string out;
    codec.toLower(out, "ÀB");
    EXPECT_EQ(out, "àb");
    EXPECT_EQ(codec.fromLocal8Bit(codec.toLocal8Bit("/tmp/Ünï.txt")), "/tmp/Ünï.txt");
}

TEST(QtUtf8Codec, ParsesNetworkAndPrefixedPaths)
{
    struct Case {
        const char* path;
        bool network;
        bool prefix;
        const char* host;
    } cases[] = {
        {"/", false, false, ""},
        {"/home/a", false, false, ""},
        {"//", true, false, ""},
        {"//srv/share/x", true, false, "srv"},
        {"\\\\srv\\share", true, false, "srv"},
        {"\\\\?\\UNC\\host\\share\\f", true, true, "host"},
        {"//?/unc/host/share", false, true, ""},
        {"//?/C:/data/x", false, true, ""},
    };
    for (const Case& c : cases) {
        QtUtf8Codec::PathInfo info = QtUtf8Codec::parsePath(c.path);
        EXPECT_EQ(info.network, c.network) << c.path;
        EXPECT_EQ(info.longPrefix, c.prefix) << c.path;
        EXPECT_EQ(info.host, c.host) << c.path;
    }
}

TEST(QtUtf8Codec, MakesRelativePaths)
{
    QtUtf8Codec codec;
    EXPECT_EQ(codec.relativePath("/data/p/models/a.obj", "/data/p/project.psx", false), "models/a.obj");
    EXPECT_EQ(codec.relativePath("/data/q/a.obj", "/data/p", true), "../q/a.obj");
    // Server names compare without case; the folders themselves compare as
    // the file system does.
    EXPECT_EQ(codec.relativePath("//SRV/share/a/b.obj", "//srv/share/p.psx", false), "../../SRV/share/a/b.obj");
    EXPECT_EQ(codec.relativePath("//srv/share/a/b.obj", "//srv/share/p.psx", false), "a/b.obj");
    // Another server: no relative form, only the cleaned path.
    EXPECT_EQ(codec.relativePath("//one/share/./a/b.obj", "//two/share/p.psx", false), "/one/share/a/b.obj");
    EXPECT_EQ(codec.relativePath("//?/C:/x/y.obj", "/data/p.psx", false), "\\\\?\\C:\\x\\y.obj");
    EXPECT_EQ(codec.relativePath("/data/x/../y.obj", "//?/C:/p.psx", false), "/data/y.obj");
}

TEST(QtUtf8Codec, ResolvesPaths)
{
    QtUtf8Codec codec;
    EXPECT_EQ(codec.resolvePath("models/../a.obj", "/data/p/project.psx", false), "/data/p/a.obj");
    EXPECT_EQ(codec.resolvePath("a.obj", "/data/p", true), "/data/p/a.obj");
    EXPECT_EQ(codec.resolvePath("/abs/a.obj", "/data/p", true), "/abs/a.obj");
    EXPECT_EQ(codec.resolvePath("//?/C:/x/y.obj", "/data", true), "\\\\?\\C:\\x\\y.obj");
    EXPECT_EQ(codec.resolvePath("\\abs\\a.obj", "//?/C:/p/f.psx", false), "/abs/a.obj");
    std::string resolved = codec.resolvePath("sub/a.obj", "/p/f.psx", false);
    EXPECT_EQ(resolved, "/p/sub/a.obj");
}

} // namespace
} // namespace omb
