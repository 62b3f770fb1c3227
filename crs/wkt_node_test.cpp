#include "crs/wkt_node.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>

using namespace omb;

TEST(WktNode, Normalisation)
{
    const WktNode a = WktNode::parse("geogcs ( \"WGS 84\" , datum(\"x\", spheroid(\"s\",1 000,2)), unit(\"degree\",1e-5) )");
    const WktNode b = WktNode::parse("GEOGCS[\"WGS 84\",DATUM[\"x\",SPHEROID[\"s\",1000,2]],UNIT[\"degree\",1E-5]]");
    EXPECT_EQ(a.toString(), b.toString());
    EXPECT_EQ(a.toString(), "GEOGCS[\"WGS 84\",DATUM[\"x\",SPHEROID[\"s\",1000,2]],UNIT[\"degree\",1E-5]]");
    EXPECT_EQ(a.text(), "GEOGCS");
    EXPECT_EQ(a.children()[0].text(), "WGS 84");
    EXPECT_TRUE(a.children()[0].quoted());
    EXPECT_EQ(a.child("DATUM").child("SPHEROID").children()[1].toDouble(), 1000);
    EXPECT_EQ(a.child("UNIT").children()[1].text(), "1E-5");
    EXPECT_EQ(a.child("UNIT").children()[1].toDouble(), 0.00001);
    EXPECT_EQ(WktNode::parse("AXIS[\"E\",east]").children()[1].text(), "EAST");
}

TEST(WktNode, Splitting)
{
    EXPECT_EQ(WktNode::parse("A[x]B[y]").toString(), "A[X]");
    EXPECT_TRUE(WktNode::parse("A[x").isEmpty());
    EXPECT_EQ(WktNode::parse("A[x]]").toString(), "A[X]");
    const WktNode commas = WktNode::parse("A[\"a,b\",c]");
    ASSERT_EQ(commas.childCount(), 2u);
    EXPECT_EQ(commas.children()[0].text(), "a,b");
    EXPECT_EQ(commas.children()[1].text(), "C");
    const WktNode empties = WktNode::parse("A[,]");
    ASSERT_EQ(empties.childCount(), 2u);
    EXPECT_TRUE(empties.children()[0].isEmpty());
    EXPECT_TRUE(WktNode::parse("A[\"\",\"]").isEmpty()); // a quote never closed
    EXPECT_TRUE(WktNode::parse("\"\"").quoted());
    EXPECT_EQ(WktNode::parse("\"\"").text(), "");
    const WktNode single = WktNode::parse("\"");
    EXPECT_FALSE(single.quoted());
    EXPECT_EQ(single.text(), "\"");
    EXPECT_EQ(WktNode::parse("PLAIN").text(), "PLAIN");
}

TEST(WktNode, ChildLookups)
{
    const WktNode n = WktNode::parse("A[B[1],C[2],B[3]]");
    EXPECT_EQ(n.child("B").children()[0].toDouble(), 1);
    EXPECT_TRUE(n.hasChild("C"));
    EXPECT_FALSE(n.hasChild("c"));
    const WktNode& missing = n.child("D");
    EXPECT_EQ(&missing, &WktNode::emptyNode());
    EXPECT_EQ(missing.text(), "");
    EXPECT_EQ(missing.toDouble(), 0);
    EXPECT_EQ(&missing.child("E").child("F"), &WktNode::emptyNode());
    WktNode m = n;
    ASSERT_NE(m.mutableChild("C"), nullptr);
    m.mutableChild("C")->addText("x", true);
    EXPECT_EQ(m.toString(), "A[B[1],C[2,\"x\"],B[3]]");
    EXPECT_EQ(m.mutableChild("Z"), nullptr);
    EXPECT_EQ(WktNode::parse("N[abc]").children()[0].toDouble(), 0);
    EXPECT_EQ(WktNode::parse("N[12.5XYZ]").children()[0].toDouble(), 12.5);
    EXPECT_EQ(WktNode::parse("N[NAN]").children()[0].toDouble(), 0);
}

TEST(WktNode, Writing)
{
    WktNode n("N", false);
    n.addDouble(0.017453292519943295);
    n.addDouble(6378137.0);
    n.addDouble(3.0);
    n.addDouble(1e20);
    n.addInt(2005);
    n.addText("4326", true);
    EXPECT_EQ(n.toString(), "N[0.0174532925199433,6378137,3,1e+20,2005,\"4326\"]");
    n.insertChild(0, WktNode("FIRST", false));
    EXPECT_EQ(n.children()[0].text(), "FIRST");
    EXPECT_EQ(n.children()[1].text(), ""); // a real node has no text

    // Whatever the process locale, the classic one is used.
    const char* old = std::setlocale(LC_ALL, nullptr);
    const std::string saved = old ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        std::locale::global(std::locale("de_DE.UTF-8"));
        WktNode r("R", false);
        r.addDouble(1.5);
        EXPECT_EQ(r.toString(), "R[1.5]");
        EXPECT_EQ(WktNode::parse("R[2.25]").children()[0].toDouble(), 2.25);
        std::locale::global(std::locale::classic());
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// Names come from outside files (GeoTIFF and LAS citations) and may hold a
// double quote: it is written doubled, as WKT does, and read back as one.
TEST(WktNode, QuotesInNamesAreEscaped)
{
    const std::string name = "Survey \"North\" grid, \"\"";
    WktNode n("PROJCS", false);
    n.addText(name, true);
    n.addText("after", true);
    const std::string text = n.toString();
    EXPECT_EQ(text, "PROJCS[\"Survey \"\"North\"\" grid, \"\"\"\"\",\"after\"]");
    const WktNode back = WktNode::parse(text);
    ASSERT_EQ(back.childCount(), 2u);
    EXPECT_EQ(back.children()[0].text(), name);
    EXPECT_EQ(back.children()[1].text(), "after");
    EXPECT_EQ(back.toString(), text);
}

// Deeply nested input must not exhaust the stack.
TEST(WktNode, NestingIsBounded)
{
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "A[";
        s += "1";
        s.append(depth, ']');
        return s;
    };
    EXPECT_FALSE(WktNode::parse(nested(WktNode::kMaxDepth)).isEmpty());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(WktNode::parse(nested(WktNode::kMaxDepth + 1)).isEmpty());
    EXPECT_TRUE(WktNode::parse(nested(100000)).isEmpty());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unsupported WKT text: nested deeper than 64 levels"), std::string::npos) << err;
}
