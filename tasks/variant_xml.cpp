#include "tasks/variant_xml.h"

#include <cstdlib>
#include <locale>
#include <sstream>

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
        if (code == Variant::Double) element.setText(Variant(formatDouble17(value.toDouble())));
        else if (code == Variant::Float) element.setText(Variant(formatFloat9(value.toFloat())));
        else element.setText(Variant(value.toString()));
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

} // namespace omb
