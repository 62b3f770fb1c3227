#include "document/sensor.h"

#include <mutex>
#include <stdexcept>

#include "document/chunk.h"
#include "document/marker_base.h"
#include "document/xml/elements.h"

namespace omb {

Sensor::Sensor(const std::shared_ptr<Chunk>& chunk, int key) : ChunkObject(kTypeIndex, key, chunk) {}
Sensor::~Sensor() = default;

template <class T>
T Sensor::get(T Data::*member) const
{
    std::lock_guard lock(mutex());
    return data_.*member;
}

template <class T>
void Sensor::set(T Data::*member, const T& value)
{
    {
        std::lock_guard lock(mutex());
        if (data_.*member == value) return;
        data_.*member = value;
    }
    markModified();
}

int32_t Sensor::type() const { return get(&Data::type); }

void Sensor::setType(int32_t type)
{
    {
        std::lock_guard lock(mutex());
        if (data_.type == type) return;
        data_.type = type;
        data_.initial.reset();
    }
    markModified();
}

uint64_t Sensor::width() const { return get(&Data::width); }
uint64_t Sensor::height() const { return get(&Data::height); }

void Sensor::setResolution(uint64_t width, uint64_t height)
{
    {
        std::lock_guard lock(mutex());
        if (data_.width == width && data_.height == height) return;
        data_.width = width;
        data_.height = height;
    }
    markModified();
}

double Sensor::pixelWidth() const { return get(&Data::pixelWidth); }
double Sensor::pixelHeight() const { return get(&Data::pixelHeight); }

void Sensor::setPixelSize(double width, double height)
{
    {
        std::lock_guard lock(mutex());
        if (data_.pixelWidth == width && data_.pixelHeight == height) return;
        data_.pixelWidth = width;
        data_.pixelHeight = height;
    }
    markModified();
}

double Sensor::focalLength() const { return get(&Data::focalLength); }
void Sensor::setFocalLength(double focalLength) { set(&Data::focalLength, focalLength); }
int32_t Sensor::axes() const { return get(&Data::axes); }
void Sensor::setAxes(int32_t axes) { set(&Data::axes, axes); }

void Sensor::setFilm(bool film)
{
    if (film_.exchange(film) == film) return;
    markModified();
}

int32_t Sensor::filmTransform() const { return get(&Data::filmTransform); }
void Sensor::setFilmTransform(int32_t transform) { set(&Data::filmTransform, transform); }
bool Sensor::rollingShutter() const { return get(&Data::rollingShutter); }
void Sensor::setRollingShutterEnabled(bool enabled) { set(&Data::rollingShutter, enabled); }
int32_t Sensor::rollingShutterFlags() const { return get(&Data::rollingShutterFlags); }
void Sensor::setRollingShutterFlags(int32_t flags) { set(&Data::rollingShutterFlags, flags); }
int32_t Sensor::layerIndex() const { return get(&Data::layerIndex); }
void Sensor::setLayerIndex(int32_t index) { set(&Data::layerIndex, index); }
int32_t Sensor::dataType() const { return get(&Data::dataType); }
void Sensor::setDataType(int32_t type) { set(&Data::dataType, type); }
std::vector<std::string> Sensor::bands() const { return get(&Data::bands); }

void Sensor::setBands(const std::vector<std::string>& bands)
{
    set(&Data::bands, withoutAlphaBands(bands));
}

std::optional<Calibration> Sensor::initialCalibration() const { return get(&Data::initial); }
void Sensor::setInitialCalibration(const Calibration& c) { set(&Data::initial, std::optional<Calibration>(c)); }
std::optional<Calibration> Sensor::adjustedCalibration() const { return get(&Data::adjusted); }
void Sensor::setAdjustedCalibration(const Calibration& c) { set(&Data::adjusted, std::optional<Calibration>(c)); }

Calibration Sensor::calibration() const
{
    std::lock_guard lock(mutex());
    const Data& d = data_;
    if (d.adjusted) {
        Calibration c = *d.adjusted;
        c.copyParams(Calibration(c.type, c.width, c.height), d.photoParams);
        if (d.initial) c.copyParams(*d.initial, d.fixedParams);
        return c;
    }
    if (d.initial) return *d.initial;
    Calibration c(d.type, d.width, d.height);
    if (d.focalLength > 0 && d.pixelWidth > 0 && d.pixelHeight > 0) {
        c.f = d.focalLength / d.pixelHeight;
        c.b1 = d.focalLength / d.pixelWidth - c.f;
    }
    return c;
}

int32_t Sensor::fixedParams() const { return get(&Data::fixedParams); }
void Sensor::setFixedParams(int32_t mask) { set(&Data::fixedParams, mask); }
int32_t Sensor::photoParams() const { return get(&Data::photoParams); }
void Sensor::setPhotoParams(int32_t mask) { set(&Data::photoParams, mask); }
std::optional<CalibrationCovariance> Sensor::covariance() const { return get(&Data::covariance); }
void Sensor::setCovariance(const std::optional<CalibrationCovariance>& c) { set(&Data::covariance, c); }
Sensor::Reference Sensor::reference() const { return get(&Data::reference); }
void Sensor::setReference(const Reference& r) { set(&Data::reference, r); }
Vignetting Sensor::vignetting() const { return get(&Data::vignetting); }
void Sensor::setVignetting(const Vignetting& v) { set(&Data::vignetting, v); }
std::vector<double> Sensor::blackLevel() const { return get(&Data::blackLevel); }
void Sensor::setBlackLevel(const std::vector<double>& values) { set(&Data::blackLevel, values); }
std::vector<double> Sensor::sensitivity() const { return get(&Data::sensitivity); }
void Sensor::setSensitivity(const std::vector<double>& values) { set(&Data::sensitivity, values); }
bool Sensor::normalizeSensitivity() const { return get(&Data::normalizeSensitivity); }
void Sensor::setNormalizeSensitivity(bool on) { set(&Data::normalizeSensitivity, on); }
bool Sensor::normalizeToFloat() const { return get(&Data::normalizeToFloat); }
void Sensor::setNormalizeToFloat(bool on) { set(&Data::normalizeToFloat, on); }

std::optional<vector3<double>> Sensor::location() const { return get(&Data::location); }
void Sensor::setLocation(const std::optional<vector3<double>>& location) { set(&Data::location, location); }
bool Sensor::locationFixed() const { return get(&Data::locationFixed); }
void Sensor::setLocationFixed(bool fixed) { set(&Data::locationFixed, fixed); }
matrix3x3<double> Sensor::locationCovariance() const { return get(&Data::locationCovariance); }
void Sensor::setLocationCovariance(const matrix3x3<double>& c) { set(&Data::locationCovariance, c); }
std::optional<matrix3x3<double>> Sensor::rotation() const { return get(&Data::rotation); }
void Sensor::setRotation(const std::optional<matrix3x3<double>>& rotation) { set(&Data::rotation, rotation); }
bool Sensor::rotationFixed() const { return get(&Data::rotationFixed); }
void Sensor::setRotationFixed(bool fixed) { set(&Data::rotationFixed, fixed); }
matrix3x3<double> Sensor::rotationCovariance() const { return get(&Data::rotationCovariance); }
void Sensor::setRotationCovariance(const matrix3x3<double>& c) { set(&Data::rotationCovariance, c); }
int Sensor::masterKey() const { return get(&Data::masterKey); }

std::shared_ptr<Sensor> Sensor::master() const
{
    const int key = masterKey();
    if (key == -1) return nullptr;
    const auto owner = chunk();
    return owner ? owner->sensor(key) : nullptr;
}

void Sensor::setMaster(const std::shared_ptr<Sensor>& master)
{
    if (!master || master.get() == this) {
        set(&Data::masterKey, -1);
        return;
    }
    if (master->hasMaster()) throw std::runtime_error("Can't set slave sensor as master");
    if (const auto owner = chunk())
        for (const auto& other : owner->sensors(0))
            if (other.get() != this && other->masterKey() == key())
                throw std::runtime_error("Can't set master sensor as slave");
    set(&Data::masterKey, master->key());
}

std::vector<std::shared_ptr<Sensor>> Sensor::planes() const
{
    std::vector<std::shared_ptr<Sensor>> result;
    const auto owner = chunk();
    if (!owner) return result;
    const int root = hasMaster() ? masterKey() : key();
    if (auto m = owner->sensor(root)) result.push_back(std::move(m));
    for (const auto& other : owner->sensors(0))
        if (other->masterKey() == root) result.push_back(other);
    return result;
}

AntennaOffset Sensor::antenna() const
{
    if (const auto m = master()) return m->get(&Data::antenna);
    return get(&Data::antenna);
}

void Sensor::setAntenna(const AntennaOffset& antenna)
{
    if (const auto m = master()) return m->set(&Data::antenna, antenna);
    set(&Data::antenna, antenna);
}

std::set<int> Sensor::fiducialKeys() const
{
    std::set<int> keys;
    const auto owner = chunk();
    if (!owner) return keys;
    for (const auto& marker : owner->markers(0))
        if (marker->type() == MarkerBase::Fiducial && marker->sensor().get() == this) keys.insert(marker->key());
    return keys;
}

bool Sensor::hasDepth() const
{
    return parseBoolText(meta().get("has_depth"));
}

bool Sensor::hasIntensity() const
{
    return parseBoolText(meta().get("has_intensity"));
}

void Sensor::setHasDepth(bool hasDepth)
{
    MetaData data = meta();
    if (hasDepth) data.set("has_depth", "true");
    else data.remove("has_depth");
    assignMeta(data);
}

bool Sensor::matches(int flags) const
{
    if ((flags & 0x1) && !isMaster()) return false;
    if ((flags & 0x2) && isMaster()) return false;
    if ((flags & 0x4) && !isFilm()) return false;
    return true;
}

void Sensor::copyFrom(const Sensor& other)
{
    if (&other == this) return;
    ChunkObject::copyFrom(other);
    film_.store(other.isFilm());
    Data copy;
    {
        std::lock_guard lock(other.mutex());
        copy = other.data_;
    }
    std::lock_guard lock(mutex());
    data_ = std::move(copy);
}

} // namespace omb
