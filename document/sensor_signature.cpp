#include "document/sensor_signature.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "document/camera_base.h"
#include "document/frame_objects.h"
#include "document/sensor.h"

namespace omb {

namespace {

auto orderedFields(const SensorSignature& s)
{
    return std::tie(s.width, s.height, s.make, s.model, s.label, s.serialNumber, s.lensSerialNumber, s.dewarpData,
                    s.focalLength, s.pixelWidth, s.pixelHeight, s.hasDepth, s.hasIntensity, s.bands, s.dataType);
}

uint64_t sizeOf(MetaData& meta, const char* key)
{
    const std::string text = meta.get(key);
    return text.empty() ? 0 : static_cast<uint64_t>(std::max<long long>(0, std::atoll(text.c_str())));
}

} // namespace

bool operator<(const SensorSignature& a, const SensorSignature& b)
{
    return orderedFields(a) < orderedFields(b);
}

bool operator<(const std::vector<SensorSignature>& a, const std::vector<SensorSignature>& b)
{
    if (a.size() != b.size()) return a.size() < b.size();
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](const SensorSignature& x, const SensorSignature& y) { return x < y; });
}

void fillSensorSignature(SensorSignature& s, MetaData meta)
{
    s.width = sizeOf(meta, "File/ImageWidth");
    s.height = sizeOf(meta, "File/ImageHeight");
    s.focalLength = meta.focalLength();
    const auto pixel = meta.pixelSize();
    s.pixelWidth = pixel.first;
    s.pixelHeight = pixel.second;
    s.make = meta.get("Exif/Make");
    s.model = meta.get("Exif/Model");
    s.lensModel = meta.get("Exif/LensModel");
    s.serialNumber = meta.get("Exif/BodySerialNumber");
    if (s.serialNumber.empty()) s.serialNumber = meta.get("Sony/InternalSerialNumber");
    s.lensSerialNumber = meta.get("Exif/LensSerialNumber");
    s.dewarpData = meta.get("DJI/DewarpData");
    const std::string cameraType = meta.get("Camera/CameraType");
    s.hasDepth = s.hasIntensity = cameraType == "tls" || cameraType == "depth_sensor";
    // The two lenses of these stereo cameras write one model text.
    if (s.model == "FinePix REAL 3D W1" || s.model == "FinePix REAL 3D W3") {
        const std::string individual = meta.get("MPF/IndividualNum");
        if (individual == "1") s.model += " L";
        else if (individual == "2") s.model += " R";
    }
}

SensorSignature SensorSignature::fromMetaData(MetaData meta)
{
    SensorSignature s;
    fillSensorSignature(s, std::move(meta));
    return s;
}

std::vector<SensorSignature> sensorSignaturesOfCamera(const Camera& camera)
{
    const auto rig = camera.rigCameras();
    std::vector<SensorSignature> signatures(rig.size());
    for (size_t i = 0; i < rig.size(); ++i) {
        const auto photo = rig[i]->photo();
        if (!photo) return {};
        const auto base = rig[i]->cameraBase();
        const auto sensor = base ? base->sensor() : nullptr;
        MetaData meta = sensor ? sensor->meta() : MetaData();
        MetaData photoMeta = photo->meta();
        meta.merge(photoMeta);
        if (meta.size() == 0) return {};
        fillSensorSignature(signatures[i], meta);
        signatures[i].hasDepth = sensor && sensor->hasDepth();
        signatures[i].hasIntensity = sensor && sensor->hasIntensity();
        if (sensor) {
            signatures[i].bands = sensor->bands();
            signatures[i].dataType = sensor->dataType();
        }
    }
    return signatures;
}

std::vector<SensorSignature> sensorSignaturesOfSensor(const Sensor& sensor)
{
    auto signatureOf = [](const Sensor& plane) {
        SensorSignature s;
        s.width = plane.width();
        s.height = plane.height();
        s.label = plane.label();
        s.focalLength = plane.focalLength();
        s.pixelWidth = plane.pixelWidth();
        s.pixelHeight = plane.pixelHeight();
        s.hasDepth = plane.hasDepth();
        s.hasIntensity = plane.hasIntensity();
        s.bands = plane.bands();
        s.dataType = plane.dataType();
        return s;
    };
    const auto planes = sensor.planes();
    if (planes.empty()) return {signatureOf(sensor)}; // a sensor of no chunk
    std::vector<SensorSignature> signatures;
    for (const auto& plane : planes) signatures.push_back(signatureOf(*plane));
    return signatures;
}

} // namespace omb
