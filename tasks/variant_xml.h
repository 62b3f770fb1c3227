#pragma once
// Typed values as XML value elements: the batch-job list keeps the
// parameters of each queued task this way. A value element does not name its
// type; reading starts from a template Variant of the expected type and
// drops what cannot be read as it.

#include "base/values/variant.h"
#include "base/xml/xml_element.h"
#include "document/xml/elements.h"
#include "image/palette.h"

namespace omb {

// Plain values as the element's text, record values (viewpoints, compression
// settings, projections, palettes, boxes) as one child per field.
void writeVariantElement(XmlElement& element, const Variant& value);
// A value of the template's type read from the element, or an empty Variant.
Variant readVariantElement(const XmlElement& element, const Variant& templateValue);
// One child per entry, in ascending byte order of the names.
void writeVariantMap(XmlElement& element, const PropertyMap& map);
// The children whose names have a non-empty template; unreadable ones are left out.
PropertyMap readVariantMap(const XmlElement& element, const PropertyMap& templates);

// The "entries" text of a palette: a JSON array of one-member objects, the
// member named by the entry's value and holding its three colour bytes,
// without white space ([{"10.0":[255,0,0]}]); "null" for no entries.
std::string formatPaletteEntries(const Palette& palette);
// An empty palette for a text that is not such an array.
Palette parsePaletteEntries(const std::string& text);

} // namespace omb
