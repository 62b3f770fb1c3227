#pragma once
// The small element forms shared by every doc.xml of the program: metadata
// ("meta" with "property" children), typed property nodes, band labels,
// regions, matrices, number lists, and the check that
// keeps paths read from a document inside the project's folder.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/geom/matrix.h"
#include "base/values/variant.h"
#include "base/xml/xml_element.h"
#include "document/chunk_transform.h"
#include "document/metadata.h"

namespace omb {

class CoordinateSystem;

// Name -> value read from "property" nodes.
using PropertyMap = std::map<std::string, Variant>;

// Numbers with 17 significant digits in the classic locale ("%.17g").
std::string formatDouble17(double value);
// Floats with 9 significant digits.
std::string formatFloat9(float value);
// Values separated by one blank, each as formatDouble17.
std::string formatDoubles(const double* values, size_t count);
// Reads count whitespace-separated numbers (the "nan" and "inf" texts the
// writers give included) into values; false when fewer could be read (the
// ones read stay stored).
bool parseDoubles(const std::string& text, double* values, size_t count);
// As many whitespace-separated numbers as parse, up to the first other text.
std::vector<double> parseDoubleList(const std::string& text);
// Leading decimal integer with optional sign; fallback when there is none.
int32_t parseIntText(const std::string& text, int32_t fallback);
// "true", "yes" and "1" are true; everything else false.
bool parseBoolText(const std::string& text);
const char* boolText(bool value);
// An attribute read as an int (leading number) or a bool, with a default when absent.
int32_t intAttribute(const XmlElement& element, const std::string& name, int32_t fallback);
bool boolAttribute(const XmlElement& element, const std::string& name, bool fallback);
double doubleAttribute(const XmlElement& element, const std::string& name, double fallback);
// A key attribute of `element` (its name, for the message): absent gives
// fallback; a value outside -1 to 2^31 - 1 names no key of this program and
// throws std::runtime_error "Invalid <element>.<name>: <text>".
int keyAttribute(const XmlElement& e, const char* element, const char* name, int fallback);

// "meta": the "property" children with non-empty name and value, the last of a name winning.
MetaData readMetaData(const XmlElement* element);
// A "meta" child with one "property" per key in ascending order; nothing for an empty record.
XmlElement* writeMetaData(XmlElement* parent, MetaData meta);

// A "property" child with "name" and then "value".
XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, int32_t value);
XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, double value);
XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, const std::string& value);
XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, bool value);
XmlElement* writePropertyNode(XmlElement& parent, const std::string& name, const char* value);
// A "meta" child with "name" and "value" (int, float with 9 digits, or text).
XmlElement* writeMetaValue(XmlElement& parent, const std::string& name, int32_t value);
XmlElement* writeMetaValue(XmlElement& parent, const std::string& name, float value);
XmlElement* writeMetaValue(XmlElement& parent, const std::string& name, const std::string& value);
// Adds the "property", "param" and "meta" children with non-empty name and
// value to the map (the last of a name wins).
void readPropertyMap(const XmlElement& element, PropertyMap& map);

// The "label" of every "band" child, in order (empty when absent).
void readBandLabels(std::vector<std::string>& labels, const XmlElement& element);
// One "band" per label, with "label" only when it is not empty.
void writeBandLabels(const std::vector<std::string>& labels, XmlElement& parent);
// The band list without the names equal to "alpha" in any letter case.
std::vector<std::string> withoutAlphaBands(std::vector<std::string> bands);

// Whitespace-separated decimal integers appended to out, up to the first
// text that is not one.
void parseIntList(const std::string& text, std::vector<int32_t>& out);
// The integers in decimal, separated by one blank.
std::string formatIntList(const std::vector<int32_t>& values);

// "region": "center", "size" and "R" (the rotation's unit columns, column by column).
ChunkRegion readRegion(const XmlElement* element);
XmlElement* writeRegion(XmlElement* parent, const ChunkRegion& region);
// "transform" whose text holds 16 numbers row by row; all zero when unreadable.
matrix4x4<double> readTransformMatrix(const XmlElement& element);
XmlElement* writeTransformMatrix(XmlElement& parent, const matrix4x4<double>& m);

// The global system a chunk uses when its document stores none.
CoordinateSystem defaultGlobalCrs(const CoordinateSystem& crs);

// True when path, after normalisation and resolving the links of its
// existing part, lies strictly inside folder.
bool isPathInside(const std::string& path, const std::string& folder);
// Throws std::runtime_error "Invalid <what>: <path>" unless the path lies
// inside the folder; nothing when the folder is empty.
void requirePathInside(const std::string& path, const std::string& folder, const std::string& what);

} // namespace omb
