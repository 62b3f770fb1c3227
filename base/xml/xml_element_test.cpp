#include "base/xml/xml_element.h"

#include <gtest/gtest.h>

using namespace omb;

TEST(XmlElement, CreateGivesABareRoot)
{
    const XmlElementPtr frame = XmlElement::create("frame");
    EXPECT_EQ(frame->name(), "frame");
    EXPECT_EQ(frame->text(), "");
    EXPECT_EQ(frame->namespaceUri(), "");
    EXPECT_TRUE(frame->attributes().empty());
    EXPECT_EQ(frame->childCount(), 0u);
    const XmlElement e("a", "b", "urn:c");
    EXPECT_EQ(e.text(), "b");
    EXPECT_EQ(e.namespaceUri(), "urn:c");
}

TEST(XmlElement, ChildrenTakeTheTextFormOfValues)
{
    XmlElementPtr root = XmlElement::create("root");
    EXPECT_EQ(root->addChild("label", Variant("Chunk 1"))->text(), "Chunk 1");
    EXPECT_EQ(root->addChild("scale", Variant(0.5))->text(), "0.5");
    EXPECT_EQ(root->addChild("flag", true)->text(), "true");
    XmlElement* empty = root->addChild("empty");
    EXPECT_EQ(empty->text(), "");
    empty->setText(Variant(std::vector<int>{1, 2}));
    EXPECT_EQ(empty->text(), "1;2");
    root->adoptChild(XmlElement::create("adopted"));
    root->adoptChild(nullptr);
    EXPECT_EQ(root->childCount(), 5u);
    EXPECT_EQ(root->child(4)->name(), "adopted");
    EXPECT_EQ(root->child(5), nullptr);
    root->setName(root->name());
    EXPECT_EQ(root->name(), "root");
}

TEST(XmlElement, SetAttributeReplacesInPlace)
{
    XmlElementPtr e = XmlElement::create("doc");
    e->setAttribute("b", "1");
    e->setAttribute("version", std::string("1.0.0"), "urn:first");
    e->setAttribute("a", 2);
    e->setAttribute("version", Variant("2.0.0"), "urn:second");
    e->setAttribute("c", 0.25);
    ASSERT_EQ(e->attributes().size(), 4u);
    EXPECT_EQ(e->attributes()[0].name, "b");
    EXPECT_EQ(e->attributes()[1].name, "version");
    EXPECT_EQ(e->attributes()[1].value, "2.0.0");
    EXPECT_EQ(e->attributes()[1].namespaceUri, "urn:first");
    EXPECT_EQ(e->attributes()[2].value, "2");
    EXPECT_EQ(e->attributes()[3].value, "0.25");

    e->removeAttribute("missing");
    EXPECT_EQ(e->attributes().size(), 4u);
    e->removeAttribute("version");
    ASSERT_EQ(e->attributes().size(), 3u);
    EXPECT_EQ(e->attributes()[0].name, "b");
    EXPECT_EQ(e->attributes()[1].name, "a");
    EXPECT_EQ(e->attributes()[2].name, "c");
}

TEST(XmlElement, AttributeReadsAsTextOrDefault)
{
    XmlElementPtr e = XmlElement::create("camera");
    e->setAttribute("id", 12);
    const Variant id = e->attribute("id", Variant());
    EXPECT_EQ(id.typeCode(), Variant::String);
    EXPECT_EQ(id.toInt(), 12);
    EXPECT_FALSE(e->attribute("missing", Variant()).isValid());
    EXPECT_EQ(e->attribute("missing", Variant(7)), Variant(7));
    EXPECT_EQ(e->attribute("id", std::string("x")), "12");
    EXPECT_EQ(e->attribute("missing", "dflt"), "dflt");
    EXPECT_TRUE(e->hasAttribute("id"));
    EXPECT_FALSE(e->hasAttribute("ID"));
}

TEST(XmlElement, LookupsByExactName)
{
    XmlElementPtr e = XmlElement::create("cameras");
    XmlElement* first = e->addChild("camera", 1);
    e->addChild("sensor");
    XmlElement* second = e->addChild("camera", 2);
    EXPECT_EQ(e->findChild("camera"), first);
    EXPECT_EQ(e->findChildren("camera"), (std::vector<XmlElement*>{first, second}));
    EXPECT_EQ(e->findChild("Camera"), nullptr);
    EXPECT_TRUE(e->findChildren("Camera").empty());
    EXPECT_TRUE(e->hasChild("sensor"));
    EXPECT_FALSE(e->hasChild("sensors"));
    const XmlElement& c = *e;
    EXPECT_EQ(c.children().size(), 3u);
    EXPECT_EQ(c.children()[2], second);
    EXPECT_EQ(c.findChildren("camera").size(), 2u);
    EXPECT_EQ(c.child(1)->name(), "sensor");
}

TEST(XmlElement, DeepTreesAreFreed)
{
    // Leak checking of the sanitizer build catches an element freed twice or never.
    XmlElementPtr root = XmlElement::create("a");
    for (int i = 0; i < 3; ++i) {
        XmlElement* b = root->addChild("b");
        for (int k = 0; k < 3; ++k) b->addChild("c", k)->addChild("d", "x");
    }
    root.reset();
    SUCCEED();
}
