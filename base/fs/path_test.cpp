#include "base/fs/path.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "base/fs/path_grammar.h"
#include "base/geom/utf8.h"

using namespace omb;

TEST(Path, FileNameStemAndExtension)
{
    struct Case {
        std::string path, name, stem, ext;
    };
    const std::vector<Case> cases = {
        {"a/b.txt", "b.txt", "b", ".txt"},
        {"a\\b.tar.gz", "b.tar.gz", "b.tar", ".gz"},
        {"a/b/", "", "", ""},
        {"a/.hidden", ".hidden", ".hidden", ""},
        {"a/.profile", ".profile", ".profile", ""},
        {"a/..", "..", "..", ""},
        {"a/.", ".", ".", ""},
        {"a/b.", "b.", "b", "."},
        {"a/b..", "b..", "b.", "."},
        {"a/b", "b", "b", ""},
        {"a/file.txt:stream", "file.txt:stream", "file", ".txt"},
        {"C:", "", "", ""},
        {"C:x", "x", "x", ""},
        {"//server", "", "", ""},
        {"//server/share", "share", "share", ""},
        {"/x.y/z", "z", "z", ""},
        {"", "", "", ""},
        {"x", "x", "x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileName(c.path), c.name) << c.path;
        EXPECT_EQ(fileStem(c.path), c.stem) << c.path;
        EXPECT_EQ(fileExtension(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(fileExtensionLower("a/B.JPG"), ".jpg");
    EXPECT_EQ(fileStemLower("a/B.JPG"), "b");
    EXPECT_EQ(lowerCasePath("A/B.JPG"), "a/b.jpg");
}

TEST(Path, ReplaceExtensionAndParent)
{
    struct Case {
        std::string path, ext, result;
    };
    const std::vector<Case> cases = {
        {"a/b.txt", "png", "a/b.png"}, {"a/b.txt", ".png", "a/b.png"}, {"a/b.txt", "", "a/b"},
        {"a/b", ".txt", "a/b.txt"},    {"a/.hidden", "x", "a/.hidden.x"}, {"a\\b.c.d", "e", "a/b.c.e"},
        {"a.d/b", "e", "a.d/b.e"},
    };
    for (const auto& c : cases) EXPECT_EQ(replaceExtension(c.path, c.ext), c.result) << c.path;

    const std::vector<std::pair<std::string, std::string>> parents = {
        {"C:/dir/file.txt", "C:/dir"}, {"C:/dir/", "C:/dir"}, {"/file", ""},
        {"file", ""},                  {"a\\b\\c", "a/b"},    {"a\\b\\c\\", "a/b/c"},
        {"https://h/x/y.json", "https://h/x"},
    };
    for (const auto& [p, parent] : parents) EXPECT_EQ(parentDirectory(p), parent) << p;
}

TEST(Path, ConversionsKeepUtf8)
{
    const std::string text = "d\xC3\xA9j\xC3\xA0\\vu/\xE2\x82\xAC.txt";
    EXPECT_EQ(pathToUtf8(utf8ToPath(text)), "d\xC3\xA9j\xC3\xA0/vu/\xE2\x82\xAC.txt");
    EXPECT_EQ(forwardSlashes("a\\b\\c"), "a/b/c");
    EXPECT_EQ(toSlashedPath(std::filesystem::path("a\\b")), std::filesystem::path("a/b"));
}

TEST(Path, AbsoluteAndRelativeTests)
{
    const std::string cwd = currentPath();
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(cwd, buffer);

    EXPECT_EQ(absolutePath(""), cwd);
    EXPECT_EQ(absolutePath("https://h/a/../b"), "https://h/a/../b");
    EXPECT_EQ(absolutePath("a/../b"), cwd + "/b");
    EXPECT_EQ(absolutePath("./a/"), cwd + "/a/");
    EXPECT_EQ(absolutePath("/x/./y/../z"), "/x/z");
    EXPECT_EQ(absolutePath("/x/.."), "/");
    EXPECT_EQ(absolutePath("/.."), "/");
    EXPECT_EQ(absolutePath("C:\\p\\q\\..\\r"), "C:/p/r");

    struct Case {
        std::string path;
        bool relative;
    };
    const std::vector<Case> cases = {
        {"/x", false},          {"C:x", true},     {"C:/x", false},   {"C:\\x", false},
        {"//srv/share", false}, {"//?/C:/x", false}, {"a/b", true},   {"", true},
        {"\\\\srv\\s", false},  {"x:", true},
    };
    for (const auto& c : cases) EXPECT_EQ(isRelativePath(c.path), c.relative) << c.path;
    EXPECT_FALSE(isRelativeLocation("http://h/x"));
    EXPECT_TRUE(isAbsoluteLocation("https://h/x"));
    EXPECT_TRUE(isRelativeLocation("img/1.jpg"));
    EXPECT_FALSE(isAbsoluteLocation("img/1.jpg"));
}

TEST(Path, GrammarRootsAndNormalForm)
{
    using namespace pathgrammar;
    EXPECT_EQ(rootNameLength("C:/x"), 2u);
    EXPECT_EQ(rootNameLength("//server/share"), 8u);
    EXPECT_EQ(rootNameLength("//?/C:/x"), 3u);
    EXPECT_EQ(rootNameLength("/?\?/C:/x"), 3u);
    EXPECT_EQ(rootNameLength("//./pipe"), 3u);
    EXPECT_EQ(rootNameLength("/x"), 0u);
    EXPECT_EQ(rootNameLength("///x"), 0u);

    const std::vector<std::pair<std::string, std::string>> normals = {
        {"", ""},           {".", "."},         {"a/.", "a/"},     {"a/b/..", "a/"},   {"a/..", "."},
        {"a/../..", ".."},  {"/../a", "/a"},    {"../", ".."},     {"a//b", "a/b"},    {"C:/p/./q/../r", "C:/p/r"},
        {"./a/b/../../c/", "c/"}, {"/", "/"},   {"C:", "C:"},      {"x/../../y", "../y"},
    };
    for (const auto& [in, out] : normals) EXPECT_EQ(normal(in), out) << in;
}

TEST(Path, FileUrls)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:/My Data/a.obj", "file:///C%3A/My%20Data/a.obj"},
        {"//srv/share/x", "file://srv/share/x"},
        {"/tmp/x", "file:///tmp/x"},
        {"rel/x", "file:rel/x"},
        {"C:\\d\\\xC3\xA9.png", "file:///C%3A/d/%C3%A9.png"},
        {"", "file:"},
    };
    for (const auto& [path, url] : cases) EXPECT_EQ(pathToFileUrl(path), url) << path;
}

TEST(Path, ExecutablePath)
{
    const std::string exe = executablePath();
    EXPECT_EQ(fileName(exe), "base_tests");
    EXPECT_FALSE(isRelativePath(exe));
    EXPECT_EQ(executablePathOrEmpty(), exe);
}
