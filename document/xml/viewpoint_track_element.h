#pragma once
// A viewpoint track: a labelled path of viewpoints (location, rotation,
// speed, metadata) with a duration, a field of view and a loop flag, and its
// element form, kept in the children of an element the caller chooses.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/metadata.h"

namespace omb {

class XmlElement;

struct Viewpoint {
    std::array<double, 3> location{0, 0, 0};
    std::array<double, 4> rotation{0, 0, 0, 0};
    double speed = 1.0;
    int32_t first = 0, second = 0; // not carried by the element form
    MetaData meta;
};

struct ViewpointTrack {
    std::string label;
    std::vector<Viewpoint> viewpoints;
    double duration = 30.0;
    double fieldOfView = 30.0;
    bool loop = false;
};

// The default track for a null element.
ViewpointTrack readViewpointTrack(const XmlElement* element);
// Appends the track's children to the element; null for a null element.
XmlElement* writeViewpointTrack(XmlElement* element, const ViewpointTrack& track);

} // namespace omb
