#include "base/xml/xml_io.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <thread>

#include "base/errors.h"
#include "base/io/io_test_support.h"

using namespace omb;

namespace {

// Element trees compare by name, text, namespace, attributes and children.
void expectSameTree(const XmlElement& a, const XmlElement& b)
{
    EXPECT_EQ(a.name(), b.name());
    EXPECT_EQ(a.text(), b.text()) << a.name();
    EXPECT_EQ(a.namespaceUri(), b.namespaceUri());
    ASSERT_EQ(a.attributes().size(), b.attributes().size()) << a.name();
    for (size_t i = 0; i < a.attributes().size(); ++i) {
        EXPECT_EQ(a.attributes()[i].name, b.attributes()[i].name);
        EXPECT_EQ(a.attributes()[i].value, b.attributes()[i].value);
    }
    ASSERT_EQ(a.childCount(), b.childCount()) << a.name();
    for (uint64_t i = 0; i < a.childCount(); ++i) expectSameTree(*a.child(i), *b.child(i));
}

std::string billionLaughs()
{
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        doc += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) doc += "&lol" + std::to_string(i - 1) + ";";
        doc += "\">\n";
    }
    return doc + "]>\n<lolz>&lol9;</lolz>\n";
}

// A tree with the values documents carry: numbers, texts that need escaping,
// non-ASCII text, empty elements and repeated children.
XmlElementPtr sampleTree()
{
    XmlElementPtr doc = XmlElement::create("document");
    doc->setAttribute("version", "2.2.0");
    doc->setAttribute("path", "{projectname}.files/0/chunk.zip");
    XmlElement* chunk = doc->addChild("chunk");
    chunk->setAttribute("label", "Chunk \"1\" & <more>");
    chunk->setAttribute("enabled", true);
    XmlElement* sensors = chunk->addChild("sensors");
    for (int i = 0; i < 3; ++i) {
        XmlElement* s = sensors->addChild("sensor");
        s->setAttribute("id", i);
        s->addChild("resolution", Variant(std::vector<int>{6000, 4000}));
        s->addChild("f", 4012.125 + i);
    }
    chunk->addChild("note", Variant("Ombre portée, 影, tab\tand\r\nlines"));
    chunk->addChild("empty");
    return doc;
}

} // namespace

TEST(XmlIo, EmptyAndZeroTexts)
{
    EXPECT_EQ(test::messageOf([] { parseXml(""); }), "Empty XML data");
    EXPECT_EQ(test::messageOf([] { parseXml(std::string(3, '\0'), false); }), "XML syntax error");
    const XmlElementPtr padded = parseXml(std::string("<a>t</a>") + std::string(4, '\0'));
    EXPECT_EQ(padded->name(), "a");
    EXPECT_EQ(padded->text(), "t");
    XmlElementPtr root = XmlElement::create("kept");
    EXPECT_FALSE(parseXmlBuffer(root, "<a>", false));
    EXPECT_EQ(root->name(), "kept");
}

TEST(XmlIo, AttributesChildrenAndTexts)
{
    const XmlElementPtr e = parseXml("<a x=\"1\"><b/></a>");
    ASSERT_EQ(e->attributes().size(), 1u);
    EXPECT_EQ(e->attributes()[0].name, "x");
    EXPECT_EQ(e->attributes()[0].value, "1");
    ASSERT_EQ(e->childCount(), 1u);
    EXPECT_EQ(e->child(0)->name(), "b");

    EXPECT_EQ(parseXml("<a>foo<!-- c -->bar</a>")->text(), "bar");
    EXPECT_EQ(parseXml("<a>  <b/>  </a>")->text(), "");
    EXPECT_EQ(parseXml("<a><![CDATA[x<y]]></a>")->text(), "x<y");
    EXPECT_EQ(parseXml("<a> x </a>")->text(), " x ");
    EXPECT_EQ(parseXml("<a>&lt;&amp;&#65;</a>")->text(), "<&A");
    EXPECT_EQ(parseXml("<a v=\"a&#10;b\tc\"/>")->attribute("v", ""), "a\nb c");
}

TEST(XmlIo, NamespacesGiveLocalNamesAndDeclarations)
{
    const XmlElementPtr e = parseXml("<p:a xmlns:p=\"urn:x\" p:q=\"v\"><p:b/><c xmlns=\"urn:d\"/></p:a>");
    EXPECT_EQ(e->name(), "a");
    EXPECT_EQ(e->namespaceUri(), "urn:x");
    ASSERT_EQ(e->attributes().size(), 2u);
    EXPECT_EQ(e->attributes()[0].name, "p");
    EXPECT_EQ(e->attributes()[0].value, "urn:x");
    EXPECT_EQ(e->attributes()[0].namespaceUri, "http://www.w3.org/2000/xmlns/");
    EXPECT_EQ(e->attributes()[1].name, "q");
    EXPECT_EQ(e->attributes()[1].value, "v");
    EXPECT_EQ(e->attributes()[1].namespaceUri, "urn:x");
    EXPECT_EQ(e->child(0)->namespaceUri(), "urn:x");
    EXPECT_EQ(e->child(1)->attributes()[0].name, "xmlns");
    EXPECT_EQ(e->child(1)->namespaceUri(), "urn:d");
}

TEST(XmlIo, EncodingIsDetected)
{
    EXPECT_EQ(parseXml("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xe9</a>")->text(), "caf\xc3\xa9");
    // UTF-16 little-endian with a byte-order mark.
    const std::string ascii = "<a>hi</a>";
    std::string utf16 = "\xff\xfe";
    for (char c : ascii) {
        utf16 += c;
        utf16 += '\0';
    }
    // The last code unit ends in a zero byte, which is not padding.
    EXPECT_EQ(parseXml(utf16)->text(), "hi");
    std::string declared;
    for (char c : std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>hi</a>")) {
        declared += c;
        declared += '\0';
    }
    EXPECT_EQ(parseXml(declared)->text(), "hi");
    EXPECT_EQ(parseXml(utf16 + std::string(3, '\0'))->text(), "hi");
}

TEST(XmlIo, SyntaxErrorsAndTheirMessages)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::messageOf([] { parseXml("<a><b></a>", true); }), "XML syntax error");
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("mismatch"), std::string::npos) << reported;

    testing::internal::CaptureStderr();
    EXPECT_EQ(test::messageOf([] { parseXml("<a><b></a>", false); }), "XML syntax error");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    for (const char* bad : {"<a>", "no xml", "<a/><b/>", "<a x=1/>", "<?xml version=\"1.0\"?>"})
        EXPECT_EQ(test::messageOf([&] { parseXml(bad, false); }), "XML syntax error") << bad;
}

TEST(XmlIo, NestedEntityExpansionFailsAtOnce)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(test::messageOf([] { parseXml(billionLaughs(), true); }), "XML syntax error");
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Detected an entity reference loop"), std::string::npos) << reported;
}

TEST(XmlIo, NoExternalEntitiesOrDocumentTypes)
{
    test::ScratchDir dir;
    const std::string secret = dir.file("secret.txt");
    test::writeBytes(secret, "SECRET");
    const std::string dtd = dir.file("defaults.dtd");
    test::writeBytes(dtd, "<!ATTLIST a fromdtd CDATA \"yes\">\n");

    const XmlElementPtr e = parseXml("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a>x&e;y</a>");
    EXPECT_EQ(e->text(), "y");
    const XmlElementPtr d = parseXml("<!DOCTYPE a SYSTEM \"file://" + dtd + "\"><a/>");
    EXPECT_FALSE(d->hasAttribute("fromdtd"));
    // Declared internal entities are not substituted either.
    EXPECT_EQ(parseXml("<!DOCTYPE a [<!ENTITY e \"inner\">]><a>&e;</a>")->text(), "");
}

TEST(XmlIo, WriterCleansAndEscapes)
{
    XmlElementPtr root = XmlElement::create("r");
    root->adoptChild(std::make_unique<XmlElement>("c", std::string("a\x01" "b\n\x1f" "c\0d", 8)));
    root->addChild("e", Variant("x & y < z > w"));
    root->addChild("u", Variant(std::string("ok\xc3\xa9 bad\xff\xfe ovl\xc0\xaf sur\xed\xa0\x80 cut\xe2\x82")));
    root->setAttribute("q", std::string("\"'<&>\t\n\x02"));
    const std::string text = writeXml(*root);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    EXPECT_NE(text.find("<c>a?b\n?c?d</c>"), std::string::npos) << text;
    EXPECT_NE(text.find("x &amp; y &lt; z &gt; w"), std::string::npos) << text;

    const XmlElementPtr back = parseXml(text);
    EXPECT_EQ(back->findChild("e")->text(), "x & y < z > w");
    EXPECT_EQ(back->findChild("u")->text(), "ok\xc3\xa9 bad?? ovl?? sur??? cut??");
    EXPECT_EQ(back->attribute("q", ""), "\"'<&>\t\n?");
}

TEST(XmlIo, WriterKeepsOrderAndIndents)
{
    XmlElementPtr root = XmlElement::create("doc");
    root->setAttribute("b", 1);
    root->setAttribute("a", 2);
    root->addChild("z");
    root->addChild("y", 5)->addChild("inner");
    EXPECT_EQ(writeXml(*root), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<doc b=\"1\" a=\"2\">\n"
                               "  <z/>\n"
                               "  <y>5<inner/></y>\n"
                               "</doc>\n");
}

TEST(XmlIo, ParsedTreeWritesBackToTheSameTree)
{
    const XmlElementPtr tree = sampleTree();
    const XmlElementPtr once = parseXml(writeXml(*tree));
    expectSameTree(*tree, *once);
    const XmlElementPtr twice = parseXml(writeXml(*once));
    expectSameTree(*once, *twice);
    EXPECT_EQ(writeXml(*once), writeXml(*twice));
    EXPECT_EQ(once->findChild("chunk")->findChildren("sensor").size(), 0u);
    EXPECT_EQ(once->findChild("chunk")->findChild("sensors")->child(2)->findChild("f")->text(), "4014.125");
}

TEST(XmlIo, XmllintAcceptsWrittenDocuments)
{
    OMB_REQUIRE_TOOL("xmllint");
    test::ScratchDir dir;
    XmlElementPtr tree = sampleTree();
    tree->addChild("dirty", Variant(std::string("\x01\x02 \xff\xfe\xef\xbf\xbf end")));
    tree->setAttribute("dirty", std::string("\x1b[0m \xc3"));
    const std::string path = dir.file("doc.xml");
    writeXmlFile(*tree, path);
    std::string output;
    EXPECT_EQ(test::run("xmllint --noout " + test::shellQuote(path), &output), 0) << output;
    expectSameTree(*parseXmlFile(path), *parseXml(writeXml(*tree)));
}

TEST(XmlIo, Files)
{
    test::ScratchDir dir;
    const std::string path = dir.file("doc.xml");
    XmlElementPtr tree = sampleTree();
    writeXmlFile(*tree, path);
    EXPECT_EQ(test::readBytes(path), writeXml(*tree));
    expectSameTree(*parseXmlFile(path), *tree);

    test::writeBytes(dir.file("empty.xml"), "");
    EXPECT_EQ(test::messageOf([&] { parseXmlFile(dir.file("empty.xml")); }), "Empty XML data");
    EXPECT_THROW(parseXmlFile(dir.file("missing.xml")), file_io_error);
    EXPECT_EQ(test::messageOf([&] { parseXmlFile(dir.file("missing.xml")); }).rfind("Can't open file: ", 0), 0u);
}

TEST(XmlIo, ParallelParsesAndWrites)
{
    const std::string text = writeXml(*sampleTree());
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (writeXml(*parseXml(text)) == text) ++good;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), 160);
}

TEST(XmlIo, ElementFromLibraryNode)
{
    const std::string text = "<r xmlns:n=\"urn:n\" a=\"1\" n:b=\"2\">t<n:c>u</n:c><!--x--><d/></r>";
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    const XmlElementPtr e = xmlElementFromNode(xmlDocGetRootElement(doc));
    xmlFreeDoc(doc);
    EXPECT_EQ(e->name(), "r");
    EXPECT_EQ(e->text(), "t");
    ASSERT_EQ(e->attributes().size(), 2u);
    EXPECT_EQ(e->attributes()[1].name, "b");
    EXPECT_EQ(e->attributes()[1].value, "2");
    EXPECT_EQ(e->attributes()[1].namespaceUri, "urn:n");
    ASSERT_EQ(e->childCount(), 2u);
    EXPECT_EQ(e->child(0)->namespaceUri(), "urn:n");
    EXPECT_EQ(e->child(0)->text(), "u");
    EXPECT_EQ(e->child(1)->text(), "");
    EXPECT_EQ(xmlElementFromNode(nullptr), nullptr);
}

// The reader keeps libxml2's limits (they guard against runaway documents), so
// the writer refuses a tree past them instead of saving what cannot be opened:
// at each limit the tree reads back, one step past it the save fails.
TEST(XmlIo, WriterRefusesWhatTheReaderCannotReadBack)
{
    const auto nested = [](size_t levels) {
        XmlElementPtr root = XmlElement::create("root");
        XmlElement* e = root.get();
        for (size_t i = 0; i < levels; ++i) e = e->addChild("level");
        return root;
    };
    const auto withText = [](size_t bytes) {
        XmlElementPtr root = XmlElement::create("root");
        root->addChild("data", Variant(std::string(bytes, 'x')));
        return root;
    };
    const auto withAttribute = [](size_t bytes) {
        XmlElementPtr root = XmlElement::create("root");
        root->addChild("data")->setAttribute("value", std::string(bytes, 'x'));
        return root;
    };
    const struct {
        const char* label;
        XmlElementPtr tree;
        std::string refusal; // "" when the tree must read back
    } cases[] = {
        {"256 levels below the root", nested(256), ""},
        {"257 levels", nested(257), "Can't write XML: element \"level\" lies 257 levels deep, more than 256"},
        {"a 10,000,000-byte text", withText(10000000), ""},
        {"a longer text", withText(10000001), "Can't write XML: the text of element \"data\" has 10000001 bytes"},
        {"an 8,999,000-byte attribute", withAttribute(8999000), ""},
        {"a 9,000,000-byte attribute", withAttribute(9000000), "Can't write XML: the attributes of element \"data\""},
        {"a long element name", XmlElement::create(std::string(50001, 'n')), "Can't write XML: an element name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.refusal.empty()) {
            XmlElementPtr back = parseXml(writeXml(*c.tree), true);
            ASSERT_TRUE(back);
            expectSameTree(*c.tree, *back);
        } else {
            const std::string message = test::messageOf([&] { writeXml(*c.tree); });
            EXPECT_EQ(message.rfind(c.refusal, 0), 0u) << message;
            EXPECT_NE(message.find("could not be read back"), std::string::npos) << message;
        }
    }
    // The limits hold for the reader as well: one level more fails to read.
    std::string deep = "<root>";
    for (int i = 0; i < 257; ++i) deep += "<level>";
    for (int i = 0; i < 257; ++i) deep += "</level>";
    EXPECT_EQ(test::messageOf([&] { parseXml(deep + "</root>", false); }), "XML syntax error");
}
