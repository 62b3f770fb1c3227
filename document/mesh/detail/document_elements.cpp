#include "document/mesh/detail/document_elements.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "base/text.h"

namespace omb::mesh_detail {

namespace {

const char* const kTextureTypeNames[] = {"diffuse",           "normals",             "occlusion",
                                         "delighting/shadow", "delighting/material", "displacement"};

// The highest document version this program reads.
constexpr int kSupportedVersion[3] = {2, 3, 0};

std::vector<double> parseDoubles(const std::string& text)
{
    std::vector<double> values;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v;
    while (in >> v) values.push_back(v);
    return values;
}

std::string formatDoubles(const double* values, int n)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        if (i) text += ' ';
        text += formatDouble17(values[i]);
    }
    return text;
}

} // namespace

std::string textureTypeName(int type)
{
    return type >= 0 && type < 6 ? kTextureTypeNames[type] : std::string();
}

bool textureTypeFromName(const std::string& name, Model::TextureType& type)
{
    for (int i = 0; i < 6; ++i)
        if (name == kTextureTypeNames[i]) {
            type = static_cast<Model::TextureType>(i);
            return true;
        }
    return false;
}

MetaData readMetaData(const XmlElement* element)
{
    MetaData meta;
    if (!element) return meta;
    for (const XmlElement* child : element->children()) {
        if (child->name() != "property") continue;
        const std::string name = child->attribute("name", std::string());
        const std::string value = child->attribute("value", std::string());
        if (!name.empty() && !value.empty()) meta.set(name, value);
    }
    return meta;
}

void writeMetaData(XmlElement& parent, MetaData meta)
{
    if (meta.size() == 0) return;
    XmlElement* element = parent.addChild("meta");
    for (const auto& [key, value] : meta.map()) {
        XmlElement* property = element->addChild("property");
        property->setAttribute("name", key);
        property->setAttribute("value", value);
    }
}

std::vector<std::string> readBandLabels(const XmlElement& element)
{
    std::vector<std::string> labels;
    for (const XmlElement* child : element.children())
        if (child->name() == "band") labels.push_back(child->attribute("label", std::string()));
    return labels;
}

void writeBandLabels(const std::vector<std::string>& labels, XmlElement& parent)
{
    for (const std::string& label : labels) {
        XmlElement* band = parent.addChild("band");
        if (!label.empty()) band->setAttribute("label", label);
    }
}

ChunkRegion readRegion(const XmlElement* element)
{
    ChunkRegion region;
    if (!element) return region;
    matrix3x3<double> r = matrix3x3<double>::identity();
    for (const XmlElement* child : element->children()) {
        const std::vector<double> v = parseDoubles(child->text());
        if (child->name() == "center" && v.size() >= 3) region.centre = {v[0], v[1], v[2]};
        else if (child->name() == "size" && v.size() >= 3) region.size = {v[0], v[1], v[2]};
        else if (child->name() == "R" && v.size() >= 9) std::copy(v.begin(), v.begin() + 9, r.m);
    }
    region.rotation = r.transposed();
    return region;
}

void writeRegion(XmlElement& parent, const ChunkRegion& region)
{
    XmlElement* element = parent.addChild("region");
    const double c[3] = {region.centre.x, region.centre.y, region.centre.z};
    const double s[3] = {region.size.x, region.size.y, region.size.z};
    element->addChild("center", Variant(formatDoubles(c, 3)));
    element->addChild("size", Variant(formatDoubles(s, 3)));
    double columns[9];
    for (int j = 0; j < 3; ++j) {
        double n = 0;
        for (int i = 0; i < 3; ++i) n += region.rotation(i, j) * region.rotation(i, j);
        if (n > 0) n = std::sqrt(n);
        const double f = n != 0 ? 1 / n : 0;
        for (int i = 0; i < 3; ++i) columns[3 * j + i] = region.rotation(i, j) * f;
    }
    element->addChild("R", Variant(formatDoubles(columns, 9)));
}

void checkProjectVersion(const std::string& version)
{
    int parts[3] = {0, 0, 0};
    std::istringstream in(version);
    in.imbue(std::locale::classic());
    for (int i = 0; i < 3; ++i) {
        if (!(in >> parts[i])) {
            if (i == 0) return; // empty or unreadable
            break;
        }
        if (i < 2 && in.peek() != '.') break;
        if (i < 2) in.get();
    }
    for (int i = 0; i < 3; ++i) {
        if (parts[i] < kSupportedVersion[i]) return;
        if (parts[i] > kSupportedVersion[i]) {
            std::cout << "Software version " << version << " or later is required to open this file." << std::endl;
            throw std::runtime_error("Unsupported project version");
        }
    }
}

std::string formatDouble17(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 17);
    return std::string(buf, r.ptr);
}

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

std::vector<std::string> withoutAlphaBands(std::vector<std::string> bands)
{
    std::erase_if(bands, [](const std::string& name) { return toLower(name) == "alpha"; });
    return bands;
}

} // namespace omb::mesh_detail
