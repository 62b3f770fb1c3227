#include "document/camera_base.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "document/group.h"
#include "document/null_object.h"
#include "document/sensor.h"

namespace omb {

CameraBase::CameraBase(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
CameraBase::~CameraBase() = default;

void CameraBase::setType(int type)
{
    if (type_.exchange(type) == type) return;
    markModified();
}

std::shared_ptr<Sensor> CameraBase::sensor() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return sensor_;
}

void CameraBase::setSensor(const std::shared_ptr<Sensor>& sensor)
{
    std::shared_ptr<Sensor> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(sensor_, sensor);
    }
    setModified(true, 0x10000);
}

std::shared_ptr<CameraGroup> CameraBase::group() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return group_;
}

void CameraBase::setGroup(const std::shared_ptr<CameraGroup>& group)
{
    std::shared_ptr<CameraGroup> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(group_, group);
    }
    setModified(true, 0x4000);
}

std::shared_ptr<Component> CameraBase::component() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return component_;
}

void CameraBase::setComponent(const std::shared_ptr<Component>& component)
{
    std::shared_ptr<Component> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (component_ == component) return;
        previous = std::exchange(component_, component);
    }
    setModified(true, 0x40000);
}

std::shared_ptr<AssetBase> CameraBase::scanAsset() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return scanAsset_;
}

void CameraBase::setScanAsset(const std::shared_ptr<AssetBase>& asset)
{
    std::shared_ptr<AssetBase> previous;
    {
        std::lock_guard<std::mutex> lock(mutex());
        previous = std::exchange(scanAsset_, asset);
    }
    markModified();
}

matrix4x4<double> CameraBase::storedTransform() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return transform_;
}

bool CameraBase::isTransformSet() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return transformSet_;
}

void CameraBase::setTransform(const matrix4x4<double>& transform)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        transform_ = transform;
        transformSet_ = true;
    }
    setModified(true, 0x2);
}

void CameraBase::clearTransform()
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (!transformSet_) return;
        transform_ = matrix4x4<double>();
        transformSet_ = false;
    }
    setModified(true, 0x2);
}

matrix3x3<double> CameraBase::rotationCovariance() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return rotationCovariance_;
}

matrix3x3<double> CameraBase::locationCovariance() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return locationCovariance_;
}

void CameraBase::setRotationCovariance(const matrix3x3<double>& covariance)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        rotationCovariance_ = covariance;
    }
    markModified();
}

void CameraBase::setLocationCovariance(const matrix3x3<double>& covariance)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        locationCovariance_ = covariance;
    }
    markModified();
}

bool CameraBase::hasOwnCalibration() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return calibration_.has_value();
}

Calibration CameraBase::calibration() const
{
    std::shared_ptr<Sensor> s;
    std::optional<Calibration> own;
    {
        std::lock_guard<std::mutex> lock(mutex());
        s = sensor_;
        own = calibration_;
    }
    if (!s) return own.value_or(Calibration());
    if (!own) return s->calibration();
    if (s->type() == SensorTypeRpc) return *own;
    // The sensor's calibration with the parameters each photo estimates for itself.
    Calibration effective = s->calibration();
    effective.copyParams(*own, s->photoParams());
    return effective;
}

void CameraBase::setCalibration(const Calibration& calibration)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        calibration_ = calibration;
    }
    markModified();
}

RollingShutter CameraBase::rollingShutter() const
{
    const auto s = sensor();
    if (!s || !s->rollingShutter()) return RollingShutter();
    std::lock_guard<std::mutex> lock(mutex());
    return rollingShutter_;
}

void CameraBase::setRollingShutter(const RollingShutter& record)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        rollingShutter_ = record;
    }
    markModified();
}

CameraReference CameraBase::reference() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return reference_;
}

void CameraBase::setReference(const CameraReference& reference)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        reference_ = reference;
    }
    markModified();
}

int32_t CameraBase::orientation() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return orientation_;
}

void CameraBase::setOrientation(int32_t orientation)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (orientation_ == orientation) return;
        orientation_ = orientation;
    }
    markModified();
}

int CameraBase::masterKey() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return masterKey_;
}

std::shared_ptr<CameraBase> CameraBase::master() const
{
    const int key = masterKey();
    const auto owner = key == -1 ? nullptr : chunk();
    return owner ? owner->camera(key) : nullptr;
}

std::set<int> CameraBase::slaveKeys() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return slaveKeys_;
}

void CameraBase::setMaster(const std::shared_ptr<CameraBase>& master)
{
    const bool clear = !master || master.get() == this;
    if (!clear && !master->isMaster()) throw std::runtime_error("Can't set slave camera as master");
    if (!clear && !slaveKeys().empty()) throw std::runtime_error("Can't set master camera as slave");
    const int newKey = clear ? -1 : master->key();
    int oldKey;
    {
        std::lock_guard<std::mutex> lock(mutex());
        oldKey = std::exchange(masterKey_, newKey);
    }
    if (oldKey == newKey) return;
    if (const auto owner = oldKey == -1 ? nullptr : chunk())
        if (const auto old = owner->camera(oldKey)) {
            std::lock_guard<std::mutex> lock(old->mutex());
            old->slaveKeys_.erase(key());
        }
    if (!clear) {
        std::lock_guard<std::mutex> lock(master->mutex());
        master->slaveKeys_.insert(key());
    }
    setModified(true, 0x8000);
}

std::vector<std::shared_ptr<CameraBase>> CameraBase::rigCameras() const
{
    const auto owner = chunk();
    if (!owner) return {};
    const auto root = isMaster() ? owner->camera(key()) : master();
    if (!root) return {owner->camera(key())};
    std::vector<std::shared_ptr<CameraBase>> members{root};
    for (int k : root->slaveKeys())
        if (auto c = owner->camera(k)) members.push_back(std::move(c));
    if (members.size() < 2) return members;
    std::vector<std::shared_ptr<Sensor>> planes;
    if (const auto sensor = root->sensor()) planes = sensor->planes();
    auto rank = [&planes](const std::shared_ptr<CameraBase>& c) {
        const auto s = c->sensor();
        for (size_t i = 0; i < planes.size(); ++i)
            if (planes[i] == s) return i;
        return planes.size();
    };
    std::stable_sort(members.begin(), members.end(),
                     [&rank](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return members;
}

int CameraBase::planeIndex() const
{
    const auto own = sensor();
    if (!own) throw null_sensor();
    const auto root = master();
    const auto rootSensor = root ? root->sensor() : own;
    const auto planes = rootSensor ? rootSensor->planes() : std::vector<std::shared_ptr<Sensor>>{};
    const auto it = std::find(planes.begin(), planes.end(), own);
    return it == planes.end() ? 0 : static_cast<int>(it - planes.begin());
}

bool CameraBase::matches(int flags) const
{
    if ((flags & 0x1) && !enabled()) return false;
    if ((flags & 0x2) && !isAligned()) return false;
    if ((flags & 0x4) && !selected()) return false;
    if ((flags & 0x8) && !isMaster()) return false;
    if ((flags & 0x10) && isMaster()) return false;
    if ((flags & 0x40) && type() != Regular) return false;
    if ((flags & 0x80) && type() != Keyframe) return false;
    if ((flags & 0x100) && hasScanAsset()) return false;
    if ((flags & 0x200) && !hasScanAsset()) return false;
    return true;
}

void CameraBase::copyFrom(const CameraBase& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    type_.store(other.type());
    matrix4x4<double> transform;
    bool transformSet;
    matrix3x3<double> rotationCovariance, locationCovariance;
    std::optional<Calibration> calibration;
    RollingShutter rollingShutter;
    CameraReference reference;
    int32_t orientation;
    {
        std::lock_guard<std::mutex> lock(other.mutex());
        transform = other.transform_;
        transformSet = other.transformSet_;
        rotationCovariance = other.rotationCovariance_;
        locationCovariance = other.locationCovariance_;
        calibration = other.calibration_;
        rollingShutter = other.rollingShutter_;
        reference = other.reference_;
        orientation = other.orientation_;
    }
    std::lock_guard<std::mutex> lock(mutex());
    transform_ = transform;
    transformSet_ = transformSet;
    rotationCovariance_ = rotationCovariance;
    locationCovariance_ = locationCovariance;
    calibration_ = std::move(calibration);
    rollingShutter_ = rollingShutter;
    reference_ = reference;
    orientation_ = orientation;
}

CameraTrack::CameraTrack(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
CameraTrack::~CameraTrack() = default;

std::vector<uint32_t> CameraTrack::keyframeKeys() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return keyframeKeys_;
}

void CameraTrack::setKeyframeKeys(const std::vector<uint32_t>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        keyframeKeys_ = keys;
    }
    setModified(true, 0x100);
}

CameraTrack::Settings CameraTrack::settings() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return settings_;
}

void CameraTrack::setSettings(const Settings& settings)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        settings_ = settings;
    }
    setModified(true, 0x100);
}

void CameraTrack::copyFrom(const CameraTrack& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    auto keys = other.keyframeKeys();
    const Settings settings = other.settings();
    std::lock_guard<std::mutex> lock(mutex());
    keyframeKeys_ = std::move(keys);
    settings_ = settings;
}

} // namespace omb
