#pragma once
// ProjectArchiveReader: opens a single-file project archive into a
// workspace. The document stage rebuilds chunks, frames and models from
// "doc.xml" in any of its schema versions and queues the entries it names;
// the data stage then reads the meshes and texture pages.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/progress/progress_callback.h"
#include "base/xml/xml_element.h"
#include "document/archive/project_archive_writer.h"
#include "document/calibration.h"
#include "document/metadata.h"
#include "document/xml/document_context.h"

namespace omb {

class Camera;
class CameraBase;
class CameraGroup;
class CoordinateSystem;
class MarkerBase;
class MarkerGroup;
class Chunk;
class Frame;
class Sensor;
class Workspace;
class ZipReader;

// A stored image or thumbnail entry named by the document, stored for its
// camera once the document has been read.
struct PendingCameraEntry {
    std::shared_ptr<Camera> camera;
    std::string entry;
};

class ProjectArchiveReader {
public:
    explicit ProjectArchiveReader(std::shared_ptr<Workspace> workspace);

    // Clears the workspace and reads the archive into it. Failures are
    // exceptions: "Can't open archive: ", "Can't find file: ", "Invalid
    // project file", "Unsupported project version", "Can't load model",
    // "Invalid <element>.<attribute>: <value>" for references to nothing.
    void load(const std::string& path, const ProgressCallback& progress);

    // The document stage on a parsed root.
    void readDocument(const XmlElement& root);
    void readChunk(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    void readFrames(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    void readChunkModels(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    void readModel(const XmlElement& element, const std::shared_ptr<Frame>& frame);
    // The frame at the index, adding frames up to it; the index must stay
    // below limit (the number of frames the document names).
    std::shared_ptr<Frame> frameAt(const std::shared_ptr<Chunk>& chunk, size_t index, size_t limit);

    // Sensors by their id, with the rigs their planes and master links form.
    void readSensors(const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
    // The older "cameras" element: groups and cameras, always created anew.
    void readOlderCameras(const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
    std::shared_ptr<CameraBase> readOlderCamera(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    // Gives a camera without sensor one of the chunk's sensors of equal
    // description (type, size, focal length, pixel size, label from the
    // first photo's metadata, calibrations), or a new one.
    void assignOlderSensor(const std::shared_ptr<Chunk>& chunk, const std::shared_ptr<CameraBase>& camera,
                           uint64_t width, uint64_t height, int32_t type, const std::optional<Calibration>& user,
                           const std::optional<Calibration>& refined);
    // A camera's photos per frame ("frames", the n-th child for the n-th frame).
    void readOlderCameraFrames(const XmlElement& element, const std::shared_ptr<Chunk>& chunk,
                               const std::shared_ptr<CameraBase>& camera);
    void readOlderCameraFrame(const XmlElement& element, const std::shared_ptr<Camera>& camera);
    // A frame's cameras ("cameras"): photos, stored images, thumbnails, fiducials,
    // vignetting, metadata.
    void readOlderFrameCameras(const XmlElement& element, const std::shared_ptr<Frame>& frame);
    // A frame's "thumbnails": the camera of each "thumbnail" child (by its
    // older id) and its entry.
    void readThumbnails(const XmlElement& element, const std::shared_ptr<Frame>& frame);

    // The older "markers" element: groups and markers, always created anew;
    // camera projections name an existing frame by its index.
    void readOlderMarkers(const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
    void readOlderMarker(const XmlElement& element, const std::shared_ptr<Chunk>& chunk,
                         const std::shared_ptr<MarkerGroup>& group);
    // A frame's "markers": projections, position covariances and metadata.
    void readOlderFrameMarkers(const XmlElement& element, const std::shared_ptr<Frame>& frame);

    // Reference settings of older chunks: coordinate system, reference
    // values of cameras and markers by their older ids, accuracies and the
    // antenna offset of every sensor.
    void readOlderGroundControl(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);
    // A coordinate system from the element's text, else from its
    // "epsg_crs_code" or (without one) "wkt_crs_code" parameter.
    bool readOlderCrs(const XmlElement& element, CoordinateSystem& crs);
    // A chunk "transform" or "reference" of the coordinates form: a
    // "coordinates" attribute, "crs" and "T" children; "LOCAL" when no
    // system is given.
    void readOlderReference(const XmlElement& element, const std::shared_ptr<Chunk>& chunk);

    // A camera's pose and calibration given apart from it in the oldest
    // documents (a 3x4 projection matrix, or a rotation and translation).
    void readOlderCameraOrientation(const XmlElement& element);

    DocumentVersion version() const { return version_; }
    const std::vector<PendingModel>& pendingModels() const { return models_; }
    const std::vector<PendingCameraEntry>& pendingImages() const { return images_; }
    const std::vector<PendingCameraEntry>& pendingThumbnails() const { return thumbnails_; }

private:
    std::shared_ptr<Chunk> newChunk(const std::string& label);
    void warnLeftOut(const XmlElement& element, const std::string& where);
    uint64_t entrySize(ZipReader& zip, const std::string& name) const;
    // Stores each entry in the asset of the type in its camera's frame,
    // adding an empty one to the frame when it has none.
    void loadCameraEntries(ZipReader& zip, const std::vector<PendingCameraEntry>& entries, int type, double& done,
                           double total, const ProgressCallback& progress);
    void loadModels(ZipReader& zip, double& done, double total, const ProgressCallback& progress);
    void finish();
    // A photo path resolved against the archive's folder.
    std::string olderPhotoPath(const std::string& stored) const;
    // Sets the chunk's system with the global system of its datum.
    void setChunkCrs(Chunk& chunk, const CoordinateSystem& crs);
    // Warns once per kind of camera payload this program does not hold.
    void notLoaded(const std::string& kind);

    std::shared_ptr<Workspace> workspace_;
    std::string archivePath_;
    uint64_t archiveSize_ = 0;
    DocumentVersion version_;
    std::vector<std::shared_ptr<Chunk>> chunks_;
    std::shared_ptr<Chunk> activeChunk_;
    std::vector<PendingModel> models_;
    std::vector<PendingCameraEntry> images_;
    std::vector<PendingCameraEntry> thumbnails_;
    DocumentWriteContext context_;
    // Older ids of the objects of the chunk being read (camera groups: of the archive).
    std::map<int, std::shared_ptr<Sensor>> sensors_;
    std::map<int, std::shared_ptr<CameraBase>> cameras_;
    std::map<int, std::shared_ptr<CameraGroup>> cameraGroups_;
    std::map<int, std::shared_ptr<MarkerBase>> markers_;
    std::shared_ptr<Chunk> implicitChunk_;
    std::set<std::string> notLoadedKinds_;
};

// Older photo metadata names ("make", "flength", ...) converted to the
// current keys ("Exif/Make", "Exif/FocalLength", ...) and added to meta.
void readOlderPhotoMeta(const XmlElement& element, MetaData& meta);

} // namespace omb
