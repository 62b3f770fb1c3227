// The "sensors" element of a chunk document: each sensor's type, image size,
// physical parameters, calibrations with their fixed and per-photo
// parameters, covariance, band layout, vignetting, black level and
// sensitivity; rigs of a master and its slaves with their offsets, and the
// rig's antenna offset.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/geom/vector.h"
#include "base/values/data_type.h"
#include "document/chunk.h"
#include "document/sensor.h"
#include "document/xml/calibration_elements.h"
#include "document/xml/chunk_element.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

const char* const kFilmTransforms[] = {"conformal", "affine", "projective"};

bool filmTransformFromString(const std::string& text, int32_t& transform)
{
    for (int32_t i = 0; i < 3; ++i)
        if (text == kFilmTransforms[i]) {
            transform = i;
            return true;
        }
    return false;
}

double number(const Variant& v)
{
    return Variant(v.toString()).toDouble();
}

// The signed axis indices (1 x, 2 y, 3 z) of the three columns of the axes
// matrix of a code.
std::array<int, 3> axesColumns(int32_t n)
{
    if (n < 0) return {1, 2, 3};
    int z = n % 3 + 1;
    if ((n / 3) % 2) z = -z;
    int y = (n / 6) % 2 + 1;
    if (y >= std::abs(z)) ++y;
    if ((n / 12) % 2 == 0) y = -y;
    int x = 6 - std::abs(z) - std::abs(y);
    if ((n / 24) % 2) x = -x;
    return {x, y, z};
}

const char kAxisLetters[] = {'X', 'Y', 'Z'};

bool allZero(const vector3<double>& v)
{
    return v.x == 0 && v.y == 0 && v.z == 0;
}

// Documents before 2.3.0 hold the y and z of a sensor's reference location
// and rotation with the opposite sign.
Sensor::Reference olderForm(Sensor::Reference r)
{
    if (r.locationSet && !allZero(r.location)) r.location = {r.location.x, -r.location.y, -r.location.z};
    if (r.rotationSet && !allZero(r.rotation)) r.rotation = {r.rotation.x, -r.rotation.y, -r.rotation.z};
    return r;
}

} // namespace

std::string axesToString(int32_t code)
{
    const auto c = axesColumns(code);
    std::string text(1, kAxisLetters[std::abs(c[2]) - 1]);
    text += c[2] > 0 ? "forward" : "backward";
    text += kAxisLetters[std::abs(c[1]) - 1];
    text += c[1] < 0 ? "up" : "down";
    return text;
}

bool axesFromString(const std::string& text, int32_t& code)
{
    // Columns as signed unit vectors: 0 right (x), 1 down (y), 2 forward (z).
    std::array<vector3<int>, 3> columns{};
    std::array<bool, 3> given{false, false, false};
    size_t i = 0;
    while (i < text.size()) {
        const char letter = text[i];
        if (letter != 'X' && letter != 'Y' && letter != 'Z') return false;
        size_t j = i + 1;
        while (j < text.size() && text[j] >= 'a' && text[j] <= 'z') ++j;
        const std::string word = text.substr(i + 1, j - i - 1);
        i = j;
        vector3<int> axis{letter == 'X', letter == 'Y', letter == 'Z'};
        auto take = [&](int column, int sign) {
            columns[column] = {axis.x * sign, axis.y * sign, axis.z * sign};
            given[column] = true;
        };
        if (word == "right") take(0, 1);
        else if (word == "left") take(0, -1);
        else if (word == "down") take(1, 1);
        else if (word == "up") take(1, -1);
        else if (word == "forward") take(2, 1);
        else if (word == "backward") take(2, -1);
    }
    if (given[0] + given[1] + given[2] < 2) return false;
    auto cross = [](const vector3<int>& a, const vector3<int>& b) {
        return vector3<int>{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    };
    // A proper rotation: right x down = forward, that is right x up = -forward.
    if (!given[2]) columns[2] = cross(columns[0], columns[1]);
    else if (!given[1]) columns[1] = cross(columns[2], columns[0]);
    else if (!given[0]) columns[0] = cross(columns[1], columns[2]);
    std::array<int, 3> wanted{};
    for (int c = 0; c < 3; ++c) {
        const vector3<int>& v = columns[c];
        wanted[c] = v.x ? v.x * 1 : v.y ? v.y * 2 : v.z * 3;
    }
    for (int32_t n = 0; n < 48; ++n)
        if (axesColumns(n) == wanted) {
            code = n;
            return true;
        }
    return false;
}

void readSensorBody(DocumentWriteContext& context, const XmlElement& e, Sensor& sensor)
{
    sensor.setLabel(e.attribute("label", sensor.label()));
    const bool slave = sensor.hasMaster() || e.hasAttribute("master_id");
    if (slave) {
        sensor.setRotation(std::nullopt);
        sensor.setRotationFixed(false);
    }
    int32_t type = sensor.type();
    if (sensorTypeFromString(e.attribute("type", std::string()), type)) sensor.setType(type);
    if (const XmlElement* r = e.findChild("resolution"))
        sensor.setResolution(static_cast<uint64_t>(std::max(0, intAttribute(*r, "width", 0))),
                             static_cast<uint64_t>(std::max(0, intAttribute(*r, "height", 0))));
    if (const XmlElement* axes = e.findChild("axes")) {
        int32_t code = sensor.axes();
        if (axesFromString(axes->text(), code)) sensor.setAxes(code);
    }
    if (const XmlElement* bands = e.findChild("bands")) {
        std::vector<std::string> labels;
        readBandLabels(labels, *bands);
        sensor.setBands(labels);
    }
    if (const XmlElement* dt = e.findChild("data_type")) {
        DataType code = DataTypeUndefined;
        dataTypeFromName(dt->text(), code);
        sensor.setDataType(code);
    }
    if (const XmlElement* fiducials = e.findChild("fiducials")) {
        std::vector<PendingFiducial> list;
        for (const XmlElement* f : fiducials->findChildren("fiducial"))
            list.push_back({f->attribute("label", std::string()), doubleAttribute(*f, "x", 0), doubleAttribute(*f, "y", 0)});
        if (!list.empty()) context.pendingFiducials[sensor.key()] = std::move(list);
    }
    if (const XmlElement* meta = e.findChild("meta")) sensor.assignMeta(readMetaData(meta));

    sensor.setPhotoParams(sensor.type() == SensorTypeRpc ? kRpcPhotoParamMask : 0);
    double pixelWidth = 0, pixelHeight = 0;
    int32_t filmTransform = Sensor::Conformal;
    for (const XmlElement* child : e.children()) {
        const std::string& name = child->name();
        if (name == "property") {
            const std::string key = child->attribute("name", std::string());
            const Variant value(child->attribute("value", std::string()));
            const std::string text = value.toString();
            if (key == "pixel_width") pixelWidth = number(value);
            else if (key == "pixel_height") pixelHeight = number(value);
            else if (key == "focal_length") sensor.setFocalLength(number(value));
            else if (key == "fixed") sensor.setFixedParams(parseBoolText(text) ? kFullParamMask : 0);
            else if (key == "film") sensor.setFilm(parseBoolText(text));
            else if (key == "film_transform") {
                if (!filmTransformFromString(text, filmTransform)) filmTransform = Sensor::Conformal;
            } else if (key == "rolling_shutter") sensor.setRollingShutterEnabled(parseBoolText(text));
            else if (key == "rolling_shutter_flags") sensor.setRollingShutterFlags(parseIntText(text, 0));
            else if (key == "normalize_sensitivity") sensor.setNormalizeSensitivity(parseBoolText(text));
            else if (key == "normalize_to_float") sensor.setNormalizeToFloat(parseBoolText(text));
            else if (key == "layer_index") sensor.setLayerIndex(parseIntText(text, 0));
            else if (key == "has_depth") sensor.setHasDepth(parseBoolText(text));
        } else if (name == "calibration") {
            const std::string cls = child->attribute("class", std::string("initial"));
            if (cls == "initial") sensor.setInitialCalibration(readCalibration(child));
            else if (cls == "adjusted") sensor.setAdjustedCalibration(readCalibration(child));
        } else if (name == "fixed_calibration_params") {
            int32_t mask = sensor.fixedParams();
            if (parseCalibrationParamMask(child->text(), mask)) sensor.setFixedParams(mask);
        } else if (name == "photo_calibration_params") {
            int32_t mask = sensor.photoParams();
            if (parseCalibrationParamMask(child->text(), mask)) sensor.setPhotoParams(mask);
        } else if (name == "rotation") {
            const bool fixed = boolAttribute(*child, "fixed", !slave);
            matrix3x3<double> m;
            if (parseDoubles(child->text(), m.m, 9)) sensor.setRotation(m);
            else sensor.setRotation(fixed ? std::optional(matrix3x3<double>::identity()) : std::nullopt);
            sensor.setRotationCovariance({});
            sensor.setRotationFixed(fixed);
        } else if (name == "rotation_covariance") {
            matrix3x3<double> m;
            if (sensor.rotation() && parseDoubles(child->text(), m.m, 9)) sensor.setRotationCovariance(m);
        } else if (name == "location") {
            const bool fixed = boolAttribute(*child, "fixed", !slave);
            double v[3] = {0, 0, 0};
            if (parseDoubles(child->text(), v, 3)) sensor.setLocation(vector3<double>{v[0], v[1], v[2]});
            else sensor.setLocation(fixed ? std::optional(vector3<double>{0, 0, 0}) : std::nullopt);
            sensor.setLocationCovariance({});
            sensor.setLocationFixed(fixed);
        } else if (name == "location_covariance") {
            matrix3x3<double> m;
            if (sensor.location() && parseDoubles(child->text(), m.m, 9)) sensor.setLocationCovariance(m);
        } else if (name == "reference") {
            Sensor::Reference r = readSensorReference(*child);
            if (context.documentVersion < DocumentVersion{2, 3, 0}) r = olderForm(r);
            sensor.setReference(r);
        } else if (name == "covariance") {
            sensor.setCovariance(readCalibrationCovariance(child));
        } else if (name == "vignetting") {
            const Vignetting v = readVignetting(child);
            if (v.hasRecord()) sensor.setVignetting(v);
        } else if (name == "black_level") {
            sensor.setBlackLevel(parseDoubleList(child->text()));
        } else if (name == "sensitivity") {
            sensor.setSensitivity(parseDoubleList(child->text()));
        }
    }
    if (sensor.isFilm()) sensor.setFilmTransform(filmTransform);
    sensor.setPixelSize(pixelWidth, pixelHeight);
}

namespace {

void writeDoubleList(XmlElement& parent, const char* name, const std::vector<double>& values)
{
    if (!values.empty()) parent.addChild(name, Variant(formatDoubles(values.data(), values.size())));
}

bool hasNonZero(const matrix3x3<double>& m)
{
    for (double v : m.m)
        if (v != 0) return true; // a NaN counts as not zero
    return false;
}

// The offset to the master: left out when present, fixed and at its
// default; an absent value writes an empty element.
void writeOffset(XmlElement& e, const char* name, const double* values, size_t count, bool present, bool fixed,
                 bool atDefault, const matrix3x3<double>& covariance)
{
    if (present && fixed && atDefault) return;
    XmlElement* child = e.addChild(name, Variant(present ? formatDoubles(values, count) : std::string()));
    if (fixed) child->setAttribute("fixed", "true");
    if (present && hasNonZero(covariance))
        e.addChild(std::string(name) + "_covariance", Variant(formatDoubles(covariance.m, 9)));
}

} // namespace

void writeSensorBody(DocumentWriteContext& context, XmlElement& e, const Sensor& sensor)
{
    const int32_t type = sensor.type();
    if (const std::string text = sensorTypeToString(type); !text.empty()) e.setAttribute("type", text);
    if (sensor.width() != 0 && sensor.height() != 0) {
        XmlElement* r = e.addChild("resolution");
        r->setAttribute("width", std::to_string(sensor.width()));
        r->setAttribute("height", std::to_string(sensor.height()));
    }
    if (context.documentVersion >= DocumentVersion{2, 3, 0} && sensor.axes() != 11)
        e.addChild("axes", Variant(axesToString(sensor.axes())));
    const bool frameFamily = isFrameFamily(type);
    if (frameFamily) {
        if (sensor.pixelWidth() != 0) writePropertyNode(e, "pixel_width", sensor.pixelWidth());
        if (sensor.pixelHeight() != 0) writePropertyNode(e, "pixel_height", sensor.pixelHeight());
        if (sensor.focalLength() != 0) writePropertyNode(e, "focal_length", sensor.focalLength());
        if (sensor.fixedParams() == kFullParamMask) writePropertyNode(e, "fixed", true);
    }
    if (sensor.isFilm()) {
        writePropertyNode(e, "film", true);
        const int32_t t = sensor.filmTransform();
        if (t >= 0 && t < 3) writePropertyNode(e, "film_transform", kFilmTransforms[t]);
    }
    if (sensor.rollingShutter()) {
        writePropertyNode(e, "rolling_shutter", true);
        writePropertyNode(e, "rolling_shutter_flags", sensor.rollingShutterFlags());
    }
    if (sensor.normalizeSensitivity()) writePropertyNode(e, "normalize_sensitivity", true);
    if (sensor.normalizeToFloat()) writePropertyNode(e, "normalize_to_float", true);
    writePropertyNode(e, "layer_index", sensor.layerIndex());
    if (const auto bands = sensor.bands(); !bands.empty()) writeBandLabels(bands, *e.addChild("bands"));
    if (sensor.dataType() != 0)
        e.addChild("data_type", Variant(dataTypeToString(static_cast<DataType>(sensor.dataType()))));
    const DocumentVersion& version = context.documentVersion;
    if (const auto initial = sensor.initialCalibration())
        writeCalibration(&e, *initial, version)->setAttribute("class", "initial");
    if (sensor.adjustedCalibration()) {
        Calibration adjusted = sensor.calibration();
        adjusted.copyParams(Calibration(), sensor.photoParams()); // every term of the default is 0
        writeCalibration(&e, adjusted, version)->setAttribute("class", "adjusted");
    }
    const int32_t fixed = sensor.fixedParams();
    if (fixed != 0 && fixed != kFullParamMask)
        e.addChild("fixed_calibration_params", Variant(formatCalibrationParamMask(fixed)));
    const int32_t photo = sensor.photoParams();
    if (photo != (type == SensorTypeRpc ? kRpcPhotoParamMask : 0))
        e.addChild("photo_calibration_params", Variant(formatCalibrationParamMask(photo)));
    {
        const auto rotation = sensor.rotation();
        const matrix3x3<double> m = rotation.value_or(matrix3x3<double>());
        // A slave reads without a "rotation" child as having none, so its
        // fixed identity rotation is written out to come back as it was.
        writeOffset(e, "rotation", m.m, 9, rotation.has_value(), sensor.rotationFixed(),
                    m == matrix3x3<double>::identity() && !sensor.hasMaster(), sensor.rotationCovariance());
        const auto location = sensor.location();
        const vector3<double> l = location.value_or(vector3<double>{0, 0, 0});
        const double v[3] = {l.x, l.y, l.z};
        writeOffset(e, "location", v, 3, location.has_value(), sensor.locationFixed(), l.x == 0 && l.y == 0 && l.z == 0,
                    sensor.locationCovariance());
    }
    if (const Sensor::Reference r = sensor.reference(); r.locationSet || r.rotationSet)
        writeSensorReference(e, version < DocumentVersion{2, 3, 0} ? olderForm(r) : r);
    if (const auto covariance = sensor.covariance()) writeCalibrationCovariance(&e, *covariance);
    writeVignetting(&e, sensor.vignetting());
    writeDoubleList(e, "black_level", sensor.blackLevel());
    writeDoubleList(e, "sensitivity", sensor.sensitivity());
    writeMetaData(&e, sensor.meta());
}

std::shared_ptr<Sensor> readSensorRig(DocumentWriteContext& context, const XmlElement& e,
                                      const std::shared_ptr<Sensor>& sensor, std::map<int, std::shared_ptr<Sensor>>* table)
{
    const auto chunk = sensor->chunk();
    if (!chunk) return nullptr;
    std::vector<const XmlElement*> planes = e.findChildren("plane");
    if (planes.empty()) planes.push_back(&e);
    for (size_t i = 0; i < planes.size(); ++i) {
        std::shared_ptr<Sensor> plane = sensor;
        if (i > 0) {
            const int id = intAttribute(*planes[i], "id", -1);
            plane = id == -1 ? chunk->addSensor() : chunk->sensor(id);
            if (!plane) plane = chunk->addSensor(id, nullptr);
            if (!plane) throw std::runtime_error("Can't load sensor plane");
            if (table && id != -1) (*table)[id] = plane;
            plane->setLayerIndex(static_cast<int32_t>(i));
            plane->setMaster(sensor);
            plane->setRotation(std::nullopt);
            plane->setRotationFixed(false);
            plane->setLabel(sensor->label());
        }
        readSensorBody(context, *planes[i], *plane);
        context.sensorKeys.insert(plane->key());
    }
    if (const XmlElement* antenna = e.findChild("antenna")) sensor->setAntenna(readAntenna(antenna));
    return sensor;
}

void linkSensorMasters(const std::shared_ptr<Chunk>& chunk, const std::map<int, int>& masters,
                       const std::function<std::shared_ptr<Sensor>(int)>& findMaster)
{
    for (const auto& [key, masterKey] : masters) {
        const auto sensor = chunk->sensor(key);
        if (!sensor) throw std::runtime_error("Invalid sensor id");
        const auto master = findMaster(masterKey);
        if (!master) throw std::runtime_error("Invalid sensor.master_id: " + std::to_string(masterKey));
        sensor->setMaster(master);
    }
}

void readSensors(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Sensors)) return;
    if (!element) {
        const std::set<int> keys = chunk->sensorKeys(0);
        if (!keys.empty()) chunk->removeSensors(keys);
        return;
    }
    context.sensorKeys.clear();
    // The document names every rig link again: links left from before would
    // survive its reading or block a rig whose master and slave swapped roles.
    for (const auto& sensor : chunk->sensors(0x2)) sensor->setMaster(nullptr);
    const std::vector<const XmlElement*> sensors = element->findChildren("sensor");
    int nextId = intAttribute(*element, "next_id", -1);
    if (nextId == -1) {
        nextId = sensors.empty() ? 0 : -1;
        for (const XmlElement* e : sensors) nextId = std::max(nextId, intAttribute(*e, "id", -1) + 1);
    }
    chunk->setNextSensorKey(nextId);
    std::map<int, int> masters;
    for (const XmlElement* e : sensors) {
        const int id = intAttribute(*e, "id", -1);
        if (id == -1) throw std::runtime_error("Missing sensor id");
        auto sensor = chunk->sensor(id);
        if (!sensor) sensor = chunk->addSensor(id, nullptr);
        if (!sensor) throw std::runtime_error("Can't load sensor");
        sensor->setLabel(e->attribute("label", std::string()));
        if (!readSensorRig(context, *e, sensor, nullptr)) throw std::runtime_error("Can't load sensor");
        if (const int master = intAttribute(*e, "master_id", -1); master != -1) masters[id] = master;
    }
    linkSensorMasters(chunk, masters, [&chunk](int key) { return chunk->sensor(key); });
    std::set<int> missing;
    for (int key : chunk->sensorKeys(0))
        if (!context.sensorKeys.count(key)) missing.insert(key);
    if (!missing.empty()) chunk->removeSensors(missing);
}

XmlElement* writeSensors(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Sensors)) return nullptr;
    XmlElement* element = parent.addChild("sensors");
    element->setAttribute("next_id", std::to_string(chunk->nextSensorKey()));
    const bool planesForm = context.documentVersion < DocumentVersion{1, 4, 0};
    for (const auto& sensor : chunk->sensors(0)) {
        if (planesForm && !sensor->isMaster()) continue;
        XmlElement* e = element->addChild("sensor");
        e->setAttribute("id", std::to_string(sensor->key()));
        e->setAttribute("label", sensor->label());
        const auto planes = planesForm ? sensor->planes() : std::vector<std::shared_ptr<Sensor>>{sensor};
        if (planes.size() < 2) {
            writeSensorBody(context, *e, *sensor);
            if (!planesForm && sensor->hasMaster()) e->setAttribute("master_id", std::to_string(sensor->masterKey()));
        } else {
            for (const auto& plane : planes) {
                XmlElement* p = e->addChild("plane");
                p->setAttribute("id", std::to_string(plane->key()));
                p->setAttribute("label", plane->label());
                writeSensorBody(context, *p, *plane);
            }
        }
        if (sensor->isMaster()) writeAntenna(e, sensor->antenna());
    }
    return element;
}

} // namespace omb
