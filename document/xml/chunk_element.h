#pragma once
// The "chunk" element of a chunk document: label, enabled flag, the object
// lists, the asset lists, the frames list and the chunk's settings; and the
// elements of a frame document ("frame": frame cameras, markers and the paths
// of the frame's asset archives).

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/geom/vector.h"
#include "base/xml/xml_element.h"
#include "document/xml/document_context.h"

namespace omb {

class AssetBase;
class Camera;
class CameraBase;
class Chunk;
class Frame;
class Sensor;
struct AntennaOffset;
struct CameraReference;
struct MarkerProjection;
struct MarkerReference;
struct ScalebarReference;

bool readChunk(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
// basePath: the chunk archive's path; empty writes no frame paths.
bool writeChunk(DocumentWriteContext& context, XmlElement* element, const std::shared_ptr<Chunk>& chunk,
                const std::string& basePath);

// The settings children of the chunk element ("transform", "reference",
// "global_crs", "camera_reference", "marker_reference", "referenceAngles",
// "region", "settings", "meta").
void readChunkSettings(DocumentWriteContext& context, const XmlElement& element, Chunk& chunk);
void writeChunkSettings(DocumentWriteContext& context, XmlElement& element, const Chunk& chunk);

// One asset list of a type ("models" and kin); a missing element removes
// every record of the type.
std::vector<std::shared_ptr<AssetBase>> readAssetList(DocumentWriteContext& context, const XmlElement* element,
                                                      const std::shared_ptr<Chunk>& chunk, int type);
XmlElement* writeAssetList(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk,
                           int type);
// The list element name of an asset type ("models"), empty for other types.
const char* assetListName(int type);

// The "frames" list: keys and archive paths; frame paths that resolve
// outside the context's data folder fail with "Invalid frame.path: <path>".
std::vector<std::shared_ptr<Frame>> readFrames(DocumentWriteContext& context, const XmlElement* element,
                                               const std::shared_ptr<Chunk>& chunk);
XmlElement* writeFrames(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk,
                        const std::string& basePath);

// A frame element: asset paths (resolved against basePath, the frame archive)
// become asset objects; a path outside the context's data folder fails with
// "Invalid <element>.path: <path>". False when the frame has no chunk.
bool readFrame(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Frame>& frame,
               const std::string& basePath);
bool writeFrame(DocumentWriteContext& context, XmlElement* element, const std::shared_ptr<Frame>& frame,
                const std::string& basePath);

// The cameras of a frame document: photos, vignetting and metadata. Photo
// paths are stored relative to the frame archive at framePath (unless the
// workspace asks for absolute paths or cloud mode is on) and read back
// against it. A child naming no camera of the frame fails with "Invalid camera id".
std::vector<std::shared_ptr<Camera>> readFrameCameras(DocumentWriteContext& context, const XmlElement* element,
                                                      const std::shared_ptr<Frame>& frame, const std::string& framePath);
// The camera of a plane of a camera's rig: a negative plane is the camera
// itself. Throws "Null sensor" for a plane asked of a camera without sensor.
std::shared_ptr<Camera> planeCamera(const Frame& frame, int key, int plane);
// The "fiducials" of a frame camera: projections of its sensor's fiducial
// marks. Throws "Null sensor" when the camera has no sensor.
void readCameraFiducials(const XmlElement& element, Frame& frame, const Camera& camera);
// Nothing for a frame without cameras.
XmlElement* writeFrameCameras(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Frame>& frame,
                              const std::string& framePath);

// The axes convention of a sensor as text: the forward axis letter with
// "forward" or "backward", then the up axis letter with "up" or "down"
// (code 11: "ZbackwardYup"). Reading needs two of forward, up and right;
// false (code unchanged) otherwise.
std::string axesToString(int32_t code);
bool axesFromString(const std::string& text, int32_t& code);

// The attributes and children of one sensor (type, image size, properties,
// calibrations, parameter masks, covariance, bands, vignetting, ...).
void readSensorBody(DocumentWriteContext& context, const XmlElement& element, Sensor& sensor);
void writeSensorBody(DocumentWriteContext& context, XmlElement& element, const Sensor& sensor);
// A "sensor" element read into `sensor` of a chunk: its "plane" children
// (the first into the sensor, each further one into a slave sensor of its
// "id", or a new key when it has none, and the layer index of its place) and
// its "antenna". Plane sensors with an id are entered in `table` when given.
std::shared_ptr<Sensor> readSensorRig(DocumentWriteContext& context, const XmlElement& element,
                                      const std::shared_ptr<Sensor>& sensor, std::map<int, std::shared_ptr<Sensor>>* table);
// Links each sensor key to the master findMaster gives for its master key, in
// ascending key order: "Invalid sensor id" or "Invalid sensor.master_id: N".
void linkSensorMasters(const std::shared_ptr<Chunk>& chunk, const std::map<int, int>& masters,
                       const std::function<std::shared_ptr<Sensor>(int)>& findMaster);

// The "antenna" element of a rig: lever arm, rotation and GPS bias, each with
// estimate, covariance, reference value and accuracy and a fixed flag. The
// default when absent; nothing is written for an offset fixed at zero.
AntennaOffset readAntenna(const XmlElement* element);
XmlElement* writeAntenna(XmlElement* parent, const AntennaOffset& antenna);

// One child of a "camera" element ("transform", "rotation_covariance",
// "location_covariance", "calibration", "rolling_shutter", "orientation",
// "meta") applied to the camera; false for a child of another name.
bool readCameraChild(const XmlElement& child, CameraBase& camera);

// The "reference" of a marker: location ("x", "y", "z" or "location"),
// accuracy ("accuracy", "sxyz", "sxy", "sx", "sy", "sz") and "enabled".
MarkerReference readMarkerReference(const XmlElement& element);
XmlElement* writeMarkerReference(XmlElement& parent, const MarkerReference& reference);

// The attributes of a marker's "location": x, y, z, dx, dy, dz, size
// (0 when absent), time, pinned (false) and valid (true).
MarkerProjection readMarkerProjection(const XmlElement& location);

// The "reference" of a camera: location ("x", "y", "z" or "location"),
// rotation ("yaw", "pitch", "roll", "a", "b", "c" or "rotation"), their
// accuracies (each kept only when all three are positive) and the enabled
// flags. Written with the angle names of the chunk's reference angles
// (yaw, pitch, roll for 1; a, b, c otherwise).
CameraReference readCameraReference(const XmlElement& element);
XmlElement* writeCameraReference(XmlElement& parent, const CameraReference& reference, int referenceAngles);
// The same record of a sensor: accuracies default to 0.1 and are kept when
// named; the rotation is written as one "rotation" attribute.
CameraReference readSensorReference(const XmlElement& element);
XmlElement* writeSensorReference(XmlElement& parent, const CameraReference& reference);

// The "reference" of a scale bar: distance "d" (taken when not negative),
// "accuracy" (taken when positive) and "enabled".
ScalebarReference readScalebarReference(const XmlElement& element);
XmlElement* writeScalebarReference(XmlElement& parent, const ScalebarReference& reference);

// Repairs after reading: aligned regular cameras without a component join
// the active component (or a new one with the chunk's transform and
// region); fiducial records of sensors become fiducial marks (reference
// (x, -y, 1)); aligned keyframe cameras of documents saved before 1.6 (or
// by unknown software) get their y and z axes flipped.
// Every master camera gets a new slave camera (next free key, the master's
// label) for each plane of its sensor rig that no camera of its rig uses.
void completeCameraRigs(const std::shared_ptr<Chunk>& chunk);
// Gives every sensor of the chunk the antenna lever arm and angles as fixed
// reference values; its other antenna fields stay.
void setAntennaReferences(Chunk& chunk, const vector3<double>& location, const vector3<double>& angles);
void assignCamerasToComponent(const std::shared_ptr<Chunk>& chunk);
void addSensorFiducials(const std::shared_ptr<Sensor>& sensor, const std::vector<PendingFiducial>& fiducials);
void applyPendingFiducials(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk);
void upgradeKeyframeTransforms(const std::shared_ptr<Chunk>& chunk, const DocumentVersion& version);

// The chunk-level object lists.
void readSensors(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
XmlElement* writeSensors(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk);
void readComponents(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
XmlElement* writeComponents(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk);
void readCameras(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
XmlElement* writeCameras(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk);
void readMarkers(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
XmlElement* writeMarkers(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk);
void readScalebars(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
XmlElement* writeScalebars(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk);
void readCameraTracks(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk);
XmlElement* writeCameraTracks(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk);

} // namespace omb
