#include "document/xml/image_meta_element.h"

#include <cmath>
#include <string>

#include "document/xml/elements.h"

namespace omb {

namespace {

enum Field : int {
    Width = 0,
    Height = 1,
    Make = 13,
    Model = 14,
    Orientation = 15,
    Date = 22,
    Exposure = 47,
    FNumber = 48,
    Iso = 51,
    Shutter = 64,
    Aperture = 65,
    FocalLength = 73,
    FocalPlaneXRes = 87,
    FocalPlaneYRes = 88,
    FocalPlaneUnit = 89,
    FocalLength35 = 100,
};

enum Kind { Int, Float, Text };

struct Entry {
    const char* name;
    int field;
    Kind kind;
};

// In the order the writer appends them.
const Entry kEntries[] = {
    {"width", Width, Int},          {"height", Height, Int},      {"make", Make, Text},
    {"model", Model, Text},         {"date", Date, Text},         {"exposure", Exposure, Float},
    {"shutter", Shutter, Float},    {"aperture", Aperture, Float}, {"fnumber", FNumber, Float},
    {"flength", FocalLength, Float}, {"orientation", Orientation, Int}, {"iso", Iso, Int},
    {"flength35mm", FocalLength35, Float}, {"fplane_xres", FocalPlaneXRes, Float},
    {"fplane_yres", FocalPlaneYRes, Float},
};

float floatOf(const MetadataMap& record, int field)
{
    const auto it = record.find(field);
    return it == record.end() ? 0.0f : it->second.toFloat();
}

} // namespace

void readImageMeta(const XmlElement& element, MetadataMap& record)
{
    for (const XmlElement* child : element.findChildren("meta")) {
        const std::string name = child->attribute("name", std::string());
        const std::string value = child->attribute("value", std::string());
        for (const Entry& e : kEntries) {
            if (name != e.name) continue;
            if (e.field == Width || e.field == Height) record[e.field] = Variant(parseIntText(value, 0));
            else if (e.kind == Text) {
                if (!value.empty()) record[e.field] = Variant(value);
            } else if (value != "0") {
                if (e.kind == Int) {
                    record[e.field] = Variant(parseIntText(value, 0));
                } else {
                    double v = 0;
                    parseDoubles(value, &v, 1);
                    record[e.field] = Variant(static_cast<float>(v));
                }
            }
        }
    }
}

void writeImageMeta(XmlElement& element, const MetadataMap& record)
{
    float xres = floatOf(record, FocalPlaneXRes), yres = floatOf(record, FocalPlaneYRes);
    const auto unitIt = record.find(FocalPlaneUnit);
    const int unit = unitIt == record.end() ? 0 : unitIt->second.toInt();
    const float divisor = unit == 2 ? 25.4f : unit == 3 ? 10.0f : 1.0f;
    xres /= divisor;
    yres /= divisor;
    for (const Entry& e : kEntries) {
        if (e.field == FocalPlaneXRes || e.field == FocalPlaneYRes) {
            const float v = e.field == FocalPlaneXRes ? xres : yres;
            if (v != 0) writeMetaValue(element, e.name, v); // a NaN is written
            continue;
        }
        const auto it = record.find(e.field);
        if (it == record.end()) continue;
        if (e.kind == Int) writeMetaValue(element, e.name, it->second.toInt());
        else if (e.kind == Float) writeMetaValue(element, e.name, it->second.toFloat());
        else writeMetaValue(element, e.name, it->second.toString());
    }
}

} // namespace omb
