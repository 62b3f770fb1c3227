// Reference settings of the older schema of the single-file project: the
// "ground_control" element (coordinate system, reference records of cameras
// and markers by their older ids, accuracies, antenna offset), the
// coordinate-system element and the chunk's "transform"/"reference"
// elements of the coordinates form.

#include <string>


#include "base/geom/rotation.h"
#include "crs/coordinate_system.h"
#include "document/archive/project_archive_reader.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/xml/chunk_element.h"
#include "document/xml/chunk_settings_elements.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

const char* const kAccuracyNames[] = {"accuracy_tiepoints", "accuracy_cameras", "accuracy_markers",
                                      "accuracy_scalebars", "accuracy_projections"};

bool isAccuracyName(const std::string& name)
{
    for (const char* n : kAccuracyNames)
        if (name == n) return true;
    return false;
}

// Reads x, y, z (or three other names) when any of them is given; a missing
// one counts as 0.
bool readTriple(const XmlElement& e, const char* a, const char* b, const char* c, vector3<double>& v)
{
    if (!e.hasAttribute(a) && !e.hasAttribute(b) && !e.hasAttribute(c)) return false;
    v = {doubleAttribute(e, a, 0), doubleAttribute(e, b, 0), doubleAttribute(e, c, 0)};
    return true;
}

} // namespace

// The chunk's system with the global system its datum implies (older
// documents name none).
void ProjectArchiveReader::setChunkCrs(Chunk& chunk, const CoordinateSystem& crs)
{
    chunk.setCrs(crs, defaultGlobalCrs(crs));
}

bool ProjectArchiveReader::readOlderCrs(const XmlElement& element, CoordinateSystem& crs)
{
    const std::string text = element.text();
    if (!text.empty() && crs.init(text)) return true;
    std::string epsg, wkt;
    for (const XmlElement* p : element.findChildren("param")) {
        const std::string name = p->attribute("name", std::string());
        if (name == "epsg_crs_code") epsg = p->attribute("value", std::string());
        else if (name == "wkt_crs_code") wkt = p->attribute("value", std::string());
    }
    // An authority text that does not read does not fall back to the WKT.
    if (!epsg.empty()) return crs.init(epsg);
    if (!wkt.empty()) return crs.init(wkt);
    return false;
}

void ProjectArchiveReader::readOlderReference(const XmlElement& element, const std::shared_ptr<Chunk>& chunk)
{
    CoordinateSystem crs;
    bool given = false;
    const std::string coordinates = element.attribute("coordinates", std::string());
    if (coordinates == "geocentric") given = crs.setFromCode(4326);
    for (const XmlElement* child : element.children()) {
        if (child->name() == "crs") {
            CoordinateSystem read;
            given = readOlderCrs(*child, read);
            if (given) crs = read;
        } else if (child->name() == "T") {
            double m[16];
            if (parseDoubles(child->text(), m, 16)) chunk->setTransform(readChunkTransform(child));
        }
    }
    if (!given) crs = CoordinateSystem(std::string("LOCAL"));
    setChunkCrs(*chunk, crs);
}

void ProjectArchiveReader::readOlderGroundControl(const XmlElement& element, const std::shared_ptr<Chunk>& chunk)
{
    setChunkCrs(*chunk, CoordinateSystem(std::string("LOCAL")));
    auto setAccuracy = [&](const std::string& name, const Variant& value) {
        PropertyMap map;
        map[name] = value;
        readAccuracySettings(map, *chunk);
    };
    for (const XmlElement* child : element.children()) {
        const std::string& name = child->name();
        if (name == "crs" || name == "reference") {
            CoordinateSystem crs;
            if (readOlderCrs(*child, crs)) setChunkCrs(*chunk, crs);
        } else if (name == "record") {
            const int cameraId = intAttribute(*child, "camera_id", intAttribute(*child, "photo_id", -1));
            const int markerId = intAttribute(*child, "marker_id", -1);
            const bool enabled = boolAttribute(*child, "enabled", true);
            vector3<double> location{0, 0, 0}, rotation{0, 0, 0};
            const bool hasLocation = readTriple(*child, "x", "y", "z", location);
            const bool hasRotation = readTriple(*child, "yaw", "pitch", "roll", rotation);
            // Scale bars of the older schema are not read, so a record that
            // names one finds nothing, as any id outside its table.
            if (cameraId >= 0)
                if (const auto it = cameras_.find(cameraId); it != cameras_.end()) {
                    CameraReference r;
                    r.location = location;
                    r.locationSet = hasLocation;
                    r.enabled = hasLocation ? enabled : true;
                    r.rotation = rotation;
                    r.rotationSet = hasRotation;
                    r.rotationEnabled = hasRotation ? enabled : false;
                    it->second->setReference(r);
                }
            if (markerId >= 0)
                if (const auto it = markers_.find(markerId); it != markers_.end()) {
                    MarkerReference r;
                    r.location = location;
                    r.locationSet = hasLocation;
                    r.enabled = enabled;
                    it->second->setReference(r);
                }
        } else if (name == "param") {
            const std::string key = child->attribute("name", std::string());
            const std::string value = child->attribute("value", std::string());
            if (isAccuracyName(key)) {
                setAccuracy(key, Variant(value));
            } else if (key == "projectionWKT") {
                CoordinateSystem crs;
                if (crs.init(value)) setChunkCrs(*chunk, crs);
            }
        } else if (name == "camera") {
            vector3<double> offset{0, 0, 0}, angles{0, 0, 0};
            readTriple(*child, "x", "y", "z", offset);
            readTriple(*child, "yaw", "pitch", "roll", angles);
            // The older offset is the camera seen from the antenna, with
            // the y and z axes flipped.
            matrix3x3<double> a = yawPitchRollToRotation(angles).transposed();
            for (int j = 0; j < 3; ++j) {
                a(1, j) = -a(1, j);
                a(2, j) = -a(2, j);
            }
            const vector3<double> location = -(a * offset);
            setAntennaReferences(*chunk, location, rotationToYawPitchRoll(a));
        } else if (name == "settings") {
            PropertyMap params;
            readPropertyMap(*child, params);
            for (const auto& [key, value] : params)
                if (isAccuracyName(key)) setAccuracy(key, value);
        }
    }
}

} // namespace omb
