#include "document/xml/value_elements.h"

#include "base/text.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

const char* const kTextureTypeNames[] = {"diffuse",           "normals",             "occlusion",
                                         "delighting/shadow", "delighting/material", "displacement"};

double doubleOf(const XmlElement& e, const char* name, double fallback)
{
    return e.attribute(name, Variant(fallback)).toDouble();
}

uint64_t countOf(const XmlElement& e, const char* name)
{
    // Stored as unsigned counts, read as int as the older readers did.
    return static_cast<uint64_t>(static_cast<int64_t>(e.attribute(name, Variant(int32_t(0))).toInt()));
}

void readEntries(const XmlElement& element, Palette& palette)
{
    for (const XmlElement* entry : element.findChildren("entry")) {
        PaletteEntry e;
        e.value = entry->attribute("value", Variant(0.0f)).toFloat();
        const auto rgb = parseColorRgb(entry->attribute("color", std::string()));
        e.color = {rgb[0], rgb[1], rgb[2]};
        palette.push_back(e);
    }
}

void writeEntries(XmlElement& element, const Palette& palette)
{
    for (const PaletteEntry& e : palette) {
        XmlElement* entry = element.addChild("entry");
        entry->setAttribute("value", Variant(e.value));
        entry->setAttribute("color", formatColorHex({e.color.x, e.color.y, e.color.z}));
    }
}

} // namespace

std::string textureTypeToString(Model::TextureType type)
{
    const int code = static_cast<int>(type);
    return code >= 0 && code < 6 ? kTextureTypeNames[code] : std::string();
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

// ---- colour transform ----

std::shared_ptr<ColorTransform> readColorTransform(const XmlElement& element)
{
    auto t = std::make_shared<ColorTransform>();
    t->enabled = boolAttribute(element, "enabled", true);
    if (const XmlElement* formula = element.findChild("formula")) {
        t->formulas = splitString(formula->text(), "; ", true);
        t->levelMin = doubleOf(*formula, "level_min", 0);
        t->levelMax = doubleOf(*formula, "level_max", 1);
    }
    if (const XmlElement* ramp = element.findChild("color_ramp")) {
        t->colorRamp.clear();
        t->interpolate = boolAttribute(*ramp, "interpolate", true);
        t->formulaIndex = countOf(*ramp, "formula_index");
        readEntries(*ramp, t->colorRamp);
    }
    if (const XmlElement* falseColor = element.findChild("false_color")) {
        t->falseColor = true;
        t->channelRed = countOf(*falseColor, "channel_red");
        t->channelGreen = countOf(*falseColor, "channel_green");
        t->channelBlue = countOf(*falseColor, "channel_blue");
    }
    return t;
}

XmlElement* writeColorTransform(XmlElement& parent, const ColorTransform& t)
{
    XmlElement* element = parent.addChild("color_transform");
    element->setAttribute("enabled", boolText(t.enabled));
    XmlElement* formula = element->addChild("formula", Variant(joinStrings(t.formulas, "; ")));
    formula->setAttribute("level_min", Variant(t.levelMin));
    formula->setAttribute("level_max", Variant(t.levelMax));
    if (t.falseColor) {
        XmlElement* f = element->addChild("false_color");
        f->setAttribute("channel_red", std::to_string(t.channelRed));
        f->setAttribute("channel_green", std::to_string(t.channelGreen));
        f->setAttribute("channel_blue", std::to_string(t.channelBlue));
    } else {
        XmlElement* ramp = element->addChild("color_ramp");
        ramp->setAttribute("interpolate", boolText(t.interpolate));
        ramp->setAttribute("formula_index", std::to_string(t.formulaIndex));
        writeEntries(*ramp, t.colorRamp);
    }
    return element;
}

// ---- palette ----

Palette readPalette(const XmlElement* element, bool& absoluteValues)
{
    Palette palette;
    if (!element) return palette;
    absoluteValues = boolAttribute(*element, "absolute_values", false);
    readEntries(*element, palette);
    return palette;
}

XmlElement* writePalette(XmlElement* parent, const Palette& palette, bool absoluteValues)
{
    if (!parent || palette.empty()) return nullptr;
    XmlElement* element = parent->addChild("palette");
    if (absoluteValues) element->setAttribute("absolute_values", "true");
    writeEntries(*element, palette);
    return element;
}

// ---- projection ----

void readProjection(const XmlElement& element, OrthoProjection& projection)
{
    if (const XmlElement* crs = element.findChild("crs")) projection.crs.init(crs->text());
    if (const XmlElement* transform = element.findChild("transform")) {
        matrix4x4<double> m; // zeros: numbers missing from the text stay 0
        parseDoubles(transform->text(), m.m, 16);
        projection.setTransform(m);
    }
    if (const XmlElement* surface = element.findChild("surface")) {
        if (surface->text() == "cylinder") projection.surface = OrthoProjection::Cylinder;
        else if (surface->text() == "sphere") projection.surface = OrthoProjection::Sphere;
    }
    if (const XmlElement* radius = element.findChild("radius")) projection.radius = Variant(radius->text()).toDouble();
    if (const XmlElement* interior = element.findChild("interior")) projection.interior = parseBoolText(interior->text());
}

XmlElement* writeProjection(XmlElement& parent, const OrthoProjection& projection)
{
    XmlElement* element = parent.addChild("projection");
    if (projection.isDefined()) element->addChild("crs", Variant(projection.crs.toWkt(true)));
    if (projection.hasTransform())
        element->addChild("transform", Variant(formatDoubles(projection.transform().m, 16)));
    const int32_t surface = projection.surface;
    if (surface == OrthoProjection::Cylinder || surface == OrthoProjection::Sphere) {
        element->addChild("surface", Variant(std::string(surface == OrthoProjection::Cylinder ? "cylinder" : "sphere")));
        element->addChild("radius", Variant(projection.radius));
        if (projection.interior) element->addChild("interior", Variant(std::string("true")));
    }
    return element;
}

} // namespace omb
