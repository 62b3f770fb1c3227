#include "base/xml/xml_element.h"

#include <algorithm>

namespace omb {

XmlElementPtr XmlElement::create(const std::string& name)
{
    return std::make_unique<XmlElement>(name);
}

XmlElement::XmlElement(std::string name, std::string text, std::string namespaceUri)
    : name_(std::move(name)), text_(std::move(text)), namespaceUri_(std::move(namespaceUri))
{
}

XmlElement::XmlElement(const char* name, const char* text, const char* namespaceUri)
    : name_(name), text_(text), namespaceUri_(namespaceUri)
{
}

XmlElement::~XmlElement() = default;

XmlElement* XmlElement::addChild(const std::string& name, const Variant& value)
{
    children_.push_back(std::make_unique<XmlElement>(name, value.toString()));
    return children_.back().get();
}

void XmlElement::adoptChild(XmlElementPtr child)
{
    if (child) children_.push_back(std::move(child));
}

void XmlElement::setName(const std::string& name)
{
    name_ = name;
}

void XmlElement::setText(const Variant& value)
{
    text_ = value.toString();
}

void XmlElement::setAttribute(const std::string& name, const std::string& value, const std::string& namespaceUri)
{
    for (XmlAttribute& a : attributes_) {
        if (a.name == name) {
            a.value = value;
            return;
        }
    }
    attributes_.emplace_back(name, value, namespaceUri);
}

void XmlElement::setAttribute(const std::string& name, const Variant& value, const std::string& namespaceUri)
{
    setAttribute(name, value.toString(), namespaceUri);
}

void XmlElement::removeAttribute(const std::string& name)
{
    std::erase_if(attributes_, [&](const XmlAttribute& a) { return a.name == name; });
}

XmlElement* XmlElement::child(uint64_t index)
{
    return index < children_.size() ? children_[index].get() : nullptr;
}

const XmlElement* XmlElement::child(uint64_t index) const
{
    return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<XmlElement*> XmlElement::children()
{
    std::vector<XmlElement*> out;
    out.reserve(children_.size());
    for (const XmlElementPtr& c : children_) out.push_back(c.get());
    return out;
}

std::vector<const XmlElement*> XmlElement::children() const
{
    std::vector<const XmlElement*> out;
    out.reserve(children_.size());
    for (const XmlElementPtr& c : children_) out.push_back(c.get());
    return out;
}

XmlElement* XmlElement::findChild(const std::string& name)
{
    return const_cast<XmlElement*>(static_cast<const XmlElement*>(this)->findChild(name));
}

const XmlElement* XmlElement::findChild(const std::string& name) const
{
    for (const XmlElementPtr& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

std::vector<XmlElement*> XmlElement::findChildren(const std::string& name)
{
    std::vector<XmlElement*> out;
    for (const XmlElementPtr& c : children_)
        if (c->name_ == name) out.push_back(c.get());
    return out;
}

std::vector<const XmlElement*> XmlElement::findChildren(const std::string& name) const
{
    std::vector<const XmlElement*> out;
    for (const XmlElementPtr& c : children_)
        if (c->name_ == name) out.push_back(c.get());
    return out;
}

const XmlAttribute* XmlElement::findAttribute(const std::string& name) const
{
    for (const XmlAttribute& a : attributes_)
        if (a.name == name) return &a;
    return nullptr;
}

Variant XmlElement::attribute(const std::string& name, const Variant& defaultValue) const
{
    const XmlAttribute* a = findAttribute(name);
    return a ? Variant(a->value) : defaultValue;
}

std::string XmlElement::attribute(const std::string& name, const std::string& defaultValue) const
{
    const XmlAttribute* a = findAttribute(name);
    return a ? a->value : defaultValue;
}

} // namespace omb
