#include "document/xml/viewpoint_track_element.h"

#include "base/xml/xml_element.h"
#include "document/xml/elements.h"

namespace omb {

ViewpointTrack readViewpointTrack(const XmlElement* element)
{
    ViewpointTrack track;
    if (!element) return track;
    for (const XmlElement* child : element->children()) {
        const std::string& name = child->name();
        if (name == "label") {
            track.label = child->text();
        } else if (name == "duration") {
            track.duration = Variant(child->text()).toDouble();
        } else if (name == "field_of_view") {
            track.fieldOfView = Variant(child->text()).toDouble();
        } else if (name == "loop") {
            track.loop = parseBoolText(child->text());
        } else if (name == "viewpoints") {
            for (const XmlElement* v : child->findChildren("viewpoint")) {
                Viewpoint viewpoint;
                parseDoubles(v->attribute("location", std::string()), viewpoint.location.data(), 3);
                parseDoubles(v->attribute("rotation", std::string()), viewpoint.rotation.data(), 4);
                viewpoint.speed = doubleAttribute(*v, "speed", 1.0);
                if (const XmlElement* meta = v->findChild("meta")) viewpoint.meta = readMetaData(meta);
                track.viewpoints.push_back(std::move(viewpoint));
            }
        }
    }
    return track;
}

XmlElement* writeViewpointTrack(XmlElement* element, const ViewpointTrack& track)
{
    if (!element) return nullptr;
    if (!track.label.empty()) element->addChild("label", Variant(track.label));
    if (track.duration != 0) element->addChild("duration", Variant(formatDouble17(track.duration)));
    if (track.fieldOfView != 0) element->addChild("field_of_view", Variant(formatDouble17(track.fieldOfView)));
    if (track.loop) element->addChild("loop", Variant(std::string("true")));
    if (!track.viewpoints.empty()) {
        XmlElement* list = element->addChild("viewpoints");
        for (const Viewpoint& viewpoint : track.viewpoints) {
            XmlElement* v = list->addChild("viewpoint");
            v->setAttribute("location", formatDoubles(viewpoint.location.data(), 3));
            v->setAttribute("rotation", formatDoubles(viewpoint.rotation.data(), 4));
            v->setAttribute("speed", formatDouble17(viewpoint.speed));
            writeMetaData(v, viewpoint.meta);
        }
    }
    return element;
}

} // namespace omb
