// Markers of the older schema of the single-file project: chunk-level
// markers (in groups, with camera projections given per frame index) and
// the frame-level projections, position covariances and metadata.

#include <stdexcept>

#include "document/archive/project_archive_reader.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/xml/chunk_element.h"
#include "document/xml/elements.h"

namespace omb {

void ProjectArchiveReader::readOlderMarkers(const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!element) return;
    if (element->hasAttribute("next_id")) chunk->setNextMarkerKey(intAttribute(*element, "next_id", -1));
    if (element->hasAttribute("next_group_id"))
        chunk->setNextMarkerGroupKey(intAttribute(*element, "next_group_id", -1));
    for (const XmlElement* child : element->children()) {
        if (child->name() == "marker") {
            readOlderMarker(*child, chunk, nullptr);
        } else if (child->name() == "group") {
            const int id = intAttribute(*child, "id", -1);
            if (id == -1) throw std::runtime_error("Missing marker group id");
            auto group = chunk->addMarkerGroup(id, nullptr);
            group->setLabel(child->attribute("label", std::string()));
            for (const XmlElement* m : child->findChildren("marker")) readOlderMarker(*m, chunk, group);
        }
    }
}

void ProjectArchiveReader::readOlderMarker(const XmlElement& e, const std::shared_ptr<Chunk>& chunk,
                                           const std::shared_ptr<MarkerGroup>& group)
{
    int id = intAttribute(e, "id", -1);
    const int sensorId = intAttribute(e, "sensor_id", -1);
    const std::string type = e.attribute("type", std::string());
    auto marker = id == -1 ? chunk->addMarker() : chunk->addMarker(id, nullptr);
    if (!marker) throw std::runtime_error("Can't load marker");
    id = marker->key();
    if (sensorId >= 0) {
        const auto it = sensors_.find(sensorId);
        if (it == sensors_.end()) throw std::runtime_error("Invalid marker.sensor_id: " + std::to_string(sensorId));
        marker->setSensor(it->second);
    }
    marker->setLabel(e.attribute("label", std::string()));
    marker->setGroup(group);
    marker->setEnabled(boolAttribute(e, "enabled", true));
    marker->setType(type == "internal" ? MarkerBase::Internal : type == "fiducial" ? MarkerBase::Fiducial : MarkerBase::Regular);
    for (const XmlElement* child : e.children()) {
        const std::string& name = child->name();
        if (name == "location") {
            const int cameraId = intAttribute(*child, "photo_id", intAttribute(*child, "camera_id", -1));
            if (cameraId == -1) throw std::runtime_error("Missing camera id");
            const auto camera = cameras_.find(cameraId);
            if (camera == cameras_.end())
                throw std::runtime_error("Invalid marker.location.camera_id: " + std::to_string(cameraId));
            // The frame index comes from the document: it must name a frame
            // that is there; frames are never added for it.
            const int64_t index = Variant(child->attribute("frame", std::string("0"))).toInt64();
            if (index < 0 || static_cast<uint64_t>(index) >= chunk->frameCount())
                throw std::runtime_error("Invalid marker.location.frame: " + std::to_string(index));
            const auto frame = chunk->frames()[static_cast<size_t>(index)];
            const auto frameMarker = frame->marker(id);
            const auto frameCamera = frame->camera(camera->second->key());
            if (!frameMarker || !frameCamera) throw std::runtime_error("Invalid camera id");
            MarkerProjection p;
            p.x = static_cast<float>(doubleAttribute(*child, "x", 0));
            p.y = static_cast<float>(doubleAttribute(*child, "y", 0));
            p.pinned = boolAttribute(*child, "pinned", false);
            p.valid = true;
            frameMarker->setProjection({Camera::kTypeIndex, frameCamera->key()}, p);
        } else if (name == "meta") {
            marker->assignMeta(readMetaData(child));
        } else if (name == "reference") {
            MarkerReference r = readMarkerReference(*child);
            if (marker->type() == MarkerBase::Fiducial && r.locationSet) r.location.y = -r.location.y;
            marker->setReference(r);
        }
    }
    markers_[id] = marker;
}

void ProjectArchiveReader::readOlderFrameMarkers(const XmlElement& element, const std::shared_ptr<Frame>& frame)
{
    for (const XmlElement* m : element.findChildren("marker")) {
        const int id = intAttribute(*m, "marker_id", -1);
        if (id == -1) throw std::runtime_error("Missing marker id");
        const auto it = markers_.find(id);
        if (it == markers_.end()) throw std::runtime_error("Invalid marker.marker_id: " + std::to_string(id));
        const auto marker = frame->marker(it->second->key());
        if (!marker) throw std::runtime_error("Invalid marker id");
        for (const XmlElement* child : m->children()) {
            if (child->name() == "position_covariance") {
                matrix3x3<double> covariance;
                if (parseDoubles(child->text(), covariance.m, 9)) marker->setPositionCovariance(covariance);
            } else if (child->name() == "location") {
                const int cameraId = intAttribute(*child, "camera_id", -1);
                MarkerProjectionKey key;
                if (cameraId < 0) {
                    const int cloudId = intAttribute(*child, "dense_cloud_id", -1);
                    if (cloudId < 0) throw std::runtime_error("Missing camera id");
                    key = {22, cloudId};
                } else {
                    const auto camera = cameras_.find(cameraId);
                    if (camera == cameras_.end())
                        throw std::runtime_error("Invalid location.camera_id: " + std::to_string(cameraId));
                    const auto target = planeCamera(*frame, camera->second->key(), intAttribute(*child, "plane", -1));
                    if (!target) throw std::runtime_error("Invalid camera id");
                    key = {Camera::kTypeIndex, target->key()};
                }
                marker->setProjection(key, readMarkerProjection(*child));
            }
        }
        if (const XmlElement* meta = m->findChild("meta")) marker->assignMeta(readMetaData(meta));
    }
}

} // namespace omb
