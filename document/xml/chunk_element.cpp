// The chunk element, its settings children, its asset lists and its frames
// list.

#include "document/xml/chunk_element.h"

#include <algorithm>
#include <stdexcept>

#include "base/fs/relative_path.h"
#include "base/geom/rotation.h"
#include "base/text.h"
#include "crs/coordinate_system.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "document/frame.h"
#include "document/sensor.h"
#include "document/xml/chunk_settings_elements.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

struct AssetListKind {
    int type;
    const char* list;
    const char* entry;
    int section;
};

// In the order the chunk element reads and writes them.
constexpr AssetListKind kAssetLists[] = {
    {29, "mask_sets", "masks", DocumentSection::Masks},
    {30, "depth_map_sets", "depth_maps", DocumentSection::DepthMaps},
    {36, "trajectories", "trajectory", DocumentSection::Trajectories},
    {22, "dense_clouds", "dense_cloud", DocumentSection::PointClouds},
    {23, "models", "model", DocumentSection::Models},
    {25, "tiled_models", "tiled_model", DocumentSection::TiledModels},
    {26, "elevations", "elevation", DocumentSection::Elevations},
    {27, "orthomosaics", "orthomosaic", DocumentSection::Orthomosaics},
};

const AssetListKind* assetListKind(int type)
{
    for (const AssetListKind& k : kAssetLists)
        if (k.type == type) return &k;
    return nullptr;
}

const char* const kAngleNames[] = {"YPR", "OPK", "POK", "ANK"};

} // namespace

const char* assetListName(int type)
{
    const AssetListKind* k = assetListKind(type);
    return k ? k->list : "";
}

// ---- chunk ----

bool readChunk(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Chunk>& chunk)
{
    if (!element || !chunk) return false;
    if (element->hasAttribute("label")) chunk->setLabel(element->attribute("label", std::string()));
    if (element->hasAttribute("enabled")) chunk->setEnabled(boolAttribute(*element, "enabled", true));
    readSensors(context, element->findChild("sensors"), chunk);
    readComponents(context, element->findChild("components"), chunk);
    readCameras(context, element->findChild("cameras"), chunk);
    readMarkers(context, element->findChild("markers"), chunk);
    readScalebars(context, element->findChild("scalebars"), chunk);
    for (const AssetListKind& k : kAssetLists)
        if (context.includes(k.section)) readAssetList(context, element->findChild(k.list), chunk, k.type);
    context.resolveCameraLinks(*chunk);
    assignCamerasToComponent(chunk);
    applyPendingFiducials(context, chunk);
    readFrames(context, element->findChild("frames"), chunk);
    readCameraTracks(context, element->findChild("camera_tracks"), chunk);
    readChunkSettings(context, *element, *chunk);
    if (chunk->hasCompleteTransform() && !chunk->crs().isDefined()) chunk->setCrs(CoordinateSystem(std::string("LOCAL")));
    upgradeKeyframeTransforms(chunk, DocumentVersion::parse(chunk->meta().get("Info/LastSavedSoftwareVersion")));
    return true;
}

namespace {

// A reference location or rotation that is set and not zero.
bool hasOffsetReference(const Sensor& sensor)
{
    const Sensor::Reference r = sensor.reference();
    const auto nonZero = [](const vector3<double>& v) { return v.x != 0 || v.y != 0 || v.z != 0; };
    return (r.locationSet && nonZero(r.location)) || (r.rotationSet && nonZero(r.rotation));
}

} // namespace

bool writeChunk(DocumentWriteContext& context, XmlElement* element, const std::shared_ptr<Chunk>& chunk,
                const std::string& basePath)
{
    if (!element || !chunk) return false;
    context.requireVersion({1, 2, 0});
    if (chunk->cameraCount(0x10) > 0 || chunk->sensorCount(2) > 0) context.requireVersion({1, 4, 0});
    const auto components = chunk->components(0);
    if (components.size() > 1 || (components.size() == 1 && components.front()->key() != 0))
        context.requireVersion({1, 7, 0});
    if (chunk->assetCount(28, 0) > 0 || chunk->cameraCount(0x200) > 0) context.requireVersion({2, 0, 0});
    if (chunk->assetCount(29, 0) > 1) context.requireVersion({2, 2, 0});
    for (const auto& sensor : chunk->sensors(0))
        if (sensor->type() == SensorTypeEquidistantFisheye || sensor->type() == SensorTypeEquisolidFisheye ||
            sensor->axes() != 11 || hasOffsetReference(*sensor))
            context.requireVersion({2, 3, 0});

    element->setAttribute("label", chunk->label());
    element->setAttribute("enabled", boolText(chunk->enabled()));
    writeSensors(context, *element, chunk);
    writeComponents(context, *element, chunk);
    writeCameras(context, *element, chunk);
    writeMarkers(context, *element, chunk);
    writeScalebars(context, *element, chunk);
    for (const AssetListKind& k : kAssetLists)
        if (context.includes(k.section)) writeAssetList(context, *element, chunk, k.type);
    writeFrames(context, *element, chunk, basePath);
    writeCameraTracks(context, *element, chunk);
    writeChunkSettings(context, *element, *chunk);
    return true;
}

// ---- settings children ----

namespace {

// A coordinate system read from an element's text; undefined for an empty
// or unrecognised text.
CoordinateSystem crsFromText(const std::string& text)
{
    CoordinateSystem crs;
    if (text.empty() || !crs.init(text)) return CoordinateSystem();
    return crs;
}

// The lever arm and angles of a "camera_shift", the antenna offset of every
// sensor in documents of format 1.1.0.
void readCameraShift(const XmlElement& shift, Chunk& chunk)
{
    const vector3<double> offset{doubleAttribute(shift, "x", 0), doubleAttribute(shift, "y", 0),
                                 doubleAttribute(shift, "z", 0)};
    const matrix3x3<double> r = yawPitchRollToRotation(
        {doubleAttribute(shift, "yaw", 0), doubleAttribute(shift, "pitch", 0), doubleAttribute(shift, "roll", 0)});
    const matrix3x3<double> rt = r.transposed();
    const vector3<double> shifted = rt * offset;
    const vector3<double> location{-shifted.x, -shifted.y, -shifted.z};
    setAntennaReferences(chunk, location, rotationToYawPitchRoll(rt));
}

void writeCameraShift(XmlElement& settings, const Chunk& chunk)
{
    const auto first = chunk.sensorAt(0);
    if (!first) return;
    const AntennaOffset antenna = first->antenna();
    const vector3<double> l = antenna.location.value();
    const vector3<double> angles = antenna.rotation.value();
    const vector3<double> zero{0, 0, 0};
    if (l == zero && angles == zero) return;
    const matrix3x3<double> mt = yawPitchRollToRotation(angles).transposed();
    const vector3<double> shifted = mt * l;
    const vector3<double> back = rotationToYawPitchRoll(mt);
    XmlElement* e = settings.addChild("camera_shift");
    e->setAttribute("x", formatDouble17(-shifted.x));
    e->setAttribute("y", formatDouble17(-shifted.y));
    e->setAttribute("z", formatDouble17(-shifted.z));
    e->setAttribute("yaw", formatDouble17(back.x));
    e->setAttribute("pitch", formatDouble17(back.y));
    e->setAttribute("roll", formatDouble17(back.z));
}

} // namespace

void readChunkSettings(DocumentWriteContext&, const XmlElement& element, Chunk& chunk)
{
    for (const XmlElement* child : element.children()) {
        const std::string& name = child->name();
        if (name == "transform") {
            chunk.setTransform(readChunkTransform(child));
        } else if (name == "reference") {
            const CoordinateSystem crs = crsFromText(child->text());
            if (!crs.isDefined()) continue;
            CoordinateSystem global;
            if (const XmlElement* g = element.findChild("global_crs")) global = CoordinateSystem(g->text());
            // A global system that does not read falls back to the one the
            // chunk's system implies, rather than failing the whole chunk.
            if (!global.isDefined()) global = defaultGlobalCrs(crs);
            chunk.setCrs(crs, global);
        } else if (name == "camera_reference") {
            const CoordinateSystem crs = crsFromText(child->text());
            if (crs.isDefined()) chunk.setCameraCrs(crs);
        } else if (name == "marker_reference") {
            const CoordinateSystem crs = crsFromText(child->text());
            if (crs.isDefined()) chunk.setMarkerCrs(crs);
        } else if (name == "referenceAngles") {
            for (int i = 0; i < 4; ++i)
                if (child->text() == kAngleNames[i]) chunk.setReferenceAngles(i + 1);
        } else if (name == "region") {
            chunk.setRegion(readRegion(child));
        } else if (name == "settings") {
            readChunkSettingsElement(*child, chunk);
            if (const XmlElement* shift = child->findChild("camera_shift")) readCameraShift(*shift, chunk);
        } else if (name == "meta") {
            chunk.assignMeta(readMetaData(child));
        }
        // "view" holds the animation of documents before 1.5.0, which this
        // program has no form for.
    }
}

void writeChunkSettings(DocumentWriteContext& context, XmlElement& element, const Chunk& chunk)
{
    const ChunkTransform t = chunk.transform();
    if (t.rotationSet || t.translationSet || t.scaleSet) writeChunkTransform(&element, t);
    // crsCopy2 is the chunk's own system, crs its global one.
    const CoordinateSystem crs = chunk.crsCopy2();
    if (crs.isDefined()) {
        element.addChild("reference")->setText(Variant(crs.toWkt(true)));
        const CoordinateSystem global = chunk.crs();
        if (global.isDefined() && CoordinateSystem::compare(global, defaultGlobalCrs(crs)) != 0) {
            element.addChild("global_crs")->setText(Variant(global.toWkt(true)));
            context.requireVersion({2, 2, 1});
        }
    }
    if (chunk.hasCameraCrs())
        element.addChild("camera_reference")->setText(Variant(chunk.cameraReferenceCrs().toWkt(true)));
    if (chunk.hasMarkerCrs())
        element.addChild("marker_reference")->setText(Variant(chunk.markerReferenceCrs().toWkt(true)));
    const int angles = chunk.referenceAngles();
    if (angles >= 2 && angles <= 4) element.addChild("referenceAngles")->setText(Variant(kAngleNames[angles - 1]));
    const ChunkRegion region = chunk.region();
    if (!region.isEmpty()) writeRegion(&element, region);
    XmlElement* settings = writeChunkSettingsElement(element, chunk, context.documentVersion);
    if (settings && context.documentVersion == DocumentVersion{1, 1, 0}) writeCameraShift(*settings, chunk);
    writeMetaData(&element, chunk.meta());
}

// ---- asset lists ----

namespace {

// A system from a "crs" child and its global one from a "global_crs"
// sibling, else the one the system implies.
std::pair<CoordinateSystem, CoordinateSystem> readCrsPair(const XmlElement& crsElement, const XmlElement& parent)
{
    const CoordinateSystem crs(crsElement.text());
    CoordinateSystem global;
    if (const XmlElement* g = parent.findChild("global_crs")) global = CoordinateSystem(g->text());
    if (!global.isDefined()) global = defaultGlobalCrs(crs);
    return {crs, global};
}

// "crs" with the system and, when the global system is not the one the
// system implies, "global_crs" (readers before 2.2.1 know no such element).
void writeCrsPair(DocumentWriteContext& context, XmlElement& parent, const CoordinateSystem& crs,
                  const CoordinateSystem& global)
{
    if (!crs.isDefined()) return;
    parent.addChild("crs")->setText(Variant(crs.toWkt(true)));
    if (global.isDefined() && CoordinateSystem::compare(global, defaultGlobalCrs(crs)) != 0) {
        parent.addChild("global_crs")->setText(Variant(global.toWkt(true)));
        context.requireVersion({2, 2, 1});
    }
}

void readAssetEntryChildren(const XmlElement& e, AssetBase& record)
{
    if (const XmlElement* t = e.findChild("transform")) {
        // An empty transform: no own transform, and so no component link.
        if (t->text().empty()) record.clearTransform();
        else record.setTransform(readTransformMatrix(*t));
    }
    if (const XmlElement* c = e.findChild("crs")) {
        const auto [crs, global] = readCrsPair(*c, e);
        record.setCrs(crs, global);
    }
    if (const XmlElement* r = e.findChild("reference")) {
        if (const XmlElement* t = r->findChild("transform")) record.setReferenceTransform(readTransformMatrix(*t));
        if (const XmlElement* c = r->findChild("crs")) {
            const auto [crs, global] = readCrsPair(*c, *r);
            record.setReferenceCrs(crs, global);
        }
    }
    if (const XmlElement* c = e.findChild("color")) record.setColor(parseColorRgba(c->text()));
    if (const XmlElement* b = e.findChild("block")) {
        if (const XmlElement* r = b->findChild("region")) record.setRegion(readRegion(r));
        if (const XmlElement* i = b->findChild("index")) {
            std::vector<int32_t> index;
            parseIntList(i->text(), index);
            record.setBlockIndex(index);
        }
        if (const XmlElement* n = b->findChild("node")) {
            std::vector<int32_t> node;
            parseIntList(n->text(), node);
            record.setBlockNode(node);
        }
    }
    if (const XmlElement* a = e.findChild("antenna")) record.setAntenna(readAntenna(a));
    if (const XmlElement* m = e.findChild("meta")) record.assignMeta(readMetaData(m));
}

void writeAssetEntryChildren(DocumentWriteContext& context, XmlElement& e, const AssetBase& record)
{
    if (!record.hasTransform()) e.addChild("transform");
    else if (const auto m = record.transform(); m != matrix4x4<double>::identity()) writeTransformMatrix(e, m);
    writeCrsPair(context, e, record.crs(), record.globalCrs());
    if (record.hasReference()) {
        XmlElement* r = e.addChild("reference");
        writeTransformMatrix(*r, record.referenceTransform());
        writeCrsPair(context, *r, record.referenceCrs(), record.referenceGlobalCrs());
    }
    if (record.hasColor()) {
        const auto c = record.color();
        e.addChild("color")->setText(Variant(formatColorHex({c[0], c[1], c[2], c[3]})));
    }
    const ChunkRegion region = record.region();
    const std::vector<int32_t> index = record.blockIndex(), node = record.blockNode();
    if (!region.isEmpty() || !index.empty() || !node.empty()) {
        XmlElement* b = e.addChild("block");
        if (!region.isEmpty()) writeRegion(b, region);
        if (!index.empty()) b->addChild("index")->setText(Variant(formatIntList(index)));
        if (!node.empty()) b->addChild("node")->setText(Variant(formatIntList(node)));
    }
    writeAntenna(&e, record.antenna());
    writeMetaData(&e, record.meta());
}

} // namespace

std::vector<std::shared_ptr<AssetBase>> readAssetList(DocumentWriteContext&, const XmlElement* element,
                                                      const std::shared_ptr<Chunk>& chunk, int type)
{
    std::vector<std::shared_ptr<AssetBase>> result;
    const AssetListKind* kind = assetListKind(type);
    if (!chunk || !kind) return result;
    if (!element) {
        const std::set<int> keys = chunk->assetKeys(type, 0);
        if (!keys.empty()) chunk->removeAssets(type, keys);
        return result;
    }
    const int nextId = intAttribute(*element, "next_id", -1);
    if (nextId != -1) chunk->setAssetNextKey(type, nextId);
    const int activeId = intAttribute(*element, "active_id", -1);

    std::set<int> groupsRead;
    if (const XmlElement* groups = element->findChild("groups")) {
        const int nextGroup = intAttribute(*groups, "next_id", -1);
        if (nextGroup != -1) chunk->setAssetGroupNextKey(type, nextGroup);
        const int activeGroup = intAttribute(*groups, "active_id", -1);
        for (const XmlElement* g : groups->findChildren("group")) {
            const int id = intAttribute(*g, "id", -1);
            if (id == -1) throw std::runtime_error("Missing asset group id");
            auto group = chunk->assetGroup(type, id);
            if (!group) group = chunk->addAssetGroup(type, id, nullptr);
            if (!group) throw std::runtime_error("Can't load asset group");
            group->setLabel(g->attribute("label", std::string()));
            if (const XmlElement* t = g->findChild("transform")) group->setTransform(readTransformMatrix(*t));
            if (const XmlElement* c = g->findChild("crs")) {
                const auto [crs, global] = readCrsPair(*c, *g);
                group->setCrs(crs, global);
            }
            if (const XmlElement* m = g->findChild("meta")) group->assignMeta(readMetaData(m));
            groupsRead.insert(id);
        }
        chunk->setActiveAssetGroup(type, activeGroup);
    }

    std::set<int> read;
    for (const XmlElement* e : element->findChildren(kind->entry)) {
        const int id = intAttribute(*e, "id", -1);
        const int groupId = intAttribute(*e, "group_id", -1);
        const int componentId = intAttribute(*e, "component_id", -1);
        const int trajectoryId = intAttribute(*e, "trajectory_id", -1);
        if (id == -1) throw std::runtime_error("Missing asset id");
        auto record = chunk->asset(type, id);
        if (!record) record = chunk->addAsset(type, id, nullptr);
        record->setLabel(e->attribute("label", std::string()));
        record->setEnabled(boolAttribute(*e, "enabled", true));
        if (groupId >= 0) record->setGroup(chunk->assetGroup(type, groupId));
        if (componentId >= 0) {
            const auto component = chunk->component(componentId);
            if (!component) throw std::runtime_error("Invalid asset.component_id: " + std::to_string(componentId));
            record->setComponent(component);
        }
        if (trajectoryId >= 0) {
            const auto trajectory = chunk->asset(36, trajectoryId);
            if (!trajectory) throw std::runtime_error("Invalid asset.trajectory_id: " + std::to_string(trajectoryId));
            record->setTrajectory(trajectory);
        }
        readAssetEntryChildren(*e, *record);
        read.insert(id);
        result.push_back(record);
    }
    std::set<int> missing;
    for (int key : chunk->assetKeys(type, 0))
        if (!read.count(key)) missing.insert(key);
    if (!missing.empty()) chunk->removeAssets(type, missing);
    std::set<int> missingGroups;
    for (int key : chunk->assetGroupKeys(type))
        if (!groupsRead.count(key)) missingGroups.insert(key);
    if (!missingGroups.empty()) chunk->removeAssetGroups(type, missingGroups);
    chunk->setActiveAsset(type, activeId);
    return result;
}

XmlElement* writeAssetList(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk,
                           int type)
{
    const AssetListKind* kind = assetListKind(type);
    if (!chunk || !kind) return nullptr;
    const auto records = chunk->assets(type, 0);
    if (records.empty()) return nullptr;
    XmlElement* list = parent.addChild(kind->list);
    list->setAttribute("next_id", std::to_string(chunk->assetNextKey(type)));
    if (chunk->activeAssetKey(type) != -1) list->setAttribute("active_id", std::to_string(chunk->activeAssetKey(type)));
    const auto groups = chunk->assetGroups(type);
    if (!groups.empty()) {
        XmlElement* g = list->addChild("groups");
        g->setAttribute("next_id", std::to_string(chunk->assetGroupNextKey(type)));
        if (chunk->activeAssetGroupKey(type) != -1)
            g->setAttribute("active_id", std::to_string(chunk->activeAssetGroupKey(type)));
        for (const auto& group : groups) {
            XmlElement* e = g->addChild("group");
            e->setAttribute("id", std::to_string(group->key()));
            e->setAttribute("label", group->label());
            if (group->hasTransform()) writeTransformMatrix(*e, group->transform());
            writeCrsPair(context, *e, group->crs(), group->globalCrs());
            writeMetaData(e, group->meta());
        }
    }
    for (const auto& record : records) {
        XmlElement* e = list->addChild(kind->entry);
        e->setAttribute("id", std::to_string(record->key()));
        if (const auto component = record->component()) e->setAttribute("component_id", std::to_string(component->key()));
        if (const auto trajectory = record->trajectory())
            if (!(context.documentVersion < DocumentVersion{2, 0, 0}))
                e->setAttribute("trajectory_id", std::to_string(trajectory->key()));
        if (!record->label().empty()) e->setAttribute("label", record->label());
        if (const auto group = record->group()) e->setAttribute("group_id", std::to_string(group->key()));
        if (!record->enabled()) e->setAttribute("enabled", std::string("false"));
        writeAssetEntryChildren(context, *e, *record);
    }
    return list;
}

// ---- frames list ----

std::vector<std::shared_ptr<Frame>> readFrames(DocumentWriteContext& context, const XmlElement* element,
                                               const std::shared_ptr<Chunk>& chunk)
{
    std::vector<std::shared_ptr<Frame>> result;
    if (!element || !chunk) return result;
    if (!context.includes(DocumentSection::FrameList) && !context.includes(DocumentSection::FrameContents))
        return result;
    context.frameKeys.clear();
    const int nextId = keyAttribute(*element, "frames", "next_id", -1);
    if (nextId != -1) chunk->setNextFrameKey(nextId);
    const std::string chunkPath = chunk->path();
    for (const XmlElement* e : element->findChildren("frame")) {
        const int id = keyAttribute(*e, "frame", "id", -1);
        if (id == -1) throw std::runtime_error("Missing frame id");
        auto frame = chunk->frame(id);
        if (!frame) frame = chunk->addFrame(id, nullptr);
        const std::string path = e->attribute("path", std::string());
        if (!path.empty()) {
            const std::string resolved = makeAbsoluteLocation(path, chunkPath, false);
            requirePathInside(resolved, context.dataFolder, "frame.path");
            frame->setPath(resolved);
            frame->setLoaded(false);
            frame->markDataModified(false);
        }
        result.push_back(frame);
        context.frameKeys.insert(id);
    }
    std::set<int> missing;
    for (int key : chunk->frameKeys())
        if (!context.frameKeys.count(key)) missing.insert(key);
    if (!missing.empty()) chunk->removeFrames(missing);

    if (context.includes(DocumentSection::FrameContents))
        for (const XmlElement* e : element->findChildren("frame")) {
            const int id = intAttribute(*e, "id", -1);
            if (id == -1) throw std::runtime_error("Missing frame id");
            if (const auto frame = chunk->frame(id))
                if (e->childCount() > 0) readFrame(context, e, frame, frame->path());
        }
    return result;
}

XmlElement* writeFrames(DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Chunk>& chunk,
                        const std::string& basePath)
{
    if (!chunk) return nullptr;
    if (!context.includes(DocumentSection::FrameList) && !context.includes(DocumentSection::FrameContents))
        return nullptr;
    const auto frames = chunk->frames();
    if (frames.empty()) return nullptr;
    XmlElement* element = parent.addChild("frames");
    element->setAttribute("next_id", std::to_string(chunk->nextFrameKey()));
    for (const auto& frame : frames) {
        XmlElement* e = element->addChild("frame");
        e->setAttribute("id", std::to_string(frame->key()));
        if (!basePath.empty()) e->setAttribute("path", makeRelativePath(frame->path(), basePath, false));
        if (context.includes(DocumentSection::FrameContents)) writeFrame(context, e, frame, basePath);
    }
    return element;
}

void setAntennaReferences(Chunk& chunk, const vector3<double>& location, const vector3<double>& angles)
{
    for (const auto& sensor : chunk.sensors(0)) {
        AntennaOffset antenna = sensor->antenna();
        antenna.location.reference = location;
        antenna.location.hasReference = true;
        antenna.location.fixed = true;
        antenna.rotation.reference = angles;
        antenna.rotation.hasReference = true;
        antenna.rotation.fixed = true;
        sensor->setAntenna(antenna);
    }
}

} // namespace omb
