#pragma once
// SensorSignature: the kind of camera that took a photo or that a sensor
// stands for (image size, maker and model, serial numbers, focal length,
// pixel size, band layout and flags). Lists of them, one per plane of a
// camera rig, are keys of ordered maps when photos are matched to sensors.

#include <cstdint>
#include <string>
#include <vector>

#include "document/metadata.h"

namespace omb {

class Camera;
class Sensor;

struct SensorSignature {
    uint64_t width = 0;
    uint64_t height = 0;
    std::string make;
    std::string model;
    std::string lensModel; // takes no part in the order
    std::string label;
    std::string serialNumber;
    std::string lensSerialNumber;
    std::string dewarpData;
    double focalLength = 0;
    double pixelWidth = 0;
    double pixelHeight = 0;
    bool hasDepth = false;
    bool hasIntensity = false;
    std::vector<std::string> bands;
    int32_t dataType = 0;

    // The empty signature filled from photo metadata.
    static SensorSignature fromMetaData(MetaData meta);

    // Field by field in the order above, the lens model left out.
    friend bool operator<(const SensorSignature& a, const SensorSignature& b);
};

// Lists order by their length first, then signature by signature.
bool operator<(const std::vector<SensorSignature>& a, const std::vector<SensorSignature>& b);

// Sets size, maker and model texts, serial numbers, dewarp data, focal
// length, pixel size and both flags from metadata keys; label, bands and
// data type stay as they are.
void fillSensorSignature(SensorSignature& signature, MetaData meta);

// One signature per camera of the frame camera's rig, in rig order, from the
// sensor's metadata merged with the photo's; empty when a rig camera has no
// photo or no metadata at all. Fails with null_frame for a camera of no frame.
std::vector<SensorSignature> sensorSignaturesOfCamera(const Camera& camera);
// One signature per plane of the sensor's rig, from the sensors' own fields.
std::vector<SensorSignature> sensorSignaturesOfSensor(const Sensor& sensor);

} // namespace omb
