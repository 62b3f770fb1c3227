#pragma once
// XML text to element tree and back, on libxml2. Every parse and every write
// runs under one process-wide mutex. Parsing neither loads external entities
// or document types nor reaches the network, and keeps the library's limits
// on entity expansion, text size and depth.

#include <string>

#include "base/xml/xml_element.h"

struct _xmlNode;

namespace omb {

// The tree of an XML text. Throws std::runtime_error "Empty XML data" for an
// empty text and "XML syntax error" when the parse fails; with reportErrors
// the library's own messages go to standard error first.
XmlElementPtr parseXml(const std::string& text, bool reportErrors = true);
// parseXml of the whole file (file_io_error when it cannot be opened).
XmlElementPtr parseXmlFile(const std::string& path);
// The parse itself: true with the tree in root, or false with root unchanged.
// Trailing zero bytes of the text are ignored.
bool parseXmlBuffer(XmlElementPtr& root, const std::string& text, bool reportErrors);

// UTF-8 XML text of the tree, with the XML declaration and two-space
// indentation. In texts and attribute values, control bytes other than tab,
// line feed and carriage return, and bytes that are not UTF-8 of a character
// XML allows, are written as "?". Namespace URIs are not written. Throws
// std::runtime_error "Can't write XML: ..." for a tree the reader would refuse
// (elements nested more than 256 levels below the root, a text over 10,000,000
// bytes, a start tag over 9,000,000 bytes, a name over 50,000 bytes), and with
// the library's message (or "XML encoder error") when the library fails.
std::string writeXml(const XmlElement& root);
// writeXml, then the text replaces the file.
void writeXmlFile(const XmlElement& root, const std::string& path);

// The tree of a libxml2 element node and its element children; null for null.
XmlElementPtr xmlElementFromNode(const _xmlNode* node);

} // namespace omb
