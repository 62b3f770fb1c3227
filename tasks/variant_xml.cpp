#include "tasks/variant_xml.h"

#include <json/json.h>

#include <cmath>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/text.h"
#include "tasks/custom_types.h"

namespace omb {

namespace {

std::string numbers(const double* values, size_t count)
{
    return formatDoubles(values, count);
}

// Reads up to count numbers; a token that is no number reads as 0 and ends
// the reading; the values not read keep what they held.
void readNumbers(const std::string& text, double* values, size_t count)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    for (size_t i = 0; i < count; ++i) {
        double v;
        if (!(in >> v)) {
            if (!in.eof()) values[i] = 0;
            return;
        }
        values[i] = v;
    }
}

template <class T>
bool holds(const Variant& v)
{
    return v.typeCode() == Variant::typeCodeOf<T>();
}

// A number with the given count of significant digits, as printf's "g"
// conversion writes it in the classic locale.
std::string significant(double value, int digits)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits);
    out << value;
    return out.str();
}

// The text of a built-in value: doubles with 17, floats with 9 and half
// floats with 5 significant digits, the elements of arrays joined with ";".
std::string plainText(const Variant& value)
{
    std::vector<std::string> texts;
    switch (value.typeCode()) {
    case Variant::Double:
    case Variant::DoubleArray:
        for (const double d : value.toDoubleArray()) texts.push_back(formatDouble17(d));
        break;
    case Variant::Float:
    case Variant::FloatArray:
        for (const float f : value.toFloatArray()) texts.push_back(formatFloat9(f));
        break;
    case Variant::Half:
    case Variant::HalfArray:
        for (const float f : value.toFloatArray()) texts.push_back(significant(f, 5));
        break;
    default: return value.toString();
    }
    return joinStrings(texts, ";");
}

XmlElement* field(XmlElement& parent, const char* name, const std::string& text)
{
    XmlElement* e = parent.addChild(name);
    e->setText(Variant(text));
    return e;
}

std::string childText(const XmlElement& element, const char* name, bool& present)
{
    const XmlElement* c = element.findChild(name);
    present = c != nullptr;
    return c ? c->text() : std::string();
}

} // namespace

void writeVariantElement(XmlElement& element, const Variant& value)
{
    const int32_t code = value.typeCode();
    if (!Variant::isCustom(code)) {
        element.setText(Variant(plainText(value)));
        return;
    }
    if (holds<GLViewpoint>(value)) {
        const GLViewpoint p = value.value<GLViewpoint>();
        field(element, "cx", std::to_string(p.cx));
        field(element, "cy", std::to_string(p.cy));
        const double o[3] = {p.O.x, p.O.y, p.O.z};
        field(element, "O", numbers(o, 3));
        field(element, "R", numbers(p.R.m, 9));
        field(element, "scale", formatDouble17(p.scale));
        field(element, "angle", formatDouble17(p.angle));
    } else if (holds<ImageCompression>(value)) {
        const ImageCompression c = value.value<ImageCompression>();
        field(element, "tiff_big", boolText(c.tiff_big));
        field(element, "tiff_tiled", boolText(c.tiff_tiled));
        field(element, "tiff_planar", boolText(c.tiff_planar));
        field(element, "tiff_overviews", boolText(c.tiff_overviews));
        field(element, "tiff_compression", std::to_string(c.tiff_compression));
        field(element, "jpeg_quality", std::to_string(c.jpeg_quality));
    } else if (holds<OrthoProjection>(value)) {
        const OrthoProjection p = value.value<OrthoProjection>();
        field(element, "crs", p.crs.toWkt(true));
        field(element, "transform", numbers(p.transform().m, 16));
        field(element, "surface", std::to_string(p.surface));
        field(element, "radius", formatDouble17(p.radius));
        if (p.interior) field(element, "interior", boolText(true));
    } else if (holds<Palette>(value)) {
        field(element, "entries", formatPaletteEntries(value.value<Palette>()));
    } else if (holds<CoordinateSystem>(value)) {
        element.setText(Variant(value.value<CoordinateSystem>().toWkt(true)));
    } else if (holds<bbox2<double>>(value)) {
        const bbox2<double> b = value.value<bbox2<double>>();
        const double lo[2] = {b.min.x, b.min.y}, hi[2] = {b.max.x, b.max.y};
        field(element, "min", numbers(lo, 2));
        field(element, "max", numbers(hi, 2));
    } else if (holds<vector2<double>>(value)) {
        const auto v = value.value<vector2<double>>();
        const double d[2] = {v.x, v.y};
        element.setText(Variant(numbers(d, 2)));
    } else if (holds<vector3<double>>(value)) {
        const auto v = value.value<vector3<double>>();
        const double d[3] = {v.x, v.y, v.z};
        element.setText(Variant(numbers(d, 3)));
    } else if (holds<vector4<double>>(value)) {
        const auto v = value.value<vector4<double>>();
        const double d[4] = {v.x, v.y, v.z, v.w};
        element.setText(Variant(numbers(d, 4)));
    } else if (holds<matrix2x3<double>>(value)) {
        element.setText(Variant(numbers(value.value<matrix2x3<double>>().m, 6)));
    } else if (holds<matrix3x3<double>>(value)) {
        element.setText(Variant(numbers(value.value<matrix3x3<double>>().m, 9)));
    } else if (holds<matrix4x4<double>>(value)) {
        element.setText(Variant(numbers(value.value<matrix4x4<double>>().m, 16)));
    } else {
        int asInt = 0;
        element.setText(Variant(enumToInt(value, asInt) ? std::to_string(asInt) : value.toString()));
    }
}

Variant readVariantElement(const XmlElement& element, const Variant& templateValue)
{
    const int32_t code = templateValue.typeCode();
    if (code == Variant::Empty) return Variant();
    if (!Variant::isCustom(code)) {
        Variant v(element.text());
        if (code == Variant::Bool) return Variant(parseBoolText(element.text()));
        return v.convertTo(code) ? v : Variant();
    }
    bool present = false;
    if (holds<GLViewpoint>(templateValue)) {
        GLViewpoint p;
        std::string t = childText(element, "cx", present);
        if (present) p.cx = parseIntText(t, 0);
        t = childText(element, "cy", present);
        if (present) p.cy = parseIntText(t, 0);
        double o[3] = {p.O.x, p.O.y, p.O.z};
        readNumbers(childText(element, "O", present), o, 3);
        p.O = {o[0], o[1], o[2]};
        readNumbers(childText(element, "R", present), p.R.m, 9);
        t = childText(element, "scale", present);
        if (present) readNumbers(t, &p.scale, 1);
        t = childText(element, "angle", present);
        if (present) readNumbers(t, &p.angle, 1);
        return Variant(p);
    }
    if (holds<ImageCompression>(templateValue)) {
        ImageCompression c;
        std::string t;
        if (t = childText(element, "tiff_big", present); present) c.tiff_big = parseBoolText(t);
        if (t = childText(element, "tiff_tiled", present); present) c.tiff_tiled = parseBoolText(t);
        if (t = childText(element, "tiff_planar", present); present) c.tiff_planar = parseBoolText(t);
        if (t = childText(element, "tiff_overviews", present); present) c.tiff_overviews = parseBoolText(t);
        if (t = childText(element, "tiff_compression", present); present) c.tiff_compression = parseIntText(t, 0);
        if (t = childText(element, "jpeg_quality", present); present) c.jpeg_quality = parseIntText(t, 0);
        return Variant(c);
    }
    if (holds<OrthoProjection>(templateValue)) {
        OrthoProjection p;
        std::string t;
        if (t = childText(element, "crs", present); present) p.crs.init(t);
        if (t = childText(element, "transform", present); present) {
            matrix4x4<double> m;
            readNumbers(t, m.m, 16);
            p.setTransform(m);
        }
        if (t = childText(element, "surface", present); present) p.surface = parseIntText(t, 0);
        if (t = childText(element, "radius", present); present) p.radius = parseDouble(t);
        if (t = childText(element, "interior", present); present) p.interior = parseBoolText(t);
        return Variant(p);
    }
    if (holds<Palette>(templateValue)) return Variant(parsePaletteEntries(childText(element, "entries", present)));
    if (holds<CoordinateSystem>(templateValue)) {
        CoordinateSystem crs;
        crs.init(element.text());
        return Variant(crs);
    }
    if (holds<bbox2<double>>(templateValue)) {
        bbox2<double> b;
        double lo[2] = {b.min.x, b.min.y}, hi[2] = {b.max.x, b.max.y};
        readNumbers(childText(element, "min", present), lo, 2);
        readNumbers(childText(element, "max", present), hi, 2);
        b.min = {lo[0], lo[1]};
        b.max = {hi[0], hi[1]};
        return Variant(b);
    }
    if (holds<vector2<double>>(templateValue)) {
        double d[2] = {};
        readNumbers(element.text(), d, 2);
        return Variant(vector2<double>{d[0], d[1]});
    }
    if (holds<vector3<double>>(templateValue)) {
        double d[3] = {};
        readNumbers(element.text(), d, 3);
        return Variant(vector3<double>{d[0], d[1], d[2]});
    }
    if (holds<vector4<double>>(templateValue)) {
        double d[4] = {};
        readNumbers(element.text(), d, 4);
        return Variant(vector4<double>{d[0], d[1], d[2], d[3]});
    }
    if (holds<matrix2x3<double>>(templateValue)) {
        matrix2x3<double> m;
        readNumbers(element.text(), m.m, 6);
        return Variant(m);
    }
    if (holds<matrix3x3<double>>(templateValue)) {
        matrix3x3<double> m;
        readNumbers(element.text(), m.m, 9);
        return Variant(m);
    }
    if (holds<matrix4x4<double>>(templateValue)) {
        matrix4x4<double> m;
        readNumbers(element.text(), m.m, 16);
        return Variant(m);
    }
    return enumFromInt(parseIntText(element.text(), 0), code);
}

void writeVariantMap(XmlElement& element, const PropertyMap& map)
{
    for (const auto& [name, value] : map) writeVariantElement(*element.addChild(name), value);
}

PropertyMap readVariantMap(const XmlElement& element, const PropertyMap& templates)
{
    PropertyMap result;
    for (const XmlElement* child : element.children()) {
        const auto it = templates.find(child->name());
        if (it == templates.end() || !it->second.isValid()) continue;
        Variant v = readVariantElement(*child, it->second);
        if (v.isValid()) result[child->name()] = std::move(v);
    }
    return result;
}

namespace {

// A double as the JSON writer gives it: 9 significant digits, ".0" added
// to a whole number.
std::string jsonNumberText(double value)
{
    std::string s = significant(value, 9);
    if (s.find_first_of(".e") == std::string::npos && std::isfinite(value)) s += ".0";
    return s;
}

// A colour byte: the number's integer part, its low 8 bits.
unsigned char colorByte(const Json::Value& v)
{
    int64_t n = 0;
    if (v.isIntegral()) n = v.asLargestInt();
    else if (v.isDouble() && std::isfinite(v.asDouble()) && std::fabs(v.asDouble()) < 9.0e18)
        n = static_cast<int64_t>(v.asDouble());
    return static_cast<unsigned char>(static_cast<uint64_t>(n) & 0xff);
}

} // namespace

std::string formatPaletteEntries(const Palette& palette)
{
    Json::Value entries(Json::nullValue);
    for (const PaletteEntry& e : palette) {
        Json::Value color(Json::arrayValue);
        color.append(Json::UInt(e.color.x));
        color.append(Json::UInt(e.color.y));
        color.append(Json::UInt(e.color.z));
        Json::Value entry(Json::objectValue);
        entry[jsonNumberText(e.value)] = color;
        entries.append(entry);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, entries);
}

Palette parsePaletteEntries(const std::string& text)
{
    Json::Value root;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return {};
    if (!root.isArray()) return {};
    Palette palette;
    for (const Json::Value& item : root) {
        // Every entry must be an object whose first member holds an array.
        if (!item.isObject() || item.empty()) return {};
        const std::string name = item.getMemberNames().front();
        const Json::Value& color = item[name];
        if (!color.isArray()) return {};
        PaletteEntry entry;
        double value = 0;
        parseDoubles(name, &value, 1);
        entry.value = static_cast<float>(value);
        for (Json::ArrayIndex k = 0; k < 3; ++k) {
            const unsigned char c = k < color.size() ? colorByte(color[k]) : 0;
            if (k == 0) entry.color.x = c;
            else if (k == 1) entry.color.y = c;
            else entry.color.z = c;
        }
        palette.push_back(entry);
    }
    return palette;
}

} // namespace omb
