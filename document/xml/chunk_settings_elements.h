#pragma once
// The chunk's "settings" element (photo display settings and reference
// accuracies as property nodes) and the structured "transform" element of
// chunks and components (rotation, translation and scale with their locks).

#include <memory>
#include <string>

#include "base/geom/vector.h"
#include "base/xml/xml_element.h"
#include "document/chunk_transform.h"
#include "document/xml/document_context.h"
#include "document/xml/elements.h"

namespace omb {

class Chunk;
struct CirCalibration;

// "a" when all three are equal; "a//c" when the first two are; "a/b/" when
// the last two are; "a/b/c" otherwise.
std::string formatCompactTriple(const vector3<double>& v);
// False (v unchanged) for a text with "/" that does not split into three parts.
bool parseCompactTriple(const std::string& text, vector3<double>& v);

void readChunkSettingsElement(const XmlElement& element, Chunk& chunk);
void readAccuracySettings(const PropertyMap& map, Chunk& chunk);
// Appends "settings" to the parent; "master_channel" below 1.4.0, else "primary_channel".
XmlElement* writeChunkSettingsElement(XmlElement& parent, const Chunk& chunk, const DocumentVersion& version);
void writeAccuracySettings(XmlElement& settings, const Chunk& chunk);

// "cir_calibration": the "enabled" attribute (true when absent) and the nine
// coefficients, row by row, in "coeffs"; unreadable coefficients keep the identity.
std::shared_ptr<CirCalibration> readCirCalibration(const XmlElement& element);
XmlElement* writeCirCalibration(XmlElement& parent, const CirCalibration& calibration);

// The default transform without an element or for unreadable numbers.
ChunkTransform readChunkTransform(const XmlElement* element);
// Appends "transform" with "rotation", "translation" and "scale" as set.
XmlElement* writeChunkTransform(XmlElement* parent, const ChunkTransform& transform);

} // namespace omb
