#include "document/xml/elements.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "base/fs/path.h"
#include "base/text.h"
#include "crs/coordinate_system.h"
#include "document/metadata_values.h"

namespace omb {

namespace {

std::string printfClassic(const char* format, double value)
{
    // snprintf follows LC_NUMERIC; the program never changes it from "C",
    // but the decimal separator is fixed here all the same.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    std::string out(buffer);
    for (char& c : out)
        if (c == ',') c = '.';
    return out;
}

} // namespace

std::string formatDouble17(double value)
{
    return printfClassic("%.17g", value);
}

std::string formatFloat9(float value)
{
    return printfClassic("%.9g", static_cast<double>(value));
}

std::string formatDoubles(const double* values, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += formatDouble17(values[i]);
    }
    return out;
}

namespace {

// Reads numbers separated by white space in the classic form, including
// the "nan" and "inf" texts the writers give for such values. Stops at the
// first text that does not start with a number (a number followed directly
// by other text is taken, and ends the list). Calls take(value) per number
// until it returns false; returns whether the end of the text was reached
// without an unreadable piece.
template <class Take>
bool forEachNumber(const std::string& text, Take take)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (;;) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) ++p;
        if (p == end) return true;
        const char* start = p;
        if (*start == '+' && start + 1 < end && *(start + 1) != '-') ++start;
        double v = 0;
        const auto r = std::from_chars(start, end, v);
        if (r.ec != std::errc()) return false; // not a number, or out of range
        if (!take(v)) return true;
        p = r.ptr;
        if (p < end && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) return false;
    }
}

} // namespace

bool parseDoubles(const std::string& text, double* values, size_t count)
{
    size_t n = 0;
    if (count == 0) return true;
    forEachNumber(text, [&](double v) {
        values[n++] = v;
        return n < count;
    });
    return n == count;
}

std::vector<double> parseDoubleList(const std::string& text)
{
    std::vector<double> values;
    forEachNumber(text, [&](double v) {
        values.push_back(v);
        return true;
    });
    return values;
}

int32_t parseIntText(const std::string& text, int32_t fallback)
{
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    if (*p < '0' || *p > '9') return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(start, &end, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

bool parseBoolText(const std::string& text)
{
    return boolFromText(text);
}

const char* boolText(bool value)
{
    return value ? "true" : "false";
}

int32_t intAttribute(const XmlElement& element, const std::string& name, int32_t fallback)
{
    if (!element.hasAttribute(name)) return fallback;
    return parseIntText(element.attribute(name, std::string()), 0);
}

int keyAttribute(const XmlElement& e, const char* element, const char* name, int fallback)
{
    if (!e.hasAttribute(name)) return fallback;
    const std::string text = e.attribute(name, std::string());
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < -1 || v > INT32_MAX)
        throw std::runtime_error(std::string("Invalid ") + element + "." + name + ": " + text);
    return static_cast<int>(v);
}

bool boolAttribute(const XmlElement& element, const std::string& name, bool fallback)
{
    if (!element.hasAttribute(name)) return fallback;
    return parseBoolText(element.attribute(name, std::string()));
}

double doubleAttribute(const XmlElement& element, const std::string& name, double fallback)
{
    if (!element.hasAttribute(name)) return fallback;
    double v = 0;
    if (!parseDoubles(element.attribute(name, std::string()), &v, 1)) return 0;
    return v;
}

// ---- metadata and properties ----

MetaData readMetaData(const XmlElement* element)
{
    MetaData meta;
    if (!element) return meta;
    for (const XmlElement* child : element->findChildren("property")) {
        const std::string name = child->attribute("name", std::string());
        const std::string value = child->attribute("value", std::string());
        if (!name.empty() && !value.empty()) meta.set(name, value);
    }
    return meta;
}

XmlElement* writeMetaData(XmlElement* parent, MetaData meta)
{
    if (!parent || meta.size() == 0) return nullptr;
    XmlElement* element = parent->addChild("meta");
    for (const auto& [key, value] : meta.map()) {
        XmlElement* p = element->addChild("property");
        p->setAttribute("name", key);
        p->setAttribute("value", value);
    }
    return element;
}

namespace {

XmlElement* namedValue(XmlElement& parent, const char* element, const std::string& name, const std::string& value)
{
    XmlElement* e = parent.addChild(element);
    e->setAttribute("name", name);
    e->setAttribute("value", value);
    return e;
}

} // namespace

XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, int32_t value)
{
    return namedValue(parent, "property", name, std::to_string(value));
}

XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, double value)
{
    return namedValue(parent, "property", name, formatDouble17(value));
}

XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, const std::string& value)
{
    return namedValue(parent, "property", name, value);
}

XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, const char* value)
{
    return namedValue(parent, "property", name, std::string(value));
}

XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, bool value)
{
    return namedValue(parent, "property", name, boolText(value));
}

XmlElement* writeMetaValue(XmlElement& parent, const std::string& name, int32_t value)
{
    return namedValue(parent, "meta", name, std::to_string(value));
}

XmlElement* writeMetaValue(XmlElement& parent, const std::string& name, float value)
{
    return namedValue(parent, "meta", name, formatFloat9(value));
}

XmlElement* writeMetaValue(XmlElement& parent, const std::string& name, const std::string& value)
{
    return namedValue(parent, "meta", name, value);
}

void readPropertyMap(const XmlElement& element, PropertyMap& map)
{
    for (const XmlElement* child : element.children()) {
        const std::string& n = child->name();
        if (n != "property" && n != "param" && n != "meta") continue;
        const std::string name = child->attribute("name", std::string());
        const std::string value = child->attribute("value", std::string());
        if (!name.empty() && !value.empty()) map[name] = Variant(value);
    }
}

// ---- bands ----

void readBandLabels(std::vector<std::string>& labels, const XmlElement& element)
{
    std::vector<std::string> read;
    for (const XmlElement* band : element.findChildren("band")) read.push_back(band->attribute("label", std::string()));
    labels = std::move(read);
}

void writeBandLabels(const std::vector<std::string>& labels, XmlElement& parent)
{
    for (const std::string& label : labels) {
        XmlElement* band = parent.addChild("band");
        if (!label.empty()) band->setAttribute("label", label);
    }
}

std::vector<std::string> withoutAlphaBands(std::vector<std::string> bands)
{
    std::erase_if(bands, [](const std::string& name) { return toLower(name) == "alpha"; });
    return bands;
}

// ---- integer lists ----

void parseIntList(const std::string& text, std::vector<int32_t>& out)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    int32_t v;
    while (in >> v) out.push_back(v);
}

std::string formatIntList(const std::vector<int32_t>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ' ';
        text += std::to_string(values[i]);
    }
    return text;
}

// ---- region and matrices ----

namespace {

// Whatever parsed stays stored, as for a plain number list.
void parseVector(const std::string& text, vector3<double>& v)
{
    double values[3] = {v.x, v.y, v.z};
    parseDoubles(text, values, 3);
    v = {values[0], values[1], values[2]};
}

} // namespace

ChunkRegion readRegion(const XmlElement* element)
{
    ChunkRegion region;
    if (!element) return region;
    matrix3x3<double> parsed = matrix3x3<double>::identity();
    for (const XmlElement* child : element->children()) {
        if (child->name() == "center") parseVector(child->text(), region.centre);
        else if (child->name() == "size") parseVector(child->text(), region.size);
        else if (child->name() == "R") parseDoubles(child->text(), parsed.m, 9);
    }
    region.rotation = parsed.transposed();
    return region;
}

XmlElement* writeRegion(XmlElement* parent, const ChunkRegion& region)
{
    if (!parent) return nullptr;
    XmlElement* element = parent->addChild("region");
    const double centre[3] = {region.centre.x, region.centre.y, region.centre.z};
    const double size[3] = {region.size.x, region.size.y, region.size.z};
    element->addChild("center")->setText(Variant(formatDoubles(centre, 3)));
    element->addChild("size")->setText(Variant(formatDoubles(size, 3)));
    double columns[9];
    for (int j = 0; j < 3; ++j) {
        double n = 0;
        for (int i = 0; i < 3; ++i) n += region.rotation(i, j) * region.rotation(i, j);
        if (n > 0) n = std::sqrt(n);
        const double factor = n != 0 ? 1 / n : 0;
        for (int i = 0; i < 3; ++i) columns[3 * j + i] = region.rotation(i, j) * factor;
    }
    element->addChild("R")->setText(Variant(formatDoubles(columns, 9)));
    return element;
}

matrix4x4<double> readTransformMatrix(const XmlElement& element)
{
    matrix4x4<double> m;
    if (!parseDoubles(element.text(), m.m, 16)) return matrix4x4<double>();
    return m;
}

XmlElement* writeTransformMatrix(XmlElement& parent, const matrix4x4<double>& m)
{
    XmlElement* element = parent.addChild("transform");
    element->setText(Variant(formatDoubles(m.m, 16)));
    return element;
}

// ---- coordinate systems ----

CoordinateSystem defaultGlobalCrs(const CoordinateSystem& crs)
{
    if (!crs.isDefined()) return CoordinateSystem();
    if (crs.hasLocalDatum()) return CoordinateSystem(std::string("LOCAL"));
    if (crs.definition.code == 7405) return CoordinateSystem(4258);
    CoordinateSystemDefinition geocentric;
    geocentric.kind = CoordinateSystemKind::Geocentric;
    geocentric.datum = crs.geodeticDatum();
    geocentric.unit = CoordinateSystemUnit::fromCode(9001);
    return CoordinateSystem(geocentric);
}

// ---- paths ----

bool isPathInside(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty()) return false;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(utf8ToPath(path), ec);
    if (ec) return false;
    const std::filesystem::path f = std::filesystem::weakly_canonical(utf8ToPath(folder), ec);
    if (ec) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue; // a trailing separator
        if (pi == p.end() || *pi != *fi) return false;
    }
    for (; pi != p.end(); ++pi)
        if (!pi->empty()) return true;
    return false;
}

void requirePathInside(const std::string& path, const std::string& folder, const std::string& what)
{
    if (folder.empty()) return;
    if (!isPathInside(path, folder)) throw std::runtime_error("Invalid " + what + ": " + path);
}

} // namespace omb
