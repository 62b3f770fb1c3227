#include "document/frame_objects.h"

#include <algorithm>

#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/marker_base.h"
#include "document/null_object.h"
#include "document/processing_settings.h"

namespace omb {

// ---------------------------------------------------------------- Camera

Camera::Camera(const std::shared_ptr<Frame>& frame, const std::shared_ptr<CameraBase>& base)
    : FrameObject(kTypeIndex, frame, base)
{
}

Camera::~Camera() = default;

std::shared_ptr<CameraBase> Camera::cameraBase() const { return std::static_pointer_cast<CameraBase>(chunkObject()); }

bool Camera::matches(int flags) const
{
    auto base = cameraBase();
    return !base || base->matches(flags);
}

std::shared_ptr<Photo> Camera::photo() const
{
    std::lock_guard lock(mutex());
    return photo_;
}

void Camera::setPhoto(const std::shared_ptr<Photo>& photo)
{
    {
        std::lock_guard lock(mutex());
        photo_ = photo;
    }
    setModified(true, 1);
}

Vignetting Camera::vignetting() const
{
    std::lock_guard lock(mutex());
    return vignetting_;
}

void Camera::setVignetting(const Vignetting& vignetting)
{
    {
        std::lock_guard lock(mutex());
        vignetting_ = vignetting;
    }
    setModified(true, 0x20000);
}

std::vector<std::shared_ptr<Camera>> Camera::rigCameras() const
{
    const auto owner = frame();
    if (!owner) throw null_frame();
    std::vector<std::shared_ptr<Camera>> rig;
    if (const auto base = cameraBase())
        for (const auto& member : base->rigCameras())
            if (auto camera = owner->camera(member->key())) rig.push_back(std::move(camera));
    return rig;
}

int Camera::planeIndex() const
{
    const auto base = cameraBase();
    if (!base) throw null_sensor();
    return base->planeIndex();
}

void Camera::copyFrom(const Camera& other)
{
    if (&other == this) return;
    copyMetaFrom(other);
    std::shared_ptr<Photo> copy;
    if (const auto photo = other.photo()) {
        copy = std::make_shared<Photo>();
        copy->setPath(photo->path());
        copy->setCloudPath(photo->cloudPath());
        copy->setLayer(photo->layer());
        copy->setMeta(photo->meta());
    }
    const Vignetting vignetting = other.vignetting();
    std::lock_guard lock(mutex());
    photo_ = std::move(copy);
    vignetting_ = vignetting;
}

// ---------------------------------------------------------------- Photo

std::string Photo::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

void Photo::setPath(const std::string& path)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    std::lock_guard lock(mutex_);
    path_ = std::move(p);
}

std::string Photo::cloudPath() const
{
    std::lock_guard lock(mutex_);
    return cloudPath_;
}

void Photo::setCloudPath(const std::string& path)
{
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    std::lock_guard lock(mutex_);
    cloudPath_ = std::move(p);
}

std::string Photo::imagePath() const
{
    return processingSettings().cloudPaths ? cloudPath() : path();
}

uint64_t Photo::layer() const
{
    std::lock_guard lock(mutex_);
    return layer_;
}

void Photo::setLayer(uint64_t layer)
{
    std::lock_guard lock(mutex_);
    layer_ = layer;
}

MetaData Photo::meta() const
{
    std::lock_guard lock(mutex_);
    return meta_;
}

void Photo::setMeta(const MetaData& meta)
{
    std::lock_guard lock(mutex_);
    meta_ = meta;
}

// ---------------------------------------------------------------- Marker

Marker::Marker(const std::shared_ptr<Frame>& frame, const std::shared_ptr<MarkerBase>& base)
    : FrameObject(kTypeIndex, frame, base)
{
}

Marker::~Marker() = default;

std::shared_ptr<MarkerBase> Marker::markerBase() const { return std::static_pointer_cast<MarkerBase>(chunkObject()); }

bool Marker::matches(int flags) const
{
    auto base = markerBase();
    return !base || base->matches(flags);
}

bool Marker::hasProjection(const MarkerProjectionKey& key) const
{
    std::lock_guard<std::mutex> lock(mutex());
    return projections_.count(key) != 0;
}

MarkerProjection Marker::projection(const MarkerProjectionKey& key) const
{
    std::lock_guard<std::mutex> lock(mutex());
    auto it = projections_.find(key);
    return it == projections_.end() ? MarkerProjection() : it->second;
}

std::set<MarkerProjectionKey> Marker::projectionKeys() const
{
    std::set<MarkerProjectionKey> keys;
    std::lock_guard<std::mutex> lock(mutex());
    for (const auto& kv : projections_) keys.insert(keys.end(), kv.first);
    return keys;
}

void Marker::setProjection(const MarkerProjectionKey& key, const MarkerProjection& projection)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        projections_[key] = projection;
    }
    if (auto owner = frame()) owner->markDataModified(true);
    emitModified(4096);
}

void Marker::removeCameraProjections(const std::set<int>& cameraKeys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        for (int key : cameraKeys) projections_.erase({Camera::kTypeIndex, key});
    }
    if (auto owner = frame()) owner->markDataModified(true);
}

void Marker::copyFrom(const Marker& other)
{
    if (&other == this) return;
    copyMetaFrom(other);
    std::map<MarkerProjectionKey, MarkerProjection> projections;
    matrix3x3<double> covariance;
    {
        std::lock_guard<std::mutex> lock(other.mutex());
        projections = other.projections_;
        covariance = other.positionCovariance_;
    }
    std::lock_guard<std::mutex> lock(mutex());
    projections_ = std::move(projections);
    positionCovariance_ = covariance;
}

matrix3x3<double> Marker::positionCovariance() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return positionCovariance_;
}

void Marker::setPositionCovariance(const matrix3x3<double>& covariance)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        positionCovariance_ = covariance;
    }
    setModified(true, 0);
}

vector4<double> Marker::estimatePosition(bool /*pinnedOnly*/, int /*option*/) const { return {}; }

vector4<double> Marker::position(bool pinnedOnly, int option)
{
    auto owner = chunk();
    if (!owner) return estimatePosition(pinnedOnly, option);
    return owner->markerPositionCache().get(std::static_pointer_cast<Marker>(shared_from_this()), pinnedOnly, option);
}

// ---------------------------------------------------------------- Scalebar

Scalebar::Scalebar(const std::shared_ptr<Frame>& frame, const std::shared_ptr<ScalebarBase>& base)
    : FrameObject(kTypeIndex, frame, base)
{
}

Scalebar::~Scalebar() = default;

std::shared_ptr<ScalebarBase> Scalebar::scalebarBase() const
{
    return std::static_pointer_cast<ScalebarBase>(chunkObject());
}

bool Scalebar::matches(int flags) const
{
    auto base = scalebarBase();
    return !base || base->matches(flags);
}

std::shared_ptr<Marker> Scalebar::marker1() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return marker1_;
}

std::shared_ptr<Marker> Scalebar::marker2() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return marker2_;
}

std::shared_ptr<Camera> Scalebar::camera1() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return camera1_;
}

std::shared_ptr<Camera> Scalebar::camera2() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return camera2_;
}

void Scalebar::setMarkers(const std::shared_ptr<Marker>& a, const std::shared_ptr<Marker>& b)
{
    std::lock_guard<std::mutex> lock(mutex());
    marker1_ = a;
    marker2_ = b;
}

void Scalebar::setCameras(const std::shared_ptr<Camera>& a, const std::shared_ptr<Camera>& b)
{
    std::lock_guard<std::mutex> lock(mutex());
    camera1_ = a;
    camera2_ = b;
}

} // namespace omb
