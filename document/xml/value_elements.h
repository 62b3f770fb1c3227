#pragma once
// Small element forms shared by documents of several kinds: the colour
// transform of a chunk's images ("color_transform"), a colour palette
// ("palette"), the projection of rasters and shapes ("projection") and the
// kind of a model texture (the "type" attribute of a "texture" element).

#include <memory>
#include <string>

#include "base/xml/xml_element.h"
#include "document/image_settings.h"
#include "document/mesh/model.h"
#include "document/ortho_projection.h"
#include "image/palette.h"

namespace omb {

// "diffuse", "normals", "occlusion", "delighting/shadow",
// "delighting/material", "displacement"; empty for any other code.
std::string textureTypeToString(Model::TextureType type);
// Exact, case-sensitive match of those texts; false (type unchanged) otherwise.
bool textureTypeFromName(const std::string& name, Model::TextureType& type);

// A new transform overwritten by what the element holds.
std::shared_ptr<ColorTransform> readColorTransform(const XmlElement& element);
// Appends "color_transform" to the parent: the formulas, then either the
// false-colour channels or the colour ramp.
XmlElement* writeColorTransform(XmlElement& parent, const ColorTransform& transform);

// The "entry" children of a "palette" element; an empty palette, flag
// untouched, for a missing element.
Palette readPalette(const XmlElement* element, bool& absoluteValues);
// Appends "palette"; nothing for a missing parent or an empty palette.
XmlElement* writePalette(XmlElement* parent, const Palette& palette, bool absoluteValues);

// Overwrites what the element's children hold; the rest keeps its values.
void readProjection(const XmlElement& element, OrthoProjection& projection);
// Appends "projection" with "crs", "transform", "surface", "radius" and
// "interior", each only where it differs from a plain frame.
XmlElement* writeProjection(XmlElement& parent, const OrthoProjection& projection);

} // namespace omb
