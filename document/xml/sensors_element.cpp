// The "sensors" element of a chunk document: each sensor's type, image size,
// physical parameters, calibrations with their fixed and per-photo
// parameters, covariance, band layout, vignetting, black level and
// sensitivity.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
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
            else if (key == "has_depth") {
                MetaData meta = sensor.meta();
                if (parseBoolText(text)) meta.set("has_depth", "true");
                else meta.remove("has_depth");
                sensor.assignMeta(meta);
            }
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
    if (const Sensor::Reference r = sensor.reference(); r.locationSet || r.rotationSet)
        writeSensorReference(e, version < DocumentVersion{2, 3, 0} ? olderForm(r) : r);
    if (const auto covariance = sensor.covariance()) writeCalibrationCovariance(&e, *covariance);
    writeVignetting(&e, sensor.vignetting());
    writeDoubleList(e, "black_level", sensor.blackLevel());
    writeDoubleList(e, "sensitivity", sensor.sensitivity());
    writeMetaData(&e, sensor.meta());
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
    const std::vector<const XmlElement*> sensors = element->findChildren("sensor");
    int nextId = intAttribute(*element, "next_id", -1);
    if (nextId == -1) {
        nextId = sensors.empty() ? 0 : -1;
        for (const XmlElement* e : sensors) nextId = std::max(nextId, intAttribute(*e, "id", -1) + 1);
    }
    chunk->setNextSensorKey(nextId);
    for (const XmlElement* e : sensors) {
        const int id = intAttribute(*e, "id", -1);
        if (id == -1) throw std::runtime_error("Missing sensor id");
        auto sensor = chunk->sensor(id);
        if (!sensor) sensor = chunk->addSensor(id, nullptr);
        if (!sensor) throw std::runtime_error("Can't load sensor");
        sensor->setLabel(e->attribute("label", std::string()));
        readSensorBody(context, *e, *sensor);
        context.sensorKeys.insert(id);
    }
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
    for (const auto& sensor : chunk->sensors(0)) {
        XmlElement* e = element->addChild("sensor");
        e->setAttribute("id", std::to_string(sensor->key()));
        e->setAttribute("label", sensor->label());
        writeSensorBody(context, *e, *sensor);
    }
    return element;
}

} // namespace omb
