#pragma once
// The small element forms that the model document shares with the other
// project documents (metadata, band labels, region, texture type names, the
// version check). Kept here, private to the model archive, until the shared
// document readers and writers exist; then these forward to them.

#include <optional>
#include <string>
#include <vector>

#include "base/xml/xml_element.h"
#include "document/chunk_transform.h"
#include "document/mesh/model.h"
#include "document/metadata.h"

namespace omb::mesh_detail {

// "diffuse", "normals", "occlusion", "delighting/shadow",
// "delighting/material", "displacement"; empty for any other code.
std::string textureTypeName(int type);
// Exact, case-sensitive match of those names; false (type unchanged) otherwise.
bool textureTypeFromName(const std::string& name, Model::TextureType& type);

// The "property" children with a non-empty "name" and "value".
MetaData readMetaData(const XmlElement* element);
// A "meta" child with one "property" per key; nothing for an empty record.
void writeMetaData(XmlElement& parent, MetaData meta);
// The "label" of each "band" child, in order.
std::vector<std::string> readBandLabels(const XmlElement& element);
// One "band" child per name, with "label" when the name is not empty.
void writeBandLabels(const std::vector<std::string>& labels, XmlElement& parent);
// The "region" element: "center", "size" and the rotation "R" column by column.
ChunkRegion readRegion(const XmlElement* element);
void writeRegion(XmlElement& parent, const ChunkRegion& region);
// Throws std::runtime_error "Unsupported project version" (after printing
// "Software version <v> or later is required to open this file.") for a
// version newer than the documents this program reads; an empty or
// unreadable text passes.
void checkProjectVersion(const std::string& version);

// Doubles with 17 significant digits, independent of the locale.
std::string formatDouble17(double value);
// Whitespace-separated integers appended to out; stops at the first other text.
void parseIntList(const std::string& text, std::vector<int32_t>& out);
std::string formatIntList(const std::vector<int32_t>& values);
// Drops every band name equal to "alpha" in any letter case.
std::vector<std::string> withoutAlphaBands(std::vector<std::string> bands);

} // namespace omb::mesh_detail
