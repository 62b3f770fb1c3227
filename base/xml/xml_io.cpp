#include "base/xml/xml_io.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/io/memory_buffer.h"
#include "base/io/utf8_fstream.h"

namespace omb {

namespace {

// Serialises every parse and write of this module, including the choice of
// the library's error function. Not recursive: nothing called under it may
// parse or write XML.
std::mutex xmlMutex;

void reportingErrorHandler(void*, const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    std::fputs(buffer, stderr);
}

void silentErrorHandler(void*, const char*, ...) {}

std::string fromXmlChars(const xmlChar* s)
{
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

struct InputRange {
    const char* next;
    size_t left;
};

int readInput(void* context, char* buffer, int length)
{
    auto* in = static_cast<InputRange*>(context);
    const size_t n = std::min(in->left, static_cast<size_t>(std::max(length, 0)));
    std::memcpy(buffer, in->next, n);
    in->next += n;
    in->left -= n;
    return static_cast<int>(n);
}

int closeNothing(void*)
{
    return 0;
}

struct ReaderDeleter {
    void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

} // namespace

// Builds the tree while the reader walks the document.
class XmlTreeBuilder {
public:
    void take(xmlTextReaderPtr reader)
    {
        const int depth = xmlTextReaderDepth(reader);
        if (depth < 0) return;
        const size_t d = static_cast<size_t>(depth);
        const int type = xmlTextReaderNodeType(reader);
        if (type == XML_READER_TYPE_ELEMENT) {
            auto element = std::make_unique<XmlElement>(fromXmlChars(xmlTextReaderConstLocalName(reader)),
                                                        std::string(),
                                                        fromXmlChars(xmlTextReaderConstNamespaceUri(reader)));
            XmlElement* raw = element.get();
            if (d >= stack_.size()) stack_.resize(d + 1, nullptr);
            if (d == 0) tops_.push_back(std::move(element));
            else if (stack_[d - 1]) stack_[d - 1]->adoptChild(std::move(element));
            else tops_.push_back(std::move(element)); // keeps stack entries owned
            stack_[d] = raw;
            return;
        }
        if (d == 0 || stack_.size() < d || !stack_[d - 1]) return;
        XmlElement* owner = stack_[d - 1];
        switch (type) {
        case XML_READER_TYPE_ATTRIBUTE:
            appendAttribute(*owner, fromXmlChars(xmlTextReaderConstLocalName(reader)),
                            fromXmlChars(xmlTextReaderConstValue(reader)),
                            fromXmlChars(xmlTextReaderConstNamespaceUri(reader)));
            break;
        case XML_READER_TYPE_TEXT:
        case XML_READER_TYPE_CDATA: owner->text_ = fromXmlChars(xmlTextReaderConstValue(reader)); break;
        default: break;
        }
    }

    // Appends, also beside an attribute of the same name (a namespace
    // declaration and an attribute may share a local name).
    static void appendAttribute(XmlElement& e, std::string name, std::string value, std::string uri)
    {
        e.attributes_.emplace_back(std::move(name), std::move(value), std::move(uri));
    }

    // The element at depth 0, when the walk found one.
    XmlElementPtr takeRoot()
    {
        if (stack_.empty() || !stack_[0]) return nullptr;
        for (XmlElementPtr& top : tops_)
            if (top.get() == stack_[0]) return std::move(top);
        return nullptr;
    }

private:
    std::vector<XmlElement*> stack_;
    std::vector<XmlElementPtr> tops_;
};

bool parseXmlBuffer(XmlElementPtr& root, const std::string& text, bool reportErrors)
{
    std::lock_guard<std::mutex> lock(xmlMutex);
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, reportErrors ? reportingErrorHandler : silentErrorHandler);

    // Zero bytes after the text are padding, except the high byte of the
    // last code unit of a little-endian UTF-16 document.
    size_t length = text.size();
    while (length > 0 && text[length - 1] == '\0') --length;
    const bool utf16le = text.size() >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '<' && text[1] == 0));
    if (utf16le && length % 2 == 1 && length < text.size()) ++length;
    InputRange input{text.data(), length};

    // No entity substitution, no document-type loading, no network; the
    // library's size and expansion limits stay in force.
    std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
        xmlReaderForIO(readInput, closeNothing, &input, nullptr, nullptr, XML_PARSE_NONET));
    if (!reader) return false;

    XmlTreeBuilder builder;
    int r = xmlTextReaderRead(reader.get());
    while (r == 1) {
        builder.take(reader.get());
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_ELEMENT || type == XML_READER_TYPE_ATTRIBUTE) {
            r = xmlTextReaderMoveToNextAttribute(reader.get());
            if (r == 0) r = xmlTextReaderRead(reader.get());
        } else {
            r = xmlTextReaderRead(reader.get());
        }
    }
    reader.reset();
    if (r != 0) return false;
    XmlElementPtr tree = builder.takeRoot();
    if (!tree) return false;
    root = std::move(tree);
    return true;
}

XmlElementPtr parseXml(const std::string& text, bool reportErrors)
{
    if (text.empty()) throw std::runtime_error("Empty XML data");
    XmlElementPtr root;
    if (!parseXmlBuffer(root, text, reportErrors)) throw std::runtime_error("XML syntax error");
    return root;
}

XmlElementPtr parseXmlFile(const std::string& path)
{
    return parseXml(utf8::readTextFile(path), true);
}

namespace {

// Length of the well-formed UTF-8 sequence at p (end excluded) that encodes
// a character XML allows above U+007F, or 0.
size_t xmlCharLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = p[0];
    size_t n = 0;
    uint32_t code = 0;
    if (b >= 0xC2 && b <= 0xDF) n = 2, code = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, code = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, code = b & 0x07;
    else return 0;
    if (static_cast<size_t>(end - p) < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    const bool overlong = (n == 3 && code < 0x800) || (n == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF || code == 0xFFFE || code == 0xFFFF) return 0;
    return n;
}

// Control bytes other than tab, line feed and carriage return become "?", and
// so does every byte that is not part of a character XML allows in UTF-8:
// such a byte would make the written document unreadable.
std::string cleanText(const std::string& text)
{
    std::string out = text;
    auto* p = reinterpret_cast<unsigned char*>(out.data());
    const unsigned char* end = p + out.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0D) *p = '?';
            ++p;
        } else if (const size_t n = xmlCharLength(p, end)) {
            p += n;
        } else {
            *p++ = '?';
        }
    }
    return out;
}

const xmlChar* xmlText(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

xmlNodePtr buildNode(xmlDocPtr doc, const XmlElement& element)
{
    const std::string text = cleanText(element.text());
    xmlNodePtr node = xmlNewDocRawNode(doc, nullptr, xmlText(element.name()), text.empty() ? nullptr : xmlText(text));
    if (!node) throw std::bad_alloc();
    return node;
}

void fillNode(xmlDocPtr doc, xmlNodePtr node, const XmlElement& element)
{
    for (const XmlAttribute& a : element.attributes())
        if (!xmlNewProp(node, xmlText(a.name), xmlText(cleanText(a.value)))) throw std::bad_alloc();
    for (uint64_t i = 0; i < element.childCount(); ++i) {
        const XmlElement& c = *element.child(i);
        // Attached at once, so that freeing the document frees it if a later step throws.
        xmlNodePtr child = buildNode(doc, c);
        xmlAddChild(node, child);
        fillNode(doc, child, c);
    }
}

// What the reader accepts: libxml2's limits without XML_PARSE_HUGE (which
// would also lift its guard against entity expansion). A start tag must fit
// the parser's look-ahead window with what precedes it there, hence the margin.
constexpr size_t maxNesting = 256;            // element levels below the root
constexpr size_t maxTextBytes = 10000000;     // the text of one element
constexpr size_t maxStartTagBytes = 9000000;  // a name and its attributes as written
constexpr size_t maxNameBytes = 50000;        // an element or attribute name

// Bytes of an attribute value as written, at most: the characters that are
// escaped count as their longest escape.
size_t writtenValueBytes(const std::string& value)
{
    size_t n = 0;
    for (char c : value) n += (c == '&' || c == '<' || c == '>' || c == '"' || c == '\n' || c == '\r' || c == '\t') ? 6 : 1;
    return n;
}

[[noreturn]] void unreadable(const std::string& what)
{
    throw std::runtime_error("Can't write XML: " + what + "; the document could not be read back");
}

// Refuses a tree whose text would exceed what the reader accepts.
void checkReadable(const XmlElement& root)
{
    std::vector<std::pair<const XmlElement*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        const auto [element, level] = pending.back();
        pending.pop_back();
        const std::string& name = element->name();
        if (level > maxNesting)
            unreadable("element \"" + name + "\" lies " + std::to_string(level) + " levels deep, more than " +
                       std::to_string(maxNesting));
        if (name.size() > maxNameBytes)
            unreadable("an element name has " + std::to_string(name.size()) + " bytes, more than " +
                       std::to_string(maxNameBytes));
        if (element->text().size() > maxTextBytes)
            unreadable("the text of element \"" + name + "\" has " + std::to_string(element->text().size()) +
                       " bytes, more than " + std::to_string(maxTextBytes));
        size_t tag = name.size() + 3;
        for (const XmlAttribute& a : element->attributes()) {
            if (a.name.size() > maxNameBytes)
                unreadable("an attribute name of element \"" + name + "\" has " + std::to_string(a.name.size()) +
                           " bytes, more than " + std::to_string(maxNameBytes));
            tag += a.name.size() + 4 + writtenValueBytes(a.value);
        }
        if (tag > maxStartTagBytes)
            unreadable("the attributes of element \"" + name + "\" take up to " + std::to_string(tag) +
                       " bytes, more than " + std::to_string(maxStartTagBytes));
        for (uint64_t i = element->childCount(); i-- > 0;) pending.emplace_back(element->child(i), level + 1);
    }
}

struct DocDeleter {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};

int writeOutput(void* context, const char* buffer, int length)
{
    static_cast<omemorystream*>(context)->write(buffer, length);
    return length;
}

} // namespace

std::string writeXml(const XmlElement& root)
{
    checkReadable(root);
    std::lock_guard<std::mutex> lock(xmlMutex);
    xmlInitParser();
    omemorystream out;
    std::unique_ptr<xmlDoc, DocDeleter> doc(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (!doc) throw std::bad_alloc();
    xmlNodePtr top = buildNode(doc.get(), root);
    xmlDocSetRootElement(doc.get(), top);
    fillNode(doc.get(), top, root);

    xmlResetLastError();
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(writeOutput, closeNothing, &out, nullptr);
    // Closes the buffer in every case.
    const int written = xmlSaveFormatFileTo(buffer, doc.get(), "UTF-8", 1);
    if (written < 0) {
        const xmlError* error = xmlGetLastError();
        std::string message = error && error->message ? error->message : "";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        throw std::runtime_error(message.empty() ? "XML encoder error" : message);
    }
    return out.str();
}

void writeXmlFile(const XmlElement& root, const std::string& path)
{
    utf8::writeTextFile(path, writeXml(root));
}

XmlElementPtr xmlElementFromNode(const _xmlNode* node)
{
    if (!node) return nullptr;
    const xmlNode* first = node->children;
    auto element = std::make_unique<XmlElement>(fromXmlChars(node->name),
                                                first ? fromXmlChars(first->content) : std::string(),
                                                node->ns ? fromXmlChars(node->ns->href) : std::string());
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        XmlTreeBuilder::appendAttribute(*element, fromXmlChars(a->name),
                                        a->children ? fromXmlChars(a->children->content) : std::string(),
                                        a->ns ? fromXmlChars(a->ns->href) : std::string());
    }
    for (const xmlNode* c = node->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) element->adoptChild(xmlElementFromNode(c));
    return element;
}

} // namespace omb
