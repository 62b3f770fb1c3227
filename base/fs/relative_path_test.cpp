#include "base/fs/relative_path.h"

#include <gtest/gtest.h>

#include "base/fs/path.h"

using namespace omb;

TEST(RelativePath, MakeRelativePath)
{
    struct Case {
        std::string path, base;
        bool baseIsFolder;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"C:/p/models/a.obj", "C:/p/scene.txt", false, "models/a.obj"},
        {"C:/p/a.obj", "C:/p/sub/", true, "../a.obj"},
        {"C:/p/a.obj", "C:/p/sub", true, "../a.obj"},
        {"C:/p", "C:/p", true, "."},
        {"C:/p/", "C:/p", true, "."},
        {"D:/x/a.obj", "C:/p/scene.txt", false, "D:/x/a.obj"},
        {"c:/P/Img/a.jpg", "C:/p/scene.txt", false, "Img/a.jpg"},
        {"C:/p/a", "C:/p/a.txt", false, "a"},
        {"/data/proj/img/a.jpg", "/data/proj/doc.obz", false, "img/a.jpg"},
        {"/Data/Proj/Img/A.jpg", "/data/proj/doc.obz", false, "Img/A.jpg"},
        {"/data/other/a.jpg", "/data/proj/sub/", true, "../../other/a.jpg"},
        {"\\data\\x\\y", "/data", true, "x/y"},
        {"/data/proj2/a", "/data/proj/x.txt", false, "../proj2/a"},
        {"C:/p/a", "/data/x.txt", false, "C:/p/a"},
        {"C:/p/../q/./a", "C:/p/s.txt", false, "../q/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeRelativePath(c.path, c.base, c.baseIsFolder), c.result) << c.path << " vs " << c.base;

    const std::string cwd = currentPath();
    EXPECT_EQ(makeRelativePath("sub/a.txt", "", true), "sub/a.txt");
    EXPECT_EQ(makeRelativePath(cwd + "/x/y", "x/z.txt", false), "y");
}

TEST(RelativePath, BaseMustBeAFile)
{
    for (const std::string base : {"C:/p/", "C:/p/..", "", "C:/p/."}) {
        for (int direction = 0; direction < 2; ++direction) {
            try {
                if (direction == 0)
                    makeRelativePath("C:/p/a", base, false);
                else
                    makeAbsoluteLocation("C:/p/a", base, false);
                ADD_FAILURE() << base;
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), "Can't make \"C:/p/a\" relative to \"" + base + "\": base is not a file");
            }
        }
    }
}

TEST(RelativePath, MakeAbsoluteLocation)
{
    struct Case {
        std::string location, base;
        bool baseIsFolder;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"../../../photos", "C:/a/b/c/d/scene.txt", false, "C:/a/photos"},
        {"", "C:/p/scene.txt", false, "C:/p/"},
        {"sub/x", "C:/p", true, "C:/p/sub/x"},
        {"sub\\x", "C:/p/", true, "C:/p/sub/x"},
        {"/abs/./y", "C:/p/scene.txt", false, "/abs/y"},
        {"img/1.jpg", "https://h.example/set/list.json", false, "https://h.example/set/img/1.jpg"},
        {"img/1.jpg", "https://h.example/set", true, "https://h.example/set/img/1.jpg"},
        {"https://h.example/a/../b", "C:/p/scene.txt", false, "https://h.example/a/../b"},
        {"http://x/y", "https://h/z", true, "http://x/y"},
        {"C:/abs/x.png", "https://h.example/set/list.json", false, "C:/abs/x.png"},
        {"/data/x.png", "https://h.example/set/list.json", false, "/data/x.png"},
        {"../x", "/data/proj/", true, "/data/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeAbsoluteLocation(c.location, c.base, c.baseIsFolder), c.result) << c.location << " @ " << c.base;

    EXPECT_EQ(makeAbsoluteLocation("a/b", "", true), currentPath() + "/a/b");
}

TEST(RelativePath, IsDirectChild)
{
    EXPECT_TRUE(isDirectChild("C:/a/b", "C:/a/b/c.txt"));
    EXPECT_TRUE(isDirectChild("C:/a/b/", "C:/a/b/c.txt"));
    EXPECT_FALSE(isDirectChild("C:/a", "C:/a/b/c.txt"));
    EXPECT_FALSE(isDirectChild("C:/a/b", "C:/a/b"));
    EXPECT_FALSE(isDirectChild("C:/a/b", "C:/a/bc/d"));
    EXPECT_TRUE(isDirectChild("/p", "/p/texture.tmp"));
    EXPECT_FALSE(isDirectChild("/p", "/p/../q/texture.tmp"));
}
