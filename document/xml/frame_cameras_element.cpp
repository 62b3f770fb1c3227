// The "cameras" element of a frame document: per camera its photo (path
// relative to the frame archive, layer, metadata), vignetting and metadata,
// and on reading the fiducial positions of older documents.

#include <stdexcept>

#include "base/errors.h"
#include "base/fs/path.h"
#include "base/fs/file_query.h"
#include "base/fs/relative_path.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/marker_base.h"
#include "document/processing_settings.h"
#include "document/sensor.h"
#include "document/workspace/workspace.h"
#include "document/xml/calibration_elements.h"
#include "document/xml/chunk_element.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

std::shared_ptr<Camera> requiredPlaneCamera(const Frame& frame, int key, const XmlElement& element)
{
    auto camera = planeCamera(frame, key, intAttribute(element, "plane", -1));
    if (!camera) throw std::runtime_error("Invalid camera id");
    return camera;
}

// True when photo paths are written as the photos hold them.
bool absolutePhotoPaths(const Frame& frame)
{
    if (processingSettings().cloudPaths) return true;
    const auto chunk = frame.chunk();
    const auto workspace = chunk ? chunk->workspace() : nullptr;
    return workspace ? workspace->absolutePaths() : false;
}

} // namespace

// The camera itself when its own plane index is the plane, else the camera at
// that index among its rig's planes.
std::shared_ptr<Camera> planeCamera(const Frame& frame, int key, int plane)
{
    auto camera = frame.camera(key);
    if (!camera || plane < 0) return camera;
    const auto base = camera->cameraBase();
    if (!base || !base->sensor()) throw std::runtime_error("Null sensor");
    const auto rig = base->rigCameras();
    if (static_cast<size_t>(plane) >= rig.size()) return nullptr;
    if (rig[plane] == base) return camera;
    return frame.camera(rig[plane]->key());
}

void readCameraFiducials(const XmlElement& element, Frame& frame, const Camera& camera)
{
    const auto base = camera.cameraBase();
    const auto sensor = base ? base->sensor() : nullptr;
    if (!sensor) throw std::runtime_error("Null sensor");
    const auto markers = frame.markersByKeys(sensor->fiducialKeys());
    for (const XmlElement* fiducial : element.findChildren("fiducial")) {
        const int id = intAttribute(*fiducial, "fiducial_id", -1);
        if (id < 0 || static_cast<size_t>(id) >= markers.size()) continue;
        MarkerProjection projection;
        projection.x = static_cast<float>(doubleAttribute(*fiducial, "x", 0));
        projection.y = static_cast<float>(doubleAttribute(*fiducial, "y", 0));
        projection.pinned = true;
        projection.valid = true;
        markers[static_cast<size_t>(id)]->setProjection({Camera::kTypeIndex, camera.key()}, projection);
    }
}

std::vector<std::shared_ptr<Camera>> readFrameCameras(DocumentWriteContext& context, const XmlElement* element,
                                                      const std::shared_ptr<Frame>& frame, const std::string& framePath)
{
    std::vector<std::shared_ptr<Camera>> read;
    if (!element || !frame || !context.includes(DocumentSection::Cameras)) return read;
    const bool cloud = processingSettings().cloudPaths;
    std::string photosFolder;
    if (cloud) {
        photosFolder = makeAbsoluteLocation("../../../photos", framePath, false);
        if (!isDirectory(photosFolder)) photosFolder = makeAbsoluteLocation("../../../../../raw", framePath, false);
    }
    for (const XmlElement* c : element->findChildren("camera")) {
        const int key = intAttribute(*c, "camera_id", -1);
        if (key == -1) throw std::runtime_error("Missing camera id");
        for (const XmlElement* p : c->findChildren("photo")) {
            auto photo = std::make_shared<Photo>();
            const std::string stored = p->attribute("path", std::string());
            const int64_t layer = Variant(p->attribute("layer", std::string("0"))).toInt64();
            const auto camera = requiredPlaneCamera(*frame, key, *p);
            SignalsBlockedScope quiet(*camera);
            std::string path = cloud ? stored : forwardSlashes(stored);
            if (!cloud && !path.empty()) path = makeAbsoluteLocation(path, framePath, false);
            photo->setPath(path);
            if (layer >= 0) photo->setLayer(static_cast<uint64_t>(layer));
            if (const XmlElement* meta = p->findChild("meta")) photo->setMeta(readMetaData(meta));
            if (cloud) {
                const std::string cloudPath = forwardSlashes(photo->meta().get("File/CloudPath"));
                photo->setCloudPath(cloudPath.empty() ? std::string() : photosFolder + "/" + cloudPath);
            }
            camera->setPhoto(photo);
        }
        for (const XmlElement* f : c->findChildren("fiducials"))
            readCameraFiducials(*f, *frame, *requiredPlaneCamera(*frame, key, *f));
        for (const XmlElement* v : c->findChildren("vignetting"))
            requiredPlaneCamera(*frame, key, *v)->setVignetting(readVignetting(v));
        for (const XmlElement* m : c->findChildren("meta")) {
            const auto camera = requiredPlaneCamera(*frame, key, *m);
            MetaData meta = readMetaData(m);
            if (meta.size() != 0) camera->assignMeta(meta);
        }
        read.push_back(frame->camera(key));
    }
    return read;
}

XmlElement* writeFrameCameras(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Frame>& frame,
                              const std::string& framePath)
{
    if (!frame || !context.includes(DocumentSection::Cameras)) return nullptr;
    const auto cameras = frame->cameras(0);
    if (cameras.empty()) return nullptr;
    const bool relative = !absolutePhotoPaths(*frame);
    // Older documents hold a rig as its master's camera with one "plane" per
    // rig camera.
    const bool older = context.documentVersion < DocumentVersion{1, 4, 0};
    XmlElement* element = parent.addChild("cameras");
    for (const auto& camera : cameras) {
        const auto base = camera->cameraBase();
        if (older && base && !base->isMaster()) continue;
        XmlElement* c = element->addChild("camera");
        c->setAttribute("camera_id", std::to_string(camera->key()));
        std::vector<std::shared_ptr<Camera>> rig;
        if (older) rig = camera->rigCameras();
        if (rig.empty()) rig = {camera};
        const bool planes = rig.size() >= 2;
        for (size_t i = 0; i < rig.size(); ++i) {
            auto withPlane = [&](XmlElement* e) {
                if (e && planes) e->setAttribute("plane", std::to_string(i));
            };
            if (const auto photo = rig[i]->photo()) {
                XmlElement* p = c->addChild("photo");
                withPlane(p);
                std::string path = photo->path();
                if (relative && !path.empty()) path = forwardSlashes(makeRelativePath(path, framePath, false));
                p->setAttribute("path", path);
                if (photo->layer() != 0) p->setAttribute("layer", std::to_string(photo->layer()));
                writeMetaData(p, photo->meta());
            }
            withPlane(writeVignetting(c, rig[i]->vignetting()));
            withPlane(writeMetaData(c, rig[i]->meta()));
        }
    }
    return element;
}

} // namespace omb
