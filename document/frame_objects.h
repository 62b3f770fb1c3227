#pragma once
// The per-frame counterparts of the chunk's cameras, markers and scale bars.
// Each carries the key of its chunk-level record and holds it alive.

#include <map>
#include <mutex>
#include <string>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/geom/matrix.h"
#include "base/geom/vector.h"
#include "document/calibration.h"
#include "document/metadata.h"
#include "document/object.h"

namespace omb {

class CameraBase;
class MarkerBase;
class ScalebarBase;

// The photo a camera of a frame holds: the image's path (forward slashes),
// the path it is reached by in cloud mode, its layer and its metadata.
class Photo {
public:
    std::string path() const;
    void setPath(const std::string& path);
    std::string cloudPath() const;
    void setCloudPath(const std::string& path);
    // The cloud path in cloud mode, the path otherwise: every reader of the
    // photo's image goes through it.
    std::string imagePath() const;
    uint64_t layer() const;
    void setLayer(uint64_t layer);
    MetaData meta() const;
    void setMeta(const MetaData& meta);

private:
    mutable std::mutex mutex_;
    std::string path_, cloudPath_;
    uint64_t layer_ = 0;
    MetaData meta_;
};

// The camera of a frame: its photo, vignetting and metadata there.
class Camera : public FrameObject {
public:
    static constexpr int kTypeIndex = 6;
    ~Camera() override;

    std::shared_ptr<CameraBase> cameraBase() const;
    // CameraBase::matches of the chunk-level camera.
    bool matches(int flags) const;

    std::shared_ptr<Photo> photo() const;
    // Stores the photo (or none); reports a change.
    void setPhoto(const std::shared_ptr<Photo>& photo);
    Vignetting vignetting() const;
    // Stores a copy; reports 0x20000.
    void setVignetting(const Vignetting& vignetting);
    // Metadata, a copy of the photo and the vignetting of another frame's camera.
    void copyFrom(const Camera& other);
    // This frame's cameras of the chunk-level camera's rig, in rig order.
    // Fails with null_frame when the camera belongs to no frame.
    std::vector<std::shared_ptr<Camera>> rigCameras() const;
    // CameraBase::planeIndex of the chunk-level camera.
    int planeIndex() const;

protected:
    Camera(const std::shared_ptr<Frame>& frame, const std::shared_ptr<CameraBase>& base);

private:
    // Guarded by mutex().
    std::shared_ptr<Photo> photo_;
    Vignetting vignetting_;
};

// (object type index, key): 6 a camera of the frame, 22 a point cloud.
using MarkerProjectionKey = std::pair<int, int>;

struct MarkerProjection {
    float x = 0, y = 0, z = 0;
    float dx = 0, dy = 0, dz = 0;
    float size = 0;
    double time = 0;
    bool pinned = false;
    bool valid = false;

    friend bool operator==(const MarkerProjection&, const MarkerProjection&) = default;
};

// The marker of a frame: its projections on the frame's cameras and clouds.
class Marker : public FrameObject {
public:
    static constexpr int kTypeIndex = 11;
    ~Marker() override;

    std::shared_ptr<MarkerBase> markerBase() const;
    bool matches(int flags) const;

    bool hasProjection(const MarkerProjectionKey& key) const;
    // A copy of the record; the all-zero record when absent.
    MarkerProjection projection(const MarkerProjectionKey& key) const;
    std::set<MarkerProjectionKey> projectionKeys() const;
    // Stores the record; marks the frame modified and reports 4096.
    void setProjection(const MarkerProjectionKey& key, const MarkerProjection& projection);
    // Erases the projections on cameras with these keys; marks the frame
    // modified, no report.
    void removeCameraProjections(const std::set<int>& cameraKeys);
    // Copies metadata, projections and covariance of another frame's marker.
    void copyFrom(const Marker& other);
    // The covariance of the marker's estimated position (zero when unset).
    matrix3x3<double> positionCovariance() const;
    // Stores it; marks the frame modified.
    void setPositionCovariance(const matrix3x3<double>& covariance);

    // The homogeneous position estimated from the projections; (0,0,0,0)
    // (no position) until positioning is available.
    vector4<double> estimatePosition(bool pinnedOnly, int option) const;
    // The estimate through the chunk's position cache, or directly without a chunk.
    vector4<double> position(bool pinnedOnly, int option);

protected:
    Marker(const std::shared_ptr<Frame>& frame, const std::shared_ptr<MarkerBase>& base);

private:
    std::map<MarkerProjectionKey, MarkerProjection> projections_; // guarded by mutex()
    matrix3x3<double> positionCovariance_;                        // guarded by mutex()
};

// The scale bar of a frame, joining two frame markers or two frame cameras.
class Scalebar : public FrameObject {
public:
    static constexpr int kTypeIndex = 14;
    ~Scalebar() override;

    std::shared_ptr<ScalebarBase> scalebarBase() const;
    bool matches(int flags) const;

    std::shared_ptr<Marker> marker1() const;
    std::shared_ptr<Marker> marker2() const;
    std::shared_ptr<Camera> camera1() const;
    std::shared_ptr<Camera> camera2() const;
    // Store one pair of end points; no report.
    void setMarkers(const std::shared_ptr<Marker>& a, const std::shared_ptr<Marker>& b);
    void setCameras(const std::shared_ptr<Camera>& a, const std::shared_ptr<Camera>& b);

protected:
    Scalebar(const std::shared_ptr<Frame>& frame, const std::shared_ptr<ScalebarBase>& base);

private:
    // All guarded by mutex().
    std::shared_ptr<Marker> marker1_, marker2_;
    std::shared_ptr<Camera> camera1_, camera2_;
};

} // namespace omb
