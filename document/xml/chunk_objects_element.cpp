// The chunk-level object lists of a chunk document: sensors, components,
// cameras with their groups, markers with their groups, scale bars with
// their groups, and camera tracks. Each list synchronises the chunk: listed
// objects are found or created by key, unlisted ones removed.

#include <map>
#include <sstream>
#include <stdexcept>

#include "base/text.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/xml/chunk_element.h"
#include "document/xml/calibration_elements.h"
#include "document/xml/chunk_settings_elements.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

int requiredId(const XmlElement& e, const char* message)
{
    const int id = intAttribute(e, "id", -1);
    if (id == -1) throw std::runtime_error(message);
    return id;
}

std::set<int> missingKeys(const std::set<int>& present, const std::set<int>& read)
{
    std::set<int> missing;
    for (int k : present)
        if (!read.count(k)) missing.insert(k);
    return missing;
}

// The element written for an object's group, or the list element for an
// object without a group; an object whose group is none of the chunk's
// groups fails with the message.
using GroupElements = std::map<const Object*, XmlElement*>;

XmlElement* groupContainer(XmlElement& list, const GroupElements& written, const std::shared_ptr<Object>& group,
                           const char* message)
{
    if (!group) return &list;
    const auto it = written.find(group.get());
    if (it == written.end()) throw std::runtime_error(message);
    return it->second;
}

std::string keyList(const std::set<int>& keys)
{
    std::string out;
    for (int k : keys) {
        if (!out.empty()) out += ' ';
        out += std::to_string(static_cast<uint32_t>(k));
    }
    return out;
}

void readPartition(const XmlElement& element, ComponentPartition& partition)
{
    for (const XmlElement* child : element.children()) {
        int type = 0;
        if (child->name() == "camera_ids") type = 6;
        else if (child->name() == "dense_cloud_ids") type = 22;
        else continue;
        for (const std::string& piece : splitString(child->text(), " ", false))
            partition.items.insert({type, static_cast<uint32_t>(Variant(piece).toUInt())});
    }
    const auto nested = element.findChildren("partition");
    partition.children.resize(nested.size());
    for (size_t i = 0; i < nested.size(); ++i) readPartition(*nested[i], partition.children[i]);
}

void writePartition(XmlElement& parent, const ComponentPartition& partition)
{
    XmlElement* element = parent.addChild("partition");
    std::set<int> cameras, clouds;
    for (const auto& [type, key] : partition.items) {
        if (type == 6) cameras.insert(static_cast<int>(key));
        if (type == 22) clouds.insert(static_cast<int>(key));
    }
    if (!cameras.empty()) element->addChild("camera_ids")->setText(Variant(keyList(cameras)));
    if (!clouds.empty()) element->addChild("dense_cloud_ids")->setText(Variant(keyList(clouds)));
    for (const auto& child : partition.children) writePartition(*element, child);
}


bool allZero(const matrix3x3<double>& m)
{
    for (double v : m.m)
        if (v != 0) return false; // a NaN counts as not zero
    return true;
}

} // namespace

namespace {

bool allPositive(const vector3<double>& v)
{
    return v.x > 0 && v.y > 0 && v.z > 0;
}

// Three accuracies in their shortest named form: one name for all three
// when equal, else a name for the pair that is equal (the first two, or the
// last two when lastPair), else one name each.
struct AccuracyNames {
    const char* each[3];
    const char* pair;
    bool lastPair;
    const char* all;
};

const AccuracyNames kLocationAccuracyNames{{"sx", "sy", "sz"}, "sxy", false, "sxyz"};

void writeAccuracies(XmlElement& e, const vector3<double>& a, const AccuracyNames& n)
{
    const double v[3] = {a.x, a.y, a.z};
    if (a.x == a.y && a.y == a.z) {
        e.setAttribute(n.all, formatDouble17(a.x));
    } else if (!n.lastPair && a.x == a.y) {
        e.setAttribute(n.pair, formatDouble17(a.x));
        e.setAttribute(n.each[2], formatDouble17(a.z));
    } else if (n.lastPair && a.y == a.z) {
        e.setAttribute(n.each[0], formatDouble17(a.x));
        e.setAttribute(n.pair, formatDouble17(a.y));
    } else {
        for (int i = 0; i < 3; ++i) e.setAttribute(n.each[i], formatDouble17(v[i]));
    }
}

} // namespace

MarkerReference readMarkerReference(const XmlElement& e)
{
    MarkerReference r;
    double xyz[3] = {0, 0, 0};
    const char* axes[3] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
        if (e.hasAttribute(axes[i])) {
            xyz[i] = doubleAttribute(e, axes[i], 0);
            r.locationSet = true;
        }
    if (e.hasAttribute("location")) r.locationSet = parseDoubles(e.attribute("location", std::string()), xyz, 3);
    r.location = {xyz[0], xyz[1], xyz[2]};
    vector3<double> a{0, 0, 0};
    bool given = false;
    for (const XmlAttribute& attribute : e.attributes()) {
        const std::string& n = attribute.name;
        const std::string& v = attribute.value;
        if (n == "accuracy" || n == "sxyz") given = parseCompactTriple(v, a) || given;
        else if (n == "sxy") a.x = a.y = Variant(v).toDouble(), given = true;
        else if (n == "sx") a.x = Variant(v).toDouble(), given = true;
        else if (n == "sy") a.y = Variant(v).toDouble(), given = true;
        else if (n == "sz") a.z = Variant(v).toDouble(), given = true;
    }
    r.accuracy = a;
    r.accuracySet = given && ((a.x > 0 && a.y > 0 && a.z > 0) || (a.x == 0 && a.y == 0 && a.z == 0));
    r.enabled = boolAttribute(e, "enabled", true);
    return r;
}

XmlElement* writeMarkerReference(XmlElement& parent, const MarkerReference& r)
{
    XmlElement* e = parent.addChild("reference");
    e->setAttribute("x", formatDouble17(r.location.x));
    e->setAttribute("y", formatDouble17(r.location.y));
    e->setAttribute("z", formatDouble17(r.location.z));
    if (r.accuracySet) writeAccuracies(*e, r.accuracy, kLocationAccuracyNames);
    e->setAttribute("enabled", boolText(r.enabled));
    return e;
}

ScalebarReference readScalebarReference(const XmlElement& e)
{
    ScalebarReference r;
    if (e.hasAttribute("d")) {
        const double d = doubleAttribute(e, "d", 0);
        if (d >= 0) {
            r.distance = d;
            r.distanceSet = true;
        }
    }
    if (e.hasAttribute("accuracy")) {
        const double a = doubleAttribute(e, "accuracy", 0);
        if (a > 0) {
            r.accuracy = a;
            r.accuracySet = true;
        }
    }
    r.enabled = boolAttribute(e, "enabled", true);
    return r;
}

XmlElement* writeScalebarReference(XmlElement& parent, const ScalebarReference& r)
{
    XmlElement* e = parent.addChild("reference");
    e->setAttribute("d", formatDouble17(r.distance));
    if (r.accuracySet) e->setAttribute("accuracy", formatDouble17(r.accuracy));
    e->setAttribute("enabled", boolText(r.enabled));
    return e;
}

namespace {

// The reference as a document holds it: the y of a fiducial mark's
// location has the opposite sign there.
MarkerReference documentFormOf(MarkerReference r, int markerType)
{
    if (markerType == MarkerBase::Fiducial && r.locationSet) r.location.y = -r.location.y;
    return r;
}

} // namespace

namespace {

// The location and rotation record of cameras and sensors. Accuracies start
// at fallback; a camera keeps an accuracy only when all three values are
// positive, a sensor whenever the element names one.
CameraReference readReference(const XmlElement& e, bool sensorRules)
{
    CameraReference r;
    double location[3] = {0, 0, 0}, rotation[3] = {0, 0, 0};
    const char* xyz[3] = {"x", "y", "z"};
    const char* ypr[3] = {"yaw", "pitch", "roll"};
    const char* abc[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        if (e.hasAttribute(xyz[i])) location[i] = doubleAttribute(e, xyz[i], 0), r.locationSet = true;
        if (e.hasAttribute(ypr[i])) rotation[i] = doubleAttribute(e, ypr[i], 0), r.rotationSet = true;
        if (!sensorRules && e.hasAttribute(abc[i])) rotation[i] = doubleAttribute(e, abc[i], 0), r.rotationSet = true;
    }
    if (e.hasAttribute("location")) r.locationSet = parseDoubles(e.attribute("location", std::string()), location, 3);
    if (e.hasAttribute("rotation")) r.rotationSet = parseDoubles(e.attribute("rotation", std::string()), rotation, 3);
    r.location = {location[0], location[1], location[2]};
    r.rotation = {rotation[0], rotation[1], rotation[2]};
    const double fallback = sensorRules ? 0.1 : 0;
    vector3<double> la{fallback, fallback, fallback}, ra{fallback, fallback, fallback};
    bool locationNamed = false, rotationNamed = false;
    for (const XmlAttribute& attribute : e.attributes()) {
        const std::string& n = attribute.name;
        const double v = Variant(attribute.value).toDouble();
        bool l = true, a = true;
        if (n == "accuracy" || n == "sxyz") parseCompactTriple(attribute.value, la);
        else if (n == "sxy") la.x = la.y = v;
        else if (n == "sx") la.x = v;
        else if (n == "sy") la.y = v;
        else if (n == "sz") la.z = v;
        else l = false;
        if (n == "sypr" || n == "sabc") parseCompactTriple(attribute.value, ra);
        else if (n == "spr") ra.y = ra.z = v;
        else if (n == "sab") ra.x = ra.y = v;
        else if (n == "syaw" || n == "sa") ra.x = v;
        else if (n == "spitch" || n == "sb") ra.y = v;
        else if (n == "sroll" || n == "sc") ra.z = v;
        else a = false;
        locationNamed = locationNamed || l;
        rotationNamed = rotationNamed || a;
    }
    if (sensorRules ? locationNamed : allPositive(la)) r.locationAccuracy = la, r.locationAccuracySet = true;
    if (sensorRules ? rotationNamed : allPositive(ra)) r.rotationAccuracy = ra, r.rotationAccuracySet = true;
    const bool enabled = boolAttribute(e, "enabled", true);
    if (r.locationSet) r.enabled = enabled;
    if (r.rotationSet) r.rotationEnabled = boolAttribute(e, "rotation_enabled", enabled);
    return r;
}

// Rotation forms: yaw, pitch, roll; a, b, c; or one "rotation" attribute
// (accuracies then named a, b, c).
enum class RotationForm { YawPitchRoll, Abc, Attribute };

XmlElement* writeReference(XmlElement& parent, const CameraReference& r, RotationForm form)
{
    XmlElement* e = parent.addChild("reference");
    const bool ypr = form == RotationForm::YawPitchRoll;
    if (r.locationSet) {
        e->setAttribute("x", formatDouble17(r.location.x));
        e->setAttribute("y", formatDouble17(r.location.y));
        e->setAttribute("z", formatDouble17(r.location.z));
    }
    if (r.rotationSet) {
        if (form == RotationForm::Attribute) {
            const double v[3] = {r.rotation.x, r.rotation.y, r.rotation.z};
            e->setAttribute("rotation", formatDoubles(v, 3));
        } else {
            e->setAttribute(ypr ? "yaw" : "a", formatDouble17(r.rotation.x));
            e->setAttribute(ypr ? "pitch" : "b", formatDouble17(r.rotation.y));
            e->setAttribute(ypr ? "roll" : "c", formatDouble17(r.rotation.z));
        }
    }
    static const AccuracyNames yprNames{{"syaw", "spitch", "sroll"}, "spr", true, "sypr"};
    static const AccuracyNames abcNames{{"sa", "sb", "sc"}, "sab", false, "sabc"};
    if (r.locationSet && r.locationAccuracySet) writeAccuracies(*e, r.locationAccuracy, kLocationAccuracyNames);
    if (r.rotationSet && r.rotationAccuracySet) writeAccuracies(*e, r.rotationAccuracy, ypr ? yprNames : abcNames);
    e->setAttribute("enabled", boolText(r.locationSet ? r.enabled : r.rotationEnabled));
    if (r.locationSet && r.rotationSet && r.enabled != r.rotationEnabled)
        e->setAttribute("rotation_enabled", boolText(r.rotationEnabled));
    return e;
}

} // namespace

CameraReference readCameraReference(const XmlElement& e)
{
    return readReference(e, false);
}

CameraReference readSensorReference(const XmlElement& e)
{
    return readReference(e, true);
}

XmlElement* writeSensorReference(XmlElement& parent, const CameraReference& r)
{
    return writeReference(parent, r, RotationForm::Attribute);
}

XmlElement* writeCameraReference(XmlElement& parent, const CameraReference& r, int referenceAngles)
{
    return writeReference(parent, r, referenceAngles == 1 ? RotationForm::YawPitchRoll : RotationForm::Abc);
}

namespace {

void readAntennaVector(const XmlElement& e, const char* const names[3], vector3<double>& out)
{
    out = {doubleAttribute(e, names[0], 0), doubleAttribute(e, names[1], 0), doubleAttribute(e, names[2], 0)};
}

// The children of an antenna component; rotation when given.
void readAntennaComponent(const XmlElement& child, AntennaComponent& c, bool rotation)
{
    static const char* const xyz[3] = {"x", "y", "z"};
    static const char* const ypr[3] = {"yaw", "pitch", "roll"};
    const std::string& name = child.name();
    const char* own = rotation ? "rotation" : "location";
    if (name == own) {
        readAntennaVector(child, rotation ? ypr : xyz, c.estimate);
        c.hasEstimate = true;
    } else if (name == std::string(own) + "_covariance") {
        matrix3x3<double> m;
        if (c.hasEstimate && parseDoubles(child.text(), m.m, 9)) c.covariance = m;
    } else if (name == "reference") {
        const CameraReference r = readSensorReference(child);
        const bool set = rotation ? r.rotationSet : r.locationSet;
        if (set) c.reference = rotation ? r.rotation : r.location, c.hasReference = true;
        if (rotation ? r.rotationAccuracySet : r.locationAccuracySet)
            c.referenceAccuracy = rotation ? r.rotationAccuracy : r.locationAccuracy;
    }
}

void writeAntennaEstimate(XmlElement& e, const AntennaComponent& c, bool rotation)
{
    if (!c.hasEstimate) return;
    const char* const names[3] = {rotation ? "yaw" : "x", rotation ? "pitch" : "y", rotation ? "roll" : "z"};
    const vector3<double> v = c.value();
    XmlElement* child = e.addChild(rotation ? "rotation" : "location");
    child->setAttribute(names[0], formatDouble17(v.x));
    child->setAttribute(names[1], formatDouble17(v.y));
    child->setAttribute(names[2], formatDouble17(v.z));
    if (!allZero(c.covariance))
        e.addChild(rotation ? "rotation_covariance" : "location_covariance", Variant(formatDoubles(c.covariance.m, 9)));
}

void writeAntennaReference(XmlElement& e, const AntennaComponent* location, const AntennaComponent* rotation)
{
    CameraReference r;
    if (location && location->hasReference) {
        r.location = location->reference, r.locationSet = true;
        r.locationAccuracy = location->referenceAccuracy, r.locationAccuracySet = true;
    }
    if (rotation && rotation->hasReference) {
        r.rotation = rotation->reference, r.rotationSet = true;
        r.rotationAccuracy = rotation->referenceAccuracy, r.rotationAccuracySet = true;
    }
    if (!r.locationSet && !r.rotationSet) return;
    writeReference(e, r, RotationForm::YawPitchRoll)->removeAttribute("enabled");
}

} // namespace

AntennaOffset readAntenna(const XmlElement* element)
{
    AntennaOffset a;
    if (!element) return a;
    for (const XmlElement* child : element->children()) {
        if (child->name() == "property") {
            const std::string name = child->attribute("name", std::string());
            const bool value = parseBoolText(child->attribute("value", std::string()));
            if (name == "fixed") a.location.fixed = a.rotation.fixed = value;
            else if (name == "fixed_location") a.location.fixed = value;
            else if (name == "fixed_rotation") a.rotation.fixed = value;
            continue;
        }
        readAntennaComponent(*child, a.location, false);
        readAntennaComponent(*child, a.rotation, true);
    }
    if (const XmlElement* bias = element->findChild("bias")) {
        for (const XmlElement* child : bias->children()) {
            if (child->name() == "property") {
                if (child->attribute("name", std::string()) == "fixed")
                    a.bias.fixed = parseBoolText(child->attribute("value", std::string()));
                continue;
            }
            readAntennaComponent(*child, a.bias, false);
        }
    }
    return a;
}

XmlElement* writeAntenna(XmlElement* parent, const AntennaOffset& a)
{
    const bool offsetAtZero = a.location.fixedAtZero() && a.rotation.fixedAtZero();
    if (!parent || (offsetAtZero && a.bias.fixedAtZero())) return nullptr;
    XmlElement* e = parent->addChild("antenna");
    if (!offsetAtZero) {
        writeAntennaEstimate(*e, a.location, false);
        writeAntennaEstimate(*e, a.rotation, true);
        writeAntennaReference(*e, &a.location, &a.rotation);
        if (a.location.fixed == a.rotation.fixed) {
            writePropertyNode(*e, "fixed", a.location.fixed);
        } else {
            writePropertyNode(*e, "fixed_location", a.location.fixed);
            writePropertyNode(*e, "fixed_rotation", a.rotation.fixed);
        }
    }
    if (!a.bias.fixedAtZero()) {
        XmlElement* bias = e->addChild("bias");
        writeAntennaEstimate(*bias, a.bias, false);
        writeAntennaReference(*bias, &a.bias, nullptr);
        writePropertyNode(*bias, "fixed", a.bias.fixed);
    }
    return e;
}

bool readCameraChild(const XmlElement& child, CameraBase& camera)
{
    const std::string& name = child.name();
    if (name == "transform") {
        camera.setTransform(readTransformMatrix(child));
    } else if (name == "rotation_covariance" || name == "location_covariance") {
        matrix3x3<double> m;
        if (!parseDoubles(child.text(), m.m, 9)) return true;
        if (name == "rotation_covariance") camera.setRotationCovariance(m);
        else camera.setLocationCovariance(m);
    } else if (name == "calibration") {
        camera.setCalibration(readCalibration(&child));
    } else if (name == "rolling_shutter") {
        RollingShutter r;
        if (const XmlElement* rotation = child.findChild("rotation")) {
            matrix3x3<double> m = matrix3x3<double>::identity();
            if (parseDoubles(rotation->text(), m.m, 9)) r.rotation = m;
        }
        if (const XmlElement* translation = child.findChild("translation")) {
            double t[3] = {0, 0, 0};
            if (parseDoubles(translation->text(), t, 3)) r.translation = {t[0], t[1], t[2]};
        }
        if (const auto sensor = camera.sensor()) sensor->setRollingShutterEnabled(true);
        camera.setRollingShutter(r);
    } else if (name == "orientation") {
        camera.setOrientation(parseIntText(child.text(), 0));
    } else if (name == "meta") {
        camera.assignMeta(readMetaData(&child));
    } else if (name == "reference") {
        camera.setReference(readCameraReference(child));
    } else {
        return false;
    }
    return true;
}

namespace {

void writeCameraChildren(const DocumentWriteContext& context, XmlElement& e, const CameraBase& camera)
{
    writeMetaData(&e, camera.meta());
    if (camera.isMaster() && camera.isTransformSet()) {
        writeTransformMatrix(e, camera.storedTransform());
        if (const auto r = camera.rotationCovariance(); !allZero(r))
            e.addChild("rotation_covariance", Variant(formatDoubles(r.m, 9)));
        if (const auto l = camera.locationCovariance(); !allZero(l))
            e.addChild("location_covariance", Variant(formatDoubles(l.m, 9)));
    }
    if (const auto sensor = camera.sensor()) {
        if (sensor->type() == SensorTypeRpc) {
            writeCalibration(&e, camera.calibration(), context.documentVersion);
        } else {
            const int32_t own = sensor->photoParams() & ~sensor->fixedParams();
            if (own != 0 && camera.hasOwnCalibration()) {
                Calibration c = camera.calibration();
                c.copyParams(Calibration(), ~own);
                writeCalibration(&e, c, context.documentVersion);
            }
        }
    }
    if (const RollingShutter r = camera.rollingShutter(); !r.isZero()) {
        XmlElement* rs = e.addChild("rolling_shutter");
        rs->addChild("rotation", Variant(formatDoubles(r.rotation.m, 9)));
        const double t[3] = {r.translation.x, r.translation.y, r.translation.z};
        rs->addChild("translation", Variant(formatDoubles(t, 3)));
    }
    if (camera.orientation() != 0) e.addChild("orientation", Variant(std::to_string(camera.orientation())));
    if (const CameraReference r = camera.reference(); r.locationSet || r.rotationSet) {
        const auto chunk = camera.chunk();
        writeCameraReference(e, r, chunk ? chunk->referenceAngles() : 1);
    }
}

} // namespace

// ---- components ----

void readComponents(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Components)) return;
    if (!element) {
        const std::set<int> keys = chunk->componentKeys(0);
        if (!keys.empty()) chunk->removeComponents(keys);
        return;
    }
    context.componentKeys.clear();
    const int nextId = intAttribute(*element, "next_id", -1);
    const int activeId = intAttribute(*element, "active_id", -1);
    if (nextId != -1) chunk->setNextComponentKey(nextId);
    for (const XmlElement* e : element->findChildren("component")) {
        const int id = requiredId(*e, "Missing component id");
        auto component = chunk->component(id);
        if (!component) component = chunk->addComponent(id, nullptr);
        component->setLabel(e->attribute("label", std::string()));
        if (const XmlElement* t = e->findChild("transform")) component->setTransform(readChunkTransform(t));
        if (const XmlElement* r = e->findChild("region")) component->setRegion(readRegion(r));
        ComponentPartition partition;
        if (const XmlElement* p = e->findChild("partition")) readPartition(*p, partition);
        component->setPartition(partition);
        context.componentKeys.insert(id);
    }
    const std::set<int> missing = missingKeys(chunk->componentKeys(0), context.componentKeys);
    if (!missing.empty()) chunk->removeComponents(missing);
    if (activeId >= 0) chunk->setActiveComponent(activeId);
}

XmlElement* writeComponents(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Components)) return nullptr;
    XmlElement* element = parent.addChild("components");
    element->setAttribute("next_id", std::to_string(chunk->nextComponentKey()));
    if (chunk->activeComponentKey() != -1) element->setAttribute("active_id", std::to_string(chunk->activeComponentKey()));
    for (const auto& component : chunk->components(0)) {
        XmlElement* e = element->addChild("component");
        e->setAttribute("id", std::to_string(component->key()));
        if (!component->label().empty()) e->setAttribute("label", component->label());
        const ChunkTransform t = component->transform();
        if (t.rotationSet || t.translationSet || t.scaleSet) writeChunkTransform(e, t);
        const ChunkRegion region = component->region();
        if (!region.isEmpty()) writeRegion(e, region);
        writePartition(*e, component->partition());
    }
    return element;
}

// ---- cameras ----

namespace {

// The "plane" children of a camera of older documents: each plane with an
// id other than the rig master's becomes a slave camera of the rig master.
void readPlaneCameras(DocumentWriteContext& context, const XmlElement& e, Chunk& chunk,
                      const std::shared_ptr<CameraBase>& camera)
{
    const auto planes = e.findChildren("plane");
    if (planes.empty()) return;
    auto rigMaster = camera->master();
    if (!rigMaster) rigMaster = camera;
    for (const XmlElement* plane : planes) {
        const int id = intAttribute(*plane, "id", -1);
        if (id == -1 || id == rigMaster->key()) continue;
        if (chunk.camera(id)) throw std::runtime_error("Duplicate element keys not allowed");
        const auto slave = chunk.addCamera(id, nullptr);
        if (!slave) throw std::runtime_error("Can't load camera");
        slave->setMaster(rigMaster);
        slave->setLabel(plane->attribute("label", rigMaster->label()));
        if (const int sensorId = intAttribute(*plane, "sensor_id", -1); sensorId != -1) {
            const auto sensor = chunk.sensor(sensorId);
            if (!sensor)
                throw std::runtime_error("Invalid plane.sensor_id: " + std::to_string(static_cast<uint32_t>(sensorId)));
            slave->setSensor(sensor);
        }
        context.cameraKeys.insert(id);
    }
}

} // namespace

void readCameras(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Cameras)) return;
    if (!element) {
        const std::set<int> keys = chunk->cameraKeys(0);
        if (!keys.empty()) chunk->removeCameras(keys, ProgressCallback());
        return;
    }
    context.cameraKeys.clear();
    context.cameraGroupKeys.clear();
    // The document names every rig link again: links left from before would
    // survive its reading or block a rig whose master and slave swapped roles.
    for (const auto& camera : chunk->cameras(0x10)) camera->setMaster(nullptr);
    const int nextId = intAttribute(*element, "next_id", -1);
    if (nextId != -1) chunk->setNextCameraKey(nextId);
    const int nextGroup = intAttribute(*element, "next_group_id", -1);
    if (nextGroup != -1) chunk->setNextCameraGroupKey(nextGroup);

    std::vector<const XmlElement*> containers{element};
    for (const XmlElement* g : element->findChildren("group")) containers.push_back(g);
    std::map<int, int> masters;
    for (const XmlElement* container : containers) {
        std::shared_ptr<CameraGroup> group;
        if (container != element) {
            const int id = requiredId(*container, "Missing camera group id");
            group = chunk->cameraGroup(id);
            if (!group) group = chunk->addCameraGroup(id, nullptr);
            if (!group) throw std::runtime_error("Can't load camera group");
            group->setLabel(container->attribute("label", std::string()));
            const std::string type = container->attribute("type", std::string());
            if (type == "folder") group->setType(CameraGroup::Folder);
            else if (type == "station") group->setType(CameraGroup::Station);
            context.cameraGroupKeys.insert(id);
        }
        for (const XmlElement* e : container->findChildren("camera")) {
            const int id = requiredId(*e, "Missing camera id");
            const int sensorId = intAttribute(*e, "sensor_id", -1);
            std::shared_ptr<Sensor> sensor;
            if (sensorId >= 0) {
                sensor = chunk->sensor(sensorId);
                if (!sensor) throw std::runtime_error("Invalid camera.sensor_id: " + std::to_string(sensorId));
            }
            const int componentId = intAttribute(*e, "component_id", -1);
            std::shared_ptr<Component> component;
            if (componentId >= 0) {
                component = chunk->component(componentId);
                if (!component) throw std::runtime_error("Invalid camera.component_id: " + std::to_string(componentId));
            }
            auto camera = chunk->camera(id);
            if (!camera) camera = chunk->addCamera(id, nullptr);
            if (!camera) throw std::runtime_error("Can't load camera");
            SignalsBlockedScope quiet(*camera);
            camera->setSensor(sensor);
            camera->setComponent(component);
            const int cloudId = intAttribute(*e, "dense_cloud_id", -1);
            if (cloudId >= 0) context.pendingCameraLinks[id] = {22, cloudId};
            camera->setLabel(e->attribute("label", std::string()));
            camera->setEnabled(boolAttribute(*e, "enabled", true));
            camera->setType(e->attribute("type", std::string()) == "keyframe" ? CameraBase::Keyframe
                                                                             : CameraBase::Regular);
            for (const XmlElement* child : e->children()) readCameraChild(*child, *camera);
            readPlaneCameras(context, *e, *chunk, camera);
            if (const int master = intAttribute(*e, "master_id", -1); master != -1) masters[id] = master;
            camera->setGroup(group);
            context.cameraKeys.insert(id);
        }
    }
    for (const auto& [key, masterKey] : masters) {
        const auto camera = chunk->camera(key);
        if (!camera) throw std::runtime_error("Invalid camera id");
        const auto master = chunk->camera(masterKey);
        if (!master) throw std::runtime_error("Invalid camera.master_id: " + std::to_string(masterKey));
        camera->setMaster(master);
    }
    const std::set<int> missing = missingKeys(chunk->cameraKeys(0), context.cameraKeys);
    if (!missing.empty()) chunk->removeCameras(missing, ProgressCallback());
    const std::set<int> missingGroups = missingKeys(chunk->cameraGroupKeys(0), context.cameraGroupKeys);
    if (!missingGroups.empty()) chunk->removeCameraGroups(missingGroups);
    completeCameraRigs(chunk);
}

XmlElement* writeCameras(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Cameras)) return nullptr;
    const auto cameras = chunk->cameras(0);
    const auto groups = chunk->cameraGroups(0);
    XmlElement* element = parent.addChild("cameras");
    element->setAttribute("next_id", std::to_string(chunk->nextCameraKey()));
    element->setAttribute("next_group_id", std::to_string(chunk->nextCameraGroupKey()));
    // Older documents hold a rig as one camera with a "plane" per member.
    const bool older = context.documentVersion < DocumentVersion{1, 4, 0};
    auto writeCamera = [&](XmlElement& container, const CameraBase& camera) {
        if (older && !camera.isMaster()) return;
        XmlElement* e = container.addChild("camera");
        e->setAttribute("id", std::to_string(camera.key()));
        if (const auto s = camera.sensor()) e->setAttribute("sensor_id", std::to_string(s->key()));
        if (const auto c = camera.component()) e->setAttribute("component_id", std::to_string(c->key()));
        if (!camera.isMaster()) e->setAttribute("master_id", std::to_string(camera.masterKey()));
        if (const auto a = camera.scanAsset(); a && a->assetType() == 22)
            e->setAttribute("dense_cloud_id", std::to_string(a->key()));
        if (!camera.label().empty()) e->setAttribute("label", camera.label());
        if (!camera.enabled()) e->setAttribute("enabled", std::string("false"));
        if (camera.type() == CameraBase::Keyframe) e->setAttribute("type", std::string("keyframe"));
        if (older) {
            const auto rig = camera.rigCameras();
            if (rig.size() >= 2)
                for (const auto& member : rig) {
                    XmlElement* plane = e->addChild("plane");
                    plane->setAttribute("id", std::to_string(member->key()));
                    plane->setAttribute("label", member->label());
                    if (const auto s = member->sensor()) plane->setAttribute("sensor_id", std::to_string(s->key()));
                }
        }
        writeCameraChildren(context, *e, camera);
    };
    GroupElements groupElements;
    for (const auto& group : groups) {
        XmlElement* g = element->addChild("group");
        g->setAttribute("id", std::to_string(group->key()));
        g->setAttribute("label", group->label());
        if (group->type() == CameraGroup::Folder) g->setAttribute("type", std::string("folder"));
        else if (group->type() == CameraGroup::Station) g->setAttribute("type", std::string("station"));
        groupElements[group.get()] = g;
    }
    for (const auto& camera : cameras)
        writeCamera(*groupContainer(*element, groupElements, camera->group(), "Can't save camera"), *camera);
    return element;
}

// ---- markers ----

void readMarkers(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Markers)) return;
    if (!element) {
        const std::set<int> keys = chunk->markerKeys(0);
        if (!keys.empty()) chunk->removeMarkers(keys);
        return;
    }
    context.markerKeys.clear();
    context.markerGroupKeys.clear();
    const int nextId = intAttribute(*element, "next_id", -1);
    if (nextId != -1) chunk->setNextMarkerKey(nextId);
    const int nextGroup = intAttribute(*element, "next_group_id", -1);
    if (nextGroup != -1) chunk->setNextMarkerGroupKey(nextGroup);
    std::vector<const XmlElement*> containers{element};
    for (const XmlElement* g : element->findChildren("group")) containers.push_back(g);
    for (const XmlElement* container : containers) {
        std::shared_ptr<MarkerGroup> group;
        if (container != element) {
            const int id = requiredId(*container, "Missing marker group id");
            group = chunk->markerGroup(id);
            if (!group) group = chunk->addMarkerGroup(id, nullptr);
            group->setLabel(container->attribute("label", std::string()));
            context.markerGroupKeys.insert(id);
        }
        for (const XmlElement* e : container->findChildren("marker")) {
            const int id = requiredId(*e, "Missing marker id");
            const int sensorId = intAttribute(*e, "sensor_id", -1);
            std::shared_ptr<Sensor> sensor;
            if (sensorId >= 0) {
                sensor = chunk->sensor(sensorId);
                if (!sensor) throw std::runtime_error("Invalid marker.sensor_id: " + std::to_string(sensorId));
            }
            auto marker = chunk->marker(id);
            if (!marker) marker = chunk->addMarker(id, nullptr);
            if (!marker) throw std::runtime_error("Can't load marker");
            SignalsBlockedScope quiet(*marker);
            marker->setSensor(sensor);
            marker->setLabel(e->attribute("label", std::string()));
            marker->setEnabled(boolAttribute(*e, "enabled", true));
            const std::string type = e->attribute("type", std::string());
            marker->setType(type == "fiducial"                                            ? MarkerBase::Fiducial
                            : type == "internal" || boolAttribute(*e, "internal", false) ? MarkerBase::Internal
                                                                                          : MarkerBase::Regular);
            for (const XmlElement* child : e->children()) {
                if (child->name() == "meta") marker->assignMeta(readMetaData(child));
                else if (child->name() == "reference")
                    marker->setReference(documentFormOf(readMarkerReference(*child), marker->type()));
            }
            marker->setGroup(group);
            context.markerKeys.insert(id);
        }
    }
    const std::set<int> missing = missingKeys(chunk->markerKeys(0), context.markerKeys);
    if (!missing.empty()) chunk->removeMarkers(missing);
    const std::set<int> missingGroups = missingKeys(chunk->markerGroupKeys(0), context.markerGroupKeys);
    if (!missingGroups.empty()) chunk->removeMarkerGroups(missingGroups);
}

XmlElement* writeMarkers(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Markers)) return nullptr;
    const auto markers = chunk->markers(0);
    if (markers.empty()) return nullptr;
    XmlElement* element = parent.addChild("markers");
    element->setAttribute("next_id", std::to_string(chunk->nextMarkerKey()));
    element->setAttribute("next_group_id", std::to_string(chunk->nextMarkerGroupKey()));
    auto writeMarker = [&](XmlElement& container, const MarkerBase& marker) {
        XmlElement* e = container.addChild("marker");
        e->setAttribute("id", std::to_string(marker.key()));
        if (const auto s = marker.sensor()) e->setAttribute("sensor_id", std::to_string(s->key()));
        e->setAttribute("label", marker.label());
        if (!marker.enabled()) e->setAttribute("enabled", std::string("false"));
        if (marker.type() == MarkerBase::Fiducial) e->setAttribute("type", std::string("fiducial"));
        if (marker.type() == MarkerBase::Internal) e->setAttribute("type", std::string("internal"));
        writeMetaData(e, marker.meta());
        if (const MarkerReference r = marker.reference(); r.locationSet)
            writeMarkerReference(*e, documentFormOf(r, marker.type()));
    };
    GroupElements groupElements;
    for (const auto& group : chunk->markerGroups(0)) {
        XmlElement* g = element->addChild("group");
        g->setAttribute("id", std::to_string(group->key()));
        g->setAttribute("label", group->label());
        groupElements[group.get()] = g;
    }
    for (const auto& marker : markers)
        writeMarker(*groupContainer(*element, groupElements, marker->group(), "Can't save marker"), *marker);
    return element;
}

// ---- scale bars ----

void readScalebars(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Scalebars)) return;
    if (!element) {
        const std::set<int> keys = chunk->scalebarKeys(0);
        if (!keys.empty()) chunk->removeScalebars(keys);
        return;
    }
    context.scalebarKeys.clear();
    context.scalebarGroupKeys.clear();
    const int nextId = intAttribute(*element, "next_id", -1);
    if (nextId != -1) chunk->setNextScalebarKey(nextId);
    const int nextGroup = intAttribute(*element, "next_group_id", -1);
    if (nextGroup != -1) chunk->setNextScalebarGroupKey(nextGroup);
    std::vector<const XmlElement*> containers{element};
    for (const XmlElement* g : element->findChildren("group")) containers.push_back(g);
    for (const XmlElement* container : containers) {
        std::shared_ptr<ScalebarGroup> group;
        if (container != element) {
            const int id = requiredId(*container, "Missing scalebar group id");
            group = chunk->scalebarGroup(id);
            if (!group) group = chunk->addScalebarGroup(id, nullptr);
            group->setLabel(container->attribute("label", std::string()));
            context.scalebarGroupKeys.insert(id);
        }
        for (const XmlElement* e : container->findChildren("scalebar")) {
            const int id = requiredId(*e, "Missing scalebar id");
            std::vector<int> markerIds, cameraIds;
            MetaData meta;
            ScalebarReference reference;
            for (const XmlElement* child : e->children()) {
                if (child->name() == "endpoint") {
                    if (const int m = intAttribute(*child, "marker_id", -1); m >= 0) markerIds.push_back(m);
                    if (const int c = intAttribute(*child, "camera_id", -1); c >= 0) cameraIds.push_back(c);
                } else if (child->name() == "meta") {
                    meta = readMetaData(child);
                } else if (child->name() == "reference") {
                    reference = readScalebarReference(*child);
                }
            }
            const bool onMarkers = markerIds.size() == 2;
            if (!onMarkers && cameraIds.size() != 2) throw std::runtime_error("Wrong scalebar endpoints");
            // A scalebar already there keeps its end points; an id that names
            // nothing leaves its end point empty.
            std::shared_ptr<ScalebarBase> scalebar = chunk->scalebar(id);
            if (!scalebar && onMarkers)
                scalebar = chunk->addScalebar(id, chunk->marker(markerIds[0]), chunk->marker(markerIds[1]));
            else if (!scalebar)
                scalebar = chunk->addScalebar(id, chunk->camera(cameraIds[0]), chunk->camera(cameraIds[1]));
            if (!scalebar) throw std::runtime_error("Can't load scalebar");
            SignalsBlockedScope quiet(*scalebar);
            scalebar->setLabel(e->attribute("label", std::string()));
            scalebar->setEnabled(boolAttribute(*e, "enabled", true));
            scalebar->assignMeta(meta);
            scalebar->setReference(reference);
            scalebar->setGroup(group);
            context.scalebarKeys.insert(id);
        }
    }
    const std::set<int> missing = missingKeys(chunk->scalebarKeys(0), context.scalebarKeys);
    if (!missing.empty()) chunk->removeScalebars(missing);
    const std::set<int> missingGroups = missingKeys(chunk->scalebarGroupKeys(0), context.scalebarGroupKeys);
    if (!missingGroups.empty()) chunk->removeScalebarGroups(missingGroups);
}

XmlElement* writeScalebars(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::Scalebars)) return nullptr;
    const auto scalebars = chunk->scalebars(0);
    if (scalebars.empty()) return nullptr;
    XmlElement* element = parent.addChild("scalebars");
    element->setAttribute("next_id", std::to_string(chunk->nextScalebarKey()));
    element->setAttribute("next_group_id", std::to_string(chunk->nextScalebarGroupKey()));
    GroupElements groupElements;
    for (const auto& group : chunk->scalebarGroups(0)) {
        XmlElement* g = element->addChild("group");
        g->setAttribute("id", std::to_string(group->key()));
        g->setAttribute("label", group->label());
        groupElements[group.get()] = g;
    }
    for (const auto& s : scalebars) {
        const auto camera1 = s->camera1(), camera2 = s->camera2();
        const auto marker1 = s->marker1(), marker2 = s->marker2();
        if ((!camera1 && !marker1) || (!camera2 && !marker2)) continue; // an end point is gone
        XmlElement* container = groupContainer(*element, groupElements, s->group(), "Can't save scalebar");
        XmlElement* e = container->addChild("scalebar");
        e->setAttribute("id", std::to_string(s->key()));
        e->setAttribute("label", s->label());
        if (!s->enabled()) e->setAttribute("enabled", std::string("false"));
        auto endpoint = [e](const char* name, const auto& object) {
            if (object) e->addChild("endpoint")->setAttribute(name, std::to_string(object->key()));
        };
        endpoint("camera_id", camera1);
        endpoint("marker_id", marker1);
        endpoint("camera_id", camera2);
        endpoint("marker_id", marker2);
        writeMetaData(e, s->meta());
        if (const ScalebarReference r = s->reference(); r.distanceSet) writeScalebarReference(*e, r);
    }
    return element;
}

// ---- camera tracks ----

void readCameraTracks(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::CameraTracks)) return;
    std::set<int> read;
    if (element) {
        const int nextId = intAttribute(*element, "next_id", -1);
        if (nextId != -1) chunk->setNextCameraTrackKey(nextId);
        for (const XmlElement* e : element->findChildren("camera_track")) {
            const int id = requiredId(*e, "Missing camera track id");
            auto track = chunk->cameraTrack(id);
            if (!track) track = chunk->addCameraTrack(id, nullptr);
            track->setLabel(e->attribute("label", std::string()));
            CameraTrack::Settings settings = track->settings();
            for (const XmlElement* child : e->children()) {
                const std::string& name = child->name();
                if (name == "duration") settings.duration = Variant(child->text()).toDouble();
                else if (name == "field_of_view") settings.fieldOfView = Variant(child->text()).toDouble();
                else if (name == "loop") settings.loop = parseBoolText(child->text());
                else if (name == "interpolation") {
                    if (child->text() == "bilinear") settings.interpolation = 0;
                    else if (child->text() == "bspline") settings.interpolation = 1;
                } else if (name == "keyframe_ids") {
                    std::vector<uint32_t> keys;
                    for (const std::string& piece : splitString(child->text(), " ", false))
                        keys.push_back(static_cast<uint32_t>(Variant(piece).toUInt()));
                    track->setKeyframeKeys(keys);
                } else if (name == "meta") {
                    track->assignMeta(readMetaData(child));
                }
            }
            track->setSettings(settings);
            read.insert(id);
        }
        chunk->setActiveCameraTrack(intAttribute(*element, "active_id", -1));
    }
    std::set<int> present;
    for (int k : chunk->cameraTrackKeysInOrder()) present.insert(k);
    const std::set<int> missing = missingKeys(present, read);
    if (!missing.empty()) chunk->removeCameraTracks(missing);
}

XmlElement* writeCameraTracks(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk || !context.includes(DocumentSection::CameraTracks)) return nullptr;
    const auto tracks = chunk->cameraTracks();
    if (tracks.empty()) return nullptr;
    XmlElement* element = parent.addChild("camera_tracks");
    element->setAttribute("next_id", std::to_string(chunk->nextCameraTrackKey()));
    if (chunk->activeCameraTrackKey() != -1)
        element->setAttribute("active_id", std::to_string(chunk->activeCameraTrackKey()));
    for (const auto& track : tracks) {
        XmlElement* e = element->addChild("camera_track");
        e->setAttribute("id", std::to_string(track->key()));
        e->setAttribute("label", track->label());
        const CameraTrack::Settings settings = track->settings();
        e->addChild("duration", Variant(formatDouble17(settings.duration)));
        if (settings.fieldOfView != 0) e->addChild("field_of_view", Variant(formatDouble17(settings.fieldOfView)));
        if (settings.loop) e->addChild("loop", Variant(std::string("true")));
        e->addChild("interpolation", Variant(std::string(settings.interpolation == 1 ? "bspline" : "bilinear")));
        std::string keys;
        for (uint32_t k : track->keyframeKeys()) keys += (keys.empty() ? "" : " ") + std::to_string(k);
        if (!keys.empty()) e->addChild("keyframe_ids")->setText(Variant(keys));
        writeMetaData(e, track->meta());
    }
    return element;
}

} // namespace omb
