// The older schema of the single-file project: sensors, cameras with their
// groups and calibrations, photos given per camera ("frames") or per frame
// ("cameras"), and the conversion of older photo metadata names.

#include <algorithm>
#include <iostream>
#include <locale>
#include <map>
#include <sstream>
#include <stdexcept>

#include "base/failure.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "document/archive/project_archive_reader.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/group.h"
#include "document/sensor.h"
#include "document/xml/calibration_elements.h"
#include "document/xml/chunk_element.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

int idOf(const XmlElement& e, const char* name)
{
    return intAttribute(e, name, -1);
}

struct MetaRow {
    const char* name;
    const char* key;
    char test; // 't' text not empty, 'p' number > 0, 'i' integer != 0, 'n' number != 0
};

const MetaRow kMetaRows[] = {
    {"make", "Exif/Make", 't'},
    {"model", "Exif/Model", 't'},
    {"date", "Exif/DateTime", 't'},
    {"exposure", "Exif/ExposureTime", 'p'},
    {"shutter", "Exif/ShutterSpeedValue", 'p'},
    {"aperture", "Exif/ApertureValue", 'p'},
    {"fnumber", "Exif/FNumber", 'p'},
    {"flength", "Exif/FocalLength", 'p'},
    {"orientation", "Exif/Orientation", 'i'},
    {"iso", "Exif/ISOSpeedRatings", 'i'},
    {"flength35mm", "Exif/FocalLengthIn35mmFilm", 'p'},
    {"fplane_xres", "Exif/FocalPlaneXResolution", 'p'},
    {"fplane_yres", "Exif/FocalPlaneYResolution", 'p'},
    {"convergence_angle", "MPF/ConvergenceAngle", 'n'},
    {"baseline_length", "MPF/BaselineLength", 'n'},
    {"vertical_divergence", "MPF/VerticalDivergence", 'n'},
    {"axis_distance_x", "MPF/AxisDistanceX", 'n'},
    {"axis_distance_y", "MPF/AxisDistanceY", 'n'},
    {"axis_distance_z", "MPF/AxisDistanceZ", 'n'},
    {"yaw_angle", "MPF/YawAngle", 'n'},
    {"pitch_angle", "MPF/PitchAngle", 'n'},
    {"roll_angle", "MPF/RollAngle", 'n'},
    {"quality_sharpness", "Image/Quality", 't'},
};

// Six significant digits without trailing zeros, as a stream writes them.
std::string shortNumber(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

} // namespace

void readOlderPhotoMeta(const XmlElement& element, MetaData& meta)
{
    PropertyMap params;
    readPropertyMap(element, params);
    for (const auto& [name, value] : params) {
        const std::string text = value.toString();
        const MetaRow* row = nullptr;
        for (const MetaRow& r : kMetaRows)
            if (name == r.name) row = &r;
        if (!row) {
            meta.set(name, text);
            continue;
        }
        bool keep = false;
        switch (row->test) {
        case 't': keep = !text.empty(); break;
        case 'p': keep = Variant(text).toDouble() > 0; break;
        case 'i': keep = Variant(text).toInt() != 0; break;
        default: keep = Variant(text).toDouble() != 0; break; // NaN passes
        }
        if (keep) meta.set(row->key, text);
    }
}

// ---- sensors ----

void ProjectArchiveReader::readSensors(const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!element) return;
    if (element->hasAttribute("next_id")) chunk->setNextSensorKey(intAttribute(*element, "next_id", -1));
    std::map<int, int> masters;
    for (const XmlElement* e : element->findChildren("sensor")) {
        const int id = idOf(*e, "id");
        if (id == -1) throw std::runtime_error("Missing sensor id");
        if (chunk->sensor(id)) throw std::runtime_error("Duplicate element keys not allowed");
        auto sensor = chunk->addSensor(id, nullptr);
        if (!sensor) throw std::runtime_error("Can't load sensor");
        sensors_[id] = sensor;
        sensor->setLabel(e->attribute("label", std::string()));
        if (!readSensorRig(context_, *e, sensor, &sensors_)) throw std::runtime_error("Can't load sensor");
        if (const int master = idOf(*e, "master_id"); master != -1) masters[id] = master;
    }
    linkSensorMasters(chunk, masters, [this](int key) {
        const auto it = sensors_.find(key);
        return it == sensors_.end() ? nullptr : it->second;
    });
}

// ---- cameras ----

void ProjectArchiveReader::readOlderCameras(const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!element) return;
    if (element->hasAttribute("next_id")) chunk->setNextCameraKey(intAttribute(*element, "next_id", -1));
    if (element->hasAttribute("next_group_id"))
        chunk->setNextCameraGroupKey(intAttribute(*element, "next_group_id", -1));
    std::vector<const XmlElement*> containers{element};
    for (const XmlElement* g : element->findChildren("group")) containers.push_back(g);
    std::map<int, int> masters;
    for (const XmlElement* container : containers) {
        std::shared_ptr<CameraGroup> group;
        if (container != element) {
            const int id = idOf(*container, "id");
            if (id == -1) throw std::runtime_error("Missing camera group id");
            group = chunk->addCameraGroup(id, nullptr);
            if (!group) throw std::runtime_error("Can't load camera group");
            cameraGroups_[id] = group;
            group->setLabel(container->attribute("label", std::string()));
            const std::string type = container->attribute("type", std::string());
            if (type == "folder") group->setType(CameraGroup::Folder);
            else if (type == "station") group->setType(CameraGroup::Station);
        }
        for (const XmlElement* e : container->findChildren("camera")) {
            const auto camera = readOlderCamera(*e, chunk);
            if (!camera) throw std::runtime_error("Can't load camera");
            if (const int master = idOf(*e, "master_id"); master != -1) masters[camera->key()] = master;
            camera->setGroup(group);
        }
    }
    for (const auto& [key, master] : masters) {
        const auto camera = chunk->camera(key);
        if (!camera) throw std::runtime_error("Invalid camera id");
        const auto it = cameras_.find(master);
        if (it == cameras_.end() || !it->second)
            throw std::runtime_error("Invalid camera.master_id: " + std::to_string(master));
        camera->setMaster(it->second);
    }
    completeCameraRigs(chunk);
}

std::shared_ptr<CameraBase> ProjectArchiveReader::readOlderCamera(const XmlElement& e, const std::shared_ptr<Chunk>& chunk)
{
    const int id = idOf(e, "id");
    const int sensorId = idOf(e, "sensor_id");
    const int componentId = idOf(e, "component_id");
    const int cloudId = idOf(e, "dense_cloud_id");
    if (id == -1) throw std::runtime_error("Missing camera id");
    if (chunk->camera(id)) throw std::runtime_error("Duplicate element keys not allowed");
    auto camera = chunk->addCamera(id, nullptr);
    if (!camera) throw std::runtime_error("Can't load camera");
    SignalsBlockedScope quiet(*camera);
    cameras_[id] = camera;
    if (sensorId >= 0) {
        const auto it = sensors_.find(sensorId);
        if (it == sensors_.end()) throw std::runtime_error("Invalid camera.sensor_id: " + std::to_string(sensorId));
        camera->setSensor(it->second);
    }
    if (componentId >= 0) {
        const auto component = chunk->component(componentId);
        if (!component) throw std::runtime_error("Invalid camera.component_id: " + std::to_string(componentId));
        camera->setComponent(component);
    }
    if (cloudId >= 0) {
        const auto cloud = chunk->asset(22, cloudId);
        if (!cloud) throw std::runtime_error("Invalid camera.dense_cloud_id: " + std::to_string(cloudId));
        camera->setScanAsset(cloud);
    }
    uint64_t width = 0, height = 0;
    if (const XmlElement* r = e.findChild("resolution")) {
        width = static_cast<uint64_t>(std::max<int64_t>(0, Variant(r->attribute("width", std::string("0"))).toInt64()));
        height = static_cast<uint64_t>(std::max<int64_t>(0, Variant(r->attribute("height", std::string("0"))).toInt64()));
    }
    int32_t type = SensorTypeFrame;
    if (const XmlElement* p = e.findChild("projection")) sensorTypeFromString(p->attribute("type", std::string()), type);
    camera->setEnabled(boolAttribute(e, "enabled", true));
    camera->setLabel(e.attribute("label", std::string()));
    camera->setType(e.attribute("type", std::string()) == "keyframe" ? CameraBase::Keyframe : CameraBase::Regular);

    std::optional<Calibration> user, refined;
    for (const XmlElement* child : e.children()) {
        const std::string& name = child->name();
        if (name == "frames") {
            readOlderCameraFrames(*child, chunk, camera);
        } else if (name == "calibration") {
            const Calibration c = readCalibration(child);
            const std::string cls = child->attribute("class", std::string("user"));
            if (cls == "user") user = c;
            else if (cls == "refined") refined = c;
            // "depth": the calibration of depth maps, which this program does not hold.
            camera->setCalibration(c);
        } else if (name == "transform") {
            matrix4x4<double> m;
            if (parseDoubles(child->text(), m.m, 16) && child->attribute("class", std::string("refined")) == "refined")
                camera->setTransform(m);
        } else if (name != "resolution" && name != "projection" && name != "plane") {
            // Covariances, rolling shutter, orientation and metadata as in
            // the current camera element.
            readCameraChild(*child, *camera);
        }
    }
    for (const XmlElement* plane : e.findChildren("plane")) {
        const int planeId = idOf(*plane, "id");
        if (planeId == -1 || planeId == id) continue;
        const auto slave = chunk->addCamera(planeId, nullptr);
        if (!slave) throw std::runtime_error("Can't load camera");
        slave->setMaster(camera);
        slave->setLabel(plane->attribute("label", camera->label()));
        if (const int sensorId = idOf(*plane, "sensor_id"); sensorId != -1) {
            const auto it = sensors_.find(sensorId);
            if (it == sensors_.end()) throw std::runtime_error("Invalid plane.sensor_id: " + std::to_string(static_cast<uint32_t>(sensorId)));
            slave->setSensor(it->second);
        }
    }

    if (width != 0 || height != 0)
        for (const auto& frame : chunk->frames())
            if (const auto fc = frame->camera(id))
                if (const auto photo = fc->photo()) {
                    MetaData meta = photo->meta();
                    meta.setImageWidth(width);
                    meta.setImageHeight(height);
                    photo->setMeta(meta);
                }
    if (!camera->sensor()) assignOlderSensor(chunk, camera, width, height, type, user, refined);
    for (const auto& frame : chunk->frames())
        if (const auto fc = frame->camera(id))
            if (const auto photo = fc->photo()) {
                const auto sensor = camera->sensor();
                MetaData meta = photo->meta();
                meta.setImageWidth(sensor ? sensor->width() : 0);
                meta.setImageHeight(sensor ? sensor->height() : 0);
                photo->setMeta(meta);
            }
    return camera;
}

void ProjectArchiveReader::assignOlderSensor(const std::shared_ptr<Chunk>& chunk, const std::shared_ptr<CameraBase>& camera,
                                             uint64_t width, uint64_t height, int32_t type,
                                             const std::optional<Calibration>& user,
                                             const std::optional<Calibration>& refined)
{
    if (!chunk || !camera || camera->sensor()) return;
    std::string label;
    double focal = 0;
    std::pair<double, double> pixel{0, 0};
    if (chunk->frameCount() > 0) {
        label = "unknown";
        const auto fc = chunk->frames().front()->camera(camera->key());
        const auto photo = fc ? fc->photo() : nullptr;
        MetaData meta = photo ? photo->meta() : MetaData();
        if (photo && meta.size() != 0) {
            std::string model = meta.get("Exif/Model");
            if (model == "FinePix REAL 3D W1" || model == "FinePix REAL 3D W3") {
                if (photo->layer() == 0) model += " L";
                else if (photo->layer() == 1) model += " R";
            }
            std::string focalText;
            if (meta.contains("Exif/FocalLength")) {
                const float f = static_cast<float>(parseMetaFloat(meta.get("Exif/FocalLength")));
                if (f != 0) focalText = shortNumber(f) + " mm";
            }
            focal = meta.focalLength();
            pixel = meta.pixelSize();
            label = model;
            if (!focalText.empty()) label = model.empty() ? focalText : model + " (" + focalText + ")";
            if (label.empty()) label = "unknown";
        }
    }
    for (const auto& sensor : chunk->sensors(0)) {
        if (sensor->type() != type || sensor->width() != width || sensor->height() != height ||
            sensor->focalLength() != focal || sensor->pixelWidth() != pixel.first ||
            sensor->pixelHeight() != pixel.second || sensor->label() != label)
            continue;
        if (const auto initial = sensor->initialCalibration(); initial && user && *initial != *user) continue;
        if (const auto adjusted = sensor->adjustedCalibration(); adjusted && refined && *adjusted != *refined) continue;
        if (user) sensor->setInitialCalibration(*user);
        if (refined) sensor->setAdjustedCalibration(*refined);
        camera->setSensor(sensor);
        return;
    }
    auto sensor = chunk->addSensor();
    sensor->setResolution(width, height);
    sensor->setType(type);
    sensor->setLabel(label);
    sensor->setFocalLength(focal);
    sensor->setPixelSize(pixel.first, pixel.second);
    if (user) sensor->setInitialCalibration(*user);
    if (refined) sensor->setAdjustedCalibration(*refined);
    camera->setSensor(sensor);
}

// ---- photos ----

void ProjectArchiveReader::readOlderCameraFrames(const XmlElement& element, const std::shared_ptr<Chunk>& chunk,
                                                 const std::shared_ptr<CameraBase>& camera)
{
    const auto frames = element.findChildren("frame");
    for (size_t n = 0; n < frames.size(); ++n) {
        // Each "frame" child is an element of the document: the count is bounded by it.
        while (chunk->frameCount() <= n) chunk->addFrame();
        const auto frameCamera = chunk->frames()[n]->camera(camera->key());
        if (frameCamera) readOlderCameraFrame(*frames[n], frameCamera);
    }
}

std::string ProjectArchiveReader::olderPhotoPath(const std::string& stored) const
{
    const std::string path = forwardSlashes(stored);
    return path.empty() ? path : makeAbsoluteLocation(path, archivePath_, false);
}

void ProjectArchiveReader::notLoaded(const std::string& kind)
{
    if (!notLoadedKinds_.insert(kind).second) return;
    printWarningText("\"" + kind + "\" entries of cameras are not loaded: this program does not hold such data");
}

void ProjectArchiveReader::readOlderCameraFrame(const XmlElement& element, const std::shared_ptr<Camera>& camera)
{
    auto photo = std::make_shared<Photo>();
    std::string path, thumbnail;
    int64_t layer = 0;
    for (const XmlElement* child : element.children()) {
        const std::string& name = child->name();
        if (name == "image") {
            path = child->attribute("path", path);
            layer = Variant(child->attribute("layer", std::to_string(layer))).toInt64();
            if (const XmlElement* meta = child->findChild("meta")) {
                MetaData m;
                readOlderPhotoMeta(*meta, m);
                photo->setMeta(m);
            }
        } else if (name == "meta") {
            MetaData m;
            readOlderPhotoMeta(*child, m);
            photo->setMeta(m);
        } else if (name == "thumbnail") {
            thumbnail = child->attribute("path", thumbnail);
        } else if ((name == "depth" || name == "mask") && !child->attribute("path", std::string()).empty()) {
            notLoaded(name);
        }
    }
    photo->setPath(olderPhotoPath(path));
    if (layer >= 0) photo->setLayer(static_cast<uint64_t>(layer));
    if (!thumbnail.empty()) thumbnails_.push_back({camera, thumbnail});
    camera->setPhoto(photo);
    if (const auto base = camera->cameraBase(); base && base->orientation() == 0)
        base->setOrientation(parseIntText(photo->meta().get("Exif/Orientation"), 0));
}

void ProjectArchiveReader::readOlderFrameCameras(const XmlElement& element, const std::shared_ptr<Frame>& frame)
{
    for (const XmlElement* c : element.findChildren("camera")) {
        const int id = idOf(*c, "camera_id");
        if (id == -1) throw std::runtime_error("Missing camera id");
        const auto it = cameras_.find(id);
        if (it == cameras_.end()) throw std::runtime_error("Invalid camera.camera_id: " + std::to_string(id));
        const int key = it->second->key();
        auto addressed = [&](const XmlElement& child) {
            auto camera = planeCamera(*frame, key, intAttribute(child, "plane", -1));
            if (!camera) throw std::runtime_error("Invalid camera id");
            return camera;
        };
        for (const XmlElement* p : c->findChildren("photo")) {
            auto photo = std::make_shared<Photo>();
            if (const XmlElement* meta = p->findChild("meta")) {
                MetaData m;
                readOlderPhotoMeta(*meta, m);
                photo->setMeta(m);
            }
            photo->setPath(olderPhotoPath(p->attribute("path", std::string())));
            const int64_t layer = Variant(p->attribute("layer", std::string("0"))).toInt64();
            if (layer >= 0) photo->setLayer(static_cast<uint64_t>(layer));
            addressed(*p)->setPhoto(photo);
        }
        for (const XmlElement* child : c->children()) {
            const std::string& name = child->name();
            if (name == "thumbnail" || name == "image") {
                const auto camera = addressed(*child);
                const std::string path = child->attribute("path", std::string());
                if (!path.empty()) (name == "image" ? images_ : thumbnails_).push_back({camera, path});
            } else if (name == "mask") {
                addressed(*child);
                if (!child->attribute("path", std::string()).empty()) notLoaded(name);
            } else if (name == "fiducials") {
                readCameraFiducials(*child, *frame, *addressed(*child));
            } else if (name == "vignetting") {
                const auto camera = addressed(*child);
                const Vignetting v = readVignetting(child);
                if (v.hasRecord()) camera->setVignetting(v);
            } else if (name == "meta") {
                const auto camera = addressed(*child);
                MetaData meta = readMetaData(child);
                if (meta.size() != 0) camera->assignMeta(meta);
            }
        }
    }
}

void ProjectArchiveReader::readThumbnails(const XmlElement& element, const std::shared_ptr<Frame>& frame)
{
    for (const XmlElement* t : element.findChildren("thumbnail")) {
        const int id = idOf(*t, "camera_id");
        const auto it = cameras_.find(id);
        if (it == cameras_.end()) throw std::runtime_error("Invalid thumbnail.camera_id: " + std::to_string(id));
        const auto camera = frame->camera(it->second->key());
        if (!camera) throw std::runtime_error("Invalid thumbnail.camera_id: " + std::to_string(id));
        thumbnails_.push_back({camera, t->attribute("path", std::string())});
    }
}

} // namespace omb
