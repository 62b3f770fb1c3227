#pragma once
// The element form of a photo's image description: size, camera make and
// model, date, exposure, aperture, focal lengths, orientation, ISO and
// focal-plane resolution as "meta" children with "name" and "value".

#include "base/xml/xml_element.h"
#include "image/io/metadata.h"

namespace omb {

// Adds or replaces the fields the element's "meta" children hold.
void readImageMeta(const XmlElement& element, MetadataMap& record);
// Appends the fields the record holds; focal-plane resolutions in pixels
// per millimetre (the unit field itself is not written).
void writeImageMeta(XmlElement& element, const MetadataMap& record);

} // namespace omb
