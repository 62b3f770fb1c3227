#pragma once
// The in-memory form of an XML document: a tree of elements, each with a
// name, a text, a namespace URI, ordered attributes and owned children.
// Names compare as plain bytes; the namespace URI plays no part in lookups.
// There are no parent links and no indexes: lookups scan from the front.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/values/variant.h"

namespace omb {

struct XmlAttribute {
    XmlAttribute(std::string name, std::string value, std::string namespaceUri = {})
        : name(std::move(name)), value(std::move(value)), namespaceUri(std::move(namespaceUri))
    {
    }

    std::string name;
    std::string value;
    std::string namespaceUri; // empty when the attribute has none
};

class XmlElement;
// The owner of a root element (and so of its whole tree).
using XmlElementPtr = std::unique_ptr<XmlElement>;

class XmlElement {
public:
    // A new root with the name, empty text, no attributes and no children.
    static XmlElementPtr create(const std::string& name);

    explicit XmlElement(std::string name, std::string text = {}, std::string namespaceUri = {});
    XmlElement(const char* name, const char* text, const char* namespaceUri);
    XmlElement(const XmlElement&) = delete;
    XmlElement& operator=(const XmlElement&) = delete;
    ~XmlElement();

    // Appends a child named name whose text is value's text form (empty for an
    // empty Variant); the pointer stays valid while the tree lives.
    XmlElement* addChild(const std::string& name, const Variant& value = Variant());
    // Appends an element built elsewhere; null is ignored.
    void adoptChild(XmlElementPtr child);
    void setName(const std::string& name);
    // The text becomes value's text form.
    void setText(const Variant& value);
    // Replaces the value of the first attribute of that name in place (its
    // namespace URI stays), or appends a new attribute.
    void setAttribute(const std::string& name, const std::string& value, const std::string& namespaceUri = {});
    void setAttribute(const std::string& name, const Variant& value, const std::string& namespaceUri = {});
    // Texts only (a literal 0 must not become a null text).
    template <class C>
        requires std::same_as<C, char>
    void setAttribute(const std::string& name, const C* value, const std::string& namespaceUri = {})
    {
        setAttribute(name, std::string(value), namespaceUri);
    }
    // Removes every attribute of that name, keeping the others in order.
    void removeAttribute(const std::string& name);

    const std::string& name() const { return name_; }
    const std::string& text() const { return text_; }
    const std::string& namespaceUri() const { return namespaceUri_; }
    const std::vector<XmlAttribute>& attributes() const { return attributes_; }

    uint64_t childCount() const { return children_.size(); }
    // The child at index, or null past the end.
    XmlElement* child(uint64_t index);
    const XmlElement* child(uint64_t index) const;
    std::vector<XmlElement*> children();
    std::vector<const XmlElement*> children() const;
    // The first child with exactly that name, or null.
    XmlElement* findChild(const std::string& name);
    const XmlElement* findChild(const std::string& name) const;
    bool hasChild(const std::string& name) const { return findChild(name) != nullptr; }
    // Every child with exactly that name, in order.
    std::vector<XmlElement*> findChildren(const std::string& name);
    std::vector<const XmlElement*> findChildren(const std::string& name) const;

    bool hasAttribute(const std::string& name) const { return findAttribute(name) != nullptr; }
    // The attribute's value as a String Variant (also when it looks like a
    // number), or a copy of defaultValue when there is none.
    Variant attribute(const std::string& name, const Variant& defaultValue) const;
    std::string attribute(const std::string& name, const std::string& defaultValue) const;
    template <class C>
        requires std::same_as<C, char>
    std::string attribute(const std::string& name, const C* defaultValue) const
    {
        return attribute(name, std::string(defaultValue));
    }

private:
    friend class XmlTreeBuilder; // the parser fills fields as the document gives them

    const XmlAttribute* findAttribute(const std::string& name) const;

    std::string name_;
    std::string text_;
    std::string namespaceUri_;
    std::vector<XmlAttribute> attributes_;
    std::vector<XmlElementPtr> children_;
};

} // namespace omb
