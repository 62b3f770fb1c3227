#include "document/xml/chunk_settings_elements.h"

#include <array>
#include <cmath>

#include "base/text.h"
#include "document/chunk.h"
#include "document/image_settings.h"
#include "document/xml/value_elements.h"

namespace omb {

namespace {

double number(const Variant& v)
{
    double d = 0;
    parseDoubles(v.toString(), &d, 1);
    return d;
}

template <class F>
void withProperty(const PropertyMap& map, const char* key, F&& f)
{
    const auto it = map.find(key);
    if (it != map.end()) f(it->second);
}

} // namespace

std::string formatCompactTriple(const vector3<double>& v)
{
    const std::string x = formatDouble17(v.x), y = formatDouble17(v.y), z = formatDouble17(v.z);
    if (v.x == v.y && v.y == v.z) return x;
    if (v.x == v.y) return x + "//" + z;
    if (v.y == v.z) return x + "/" + y + "/";
    return x + "/" + y + "/" + z;
}

bool parseCompactTriple(const std::string& text, vector3<double>& v)
{
    if (text.find('/') == std::string::npos) {
        double d = 0;
        parseDoubles(text, &d, 1);
        v = {d, d, d};
        return true;
    }
    const std::vector<std::string> parts = splitString(text, "/", true);
    if (parts.size() != 3) return false;
    double values[3];
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty()) {
            values[i] = i == 0 ? 0 : values[i - 1];
        } else {
            values[i] = 0;
            parseDoubles(parts[i], &values[i], 1);
        }
    }
    v = {values[0], values[1], values[2]};
    return true;
}

void readAccuracySettings(const PropertyMap& map, Chunk& chunk)
{
    ChunkAccuracy a = chunk.accuracy();
    auto triple = [&](const char* key, vector3<double>& target) {
        withProperty(map, key, [&](const Variant& v) { parseCompactTriple(v.toString(), target); });
    };
    auto single = [&](const char* key, double& target) {
        withProperty(map, key, [&](const Variant& v) { target = number(v); });
    };
    auto component = [&](const char* key, vector3<double>& target, std::initializer_list<int> axes) {
        withProperty(map, key, [&](const Variant& v) {
            const double d = number(v);
            for (int axis : axes) target[static_cast<size_t>(axis)] = d;
        });
    };
    triple("camera_location_accuracy", a.cameraLocation);
    triple("camera_rotation_accuracy", a.cameraRotation);
    triple("marker_location_accuracy", a.markerLocation);
    single("marker_projection_accuracy", a.markerProjection);
    single("scalebar_accuracy", a.scalebar);
    single("tiepoints_accuracy", a.tiePoints);
    triple("accuracy_cameras", a.cameraLocation);
    triple("accuracy_cameras_ypr", a.cameraRotation);
    triple("accuracy_markers", a.markerLocation);
    single("accuracy_projections", a.markerProjection);
    single("accuracy_scalebars", a.scalebar);
    single("accuracy_tiepoints", a.tiePoints);
    component("accuracy_cameras_xy", a.cameraLocation, {0, 1});
    component("accuracy_cameras_x", a.cameraLocation, {0});
    component("accuracy_cameras_y", a.cameraLocation, {1});
    component("accuracy_cameras_z", a.cameraLocation, {2});
    component("accuracy_cameras_pr", a.cameraRotation, {1, 2});
    component("accuracy_cameras_yaw", a.cameraRotation, {0});
    component("accuracy_cameras_pitch", a.cameraRotation, {1});
    component("accuracy_cameras_roll", a.cameraRotation, {2});
    component("accuracy_markers_xy", a.markerLocation, {0, 1});
    component("accuracy_markers_x", a.markerLocation, {0});
    component("accuracy_markers_y", a.markerLocation, {1});
    component("accuracy_markers_z", a.markerLocation, {2});
    if (!(a == chunk.accuracy())) chunk.setAccuracy(a);
}

void readChunkSettingsElement(const XmlElement& element, Chunk& chunk)
{
    PropertyMap map;
    readPropertyMap(element, map);
    withProperty(map, "master_channel", [&](const Variant& v) { chunk.setPrimaryChannel(parseIntText(v.toString(), 0)); });
    withProperty(map, "primary_channel", [&](const Variant& v) { chunk.setPrimaryChannel(parseIntText(v.toString(), 0)); });
    withProperty(map, "image_brightness", [&](const Variant& v) { chunk.setImageBrightness(number(v)); });
    withProperty(map, "image_contrast", [&](const Variant& v) { chunk.setImageContrast(number(v)); });
    readAccuracySettings(map, chunk);
    if (const XmlElement* cir = element.findChild("cir_calibration")) chunk.setCirCalibration(readCirCalibration(*cir));
    if (const XmlElement* transform = element.findChild("color_transform"))
        chunk.setColorTransform(readColorTransform(*transform));
}

void writeAccuracySettings(XmlElement& settings, const Chunk& chunk)
{
    const ChunkAccuracy a = chunk.accuracy();
    writePropertyNode(settings, "accuracy_tiepoints", a.tiePoints);
    auto location = [&](const vector3<double>& v, const std::string& prefix) {
        if (v.x != v.y) {
            writePropertyNode(settings, prefix + "_x", v.x);
            writePropertyNode(settings, prefix + "_y", v.y);
            writePropertyNode(settings, prefix + "_z", v.z);
        } else if (v.y != v.z) {
            writePropertyNode(settings, prefix + "_xy", v.x);
            writePropertyNode(settings, prefix + "_z", v.z);
        } else {
            writePropertyNode(settings, prefix, v.x);
        }
    };
    location(a.cameraLocation, "accuracy_cameras");
    const vector3<double>& r = a.cameraRotation;
    if (chunk.referenceAngles() == 1) {
        if (r.y != r.z) {
            writePropertyNode(settings, "accuracy_cameras_yaw", r.x);
            writePropertyNode(settings, "accuracy_cameras_pitch", r.y);
            writePropertyNode(settings, "accuracy_cameras_roll", r.z);
        } else if (r.x != r.y) {
            writePropertyNode(settings, "accuracy_cameras_yaw", r.x);
            writePropertyNode(settings, "accuracy_cameras_pr", r.z);
        } else {
            writePropertyNode(settings, "accuracy_cameras_ypr", r.x);
        }
    } else {
        writePropertyNode(settings, "accuracy_cameras_ypr", formatCompactTriple(r));
    }
    location(a.markerLocation, "accuracy_markers");
    writePropertyNode(settings, "accuracy_scalebars", a.scalebar);
    writePropertyNode(settings, "accuracy_projections", a.markerProjection);
}

XmlElement* writeChunkSettingsElement(XmlElement& parent, const Chunk& chunk, const DocumentVersion& version)
{
    XmlElement* settings = parent.addChild("settings");
    const int primary = chunk.primaryChannel();
    if (primary >= 0)
        writePropertyNode(*settings, version < DocumentVersion{1, 4, 0} ? "master_channel" : "primary_channel",
                          static_cast<int32_t>(primary));
    if (chunk.imageBrightness() != 1.0) writePropertyNode(*settings, "image_brightness", chunk.imageBrightness());
    if (chunk.imageContrast() != 1.0) writePropertyNode(*settings, "image_contrast", chunk.imageContrast());
    writeAccuracySettings(*settings, chunk);
    if (const auto cir = chunk.cirCalibration()) writeCirCalibration(*settings, *cir);
    if (const auto transform = chunk.colorTransform()) writeColorTransform(*settings, *transform);
    return settings;
}

std::shared_ptr<CirCalibration> readCirCalibration(const XmlElement& element)
{
    auto calibration = std::make_shared<CirCalibration>();
    calibration->enabled = boolAttribute(element, "enabled", true);
    if (const XmlElement* coeffs = element.findChild("coeffs")) {
        std::array<double, 9> read = calibration->coefficients;
        if (parseDoubles(coeffs->text(), read.data(), 9)) calibration->coefficients = read;
    }
    return calibration;
}

XmlElement* writeCirCalibration(XmlElement& parent, const CirCalibration& calibration)
{
    XmlElement* element = parent.addChild("cir_calibration");
    element->setAttribute("enabled", boolText(calibration.enabled));
    element->addChild("coeffs")->setText(Variant(formatDoubles(calibration.coefficients.data(), 9)));
    return element;
}

// ---- transform ----

namespace {

// Translation, unit-column rotation and mean scale of a 4x4 similarity.
ChunkTransform fromMatrix(const matrix4x4<double>& m)
{
    ChunkTransform t;
    const double w = m.m[15];
    t.translation = {m.m[3] / w, m.m[7] / w, m.m[11] / w};
    double sum = 0;
    for (int j = 0; j < 3; ++j) {
        double n = 0;
        for (int i = 0; i < 3; ++i) n += m.m[4 * i + j] * m.m[4 * i + j];
        sum += n;
        n = std::sqrt(n);
        for (int i = 0; i < 3; ++i) t.rotation(i, j) = n != 0 ? m.m[4 * i + j] / n : 0;
    }
    const double mean = sum / 3;
    t.scale = mean > 0 ? std::sqrt(mean) : 0;
    t.translationSet = t.rotationSet = t.scaleSet = true;
    t.translationLocked = t.rotationLocked = t.scaleLocked = true;
    return t;
}

} // namespace

ChunkTransform readChunkTransform(const XmlElement* element)
{
    if (!element) return ChunkTransform();
    const XmlElement* matrix = element->findChild("matrix");
    const XmlElement* rotation = element->findChild("rotation");
    const XmlElement* translation = element->findChild("translation");
    const XmlElement* scale = element->findChild("scale");
    ChunkTransform t;
    if (matrix) {
        matrix4x4<double> m;
        if (!parseDoubles(matrix->text(), m.m, 16)) return ChunkTransform();
        t = fromMatrix(m);
    }
    const bool lockDefault = matrix || (rotation && translation && scale);
    if (!matrix && !rotation && !translation && !scale) {
        matrix4x4<double> m;
        if (element->text().empty() || !parseDoubles(element->text(), m.m, 16)) return ChunkTransform();
        return fromMatrix(m);
    }
    if (rotation) {
        matrix3x3<double> r;
        if (!parseDoubles(rotation->text(), r.m, 9)) return ChunkTransform();
        t.rotation = r;
        t.rotationSet = true;
        t.rotationLocked = boolAttribute(*rotation, "locked", lockDefault);
    }
    if (translation) {
        double v[3];
        if (!parseDoubles(translation->text(), v, 3)) return ChunkTransform();
        t.translation = {v[0], v[1], v[2]};
        t.translationSet = true;
        t.translationLocked = boolAttribute(*translation, "locked", lockDefault);
    }
    if (scale) {
        double s;
        if (!parseDoubles(scale->text(), &s, 1)) return ChunkTransform();
        t.scale = s;
        t.scaleSet = true;
        t.scaleLocked = boolAttribute(*scale, "locked", true);
    }
    return t;
}

XmlElement* writeChunkTransform(XmlElement* parent, const ChunkTransform& t)
{
    if (!parent) return nullptr;
    XmlElement* element = parent->addChild("transform");
    if (t.rotationSet) {
        XmlElement* r = element->addChild("rotation");
        r->setText(Variant(formatDoubles(t.rotation.m, 9)));
        r->setAttribute("locked", boolText(t.rotationLocked));
    }
    if (t.translationSet) {
        const double v[3] = {t.translation.x, t.translation.y, t.translation.z};
        XmlElement* e = element->addChild("translation");
        e->setText(Variant(formatDoubles(v, 3)));
        e->setAttribute("locked", boolText(t.translationLocked));
    }
    if (t.scaleSet) {
        XmlElement* e = element->addChild("scale");
        e->setText(Variant(formatDouble17(t.scale)));
        e->setAttribute("locked", boolText(t.scaleLocked));
    }
    return element;
}

} // namespace omb
