// The "frame" element: frame cameras and markers, and the paths of the
// frame's asset archives, from which the asset objects are built.

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "base/fs/relative_path.h"
#include "document/asset.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/mesh/mesh_model.h"
#include "document/xml/archived_asset.h"
#include "document/xml/chunk_element.h"
#include "document/xml/elements.h"

namespace omb {

namespace {

struct AssetPathKind {
    const char* name;
    int section;
    int type;
    bool keyed;
};

// In the order writeFrame writes them.
constexpr AssetPathKind kAssetPaths[] = {
    {"images", DocumentSection::Images, 28, false},
    {"masks", DocumentSection::Masks, 29, true},
    {"thumbnails", DocumentSection::Thumbnails, 31, false},
    {"point_cloud", DocumentSection::TiePoints, 21, false},
    {"depth_maps", DocumentSection::DepthMaps, 30, true},
    {"trajectory", DocumentSection::Trajectories, 36, true},
    {"dense_cloud", DocumentSection::PointClouds, 22, true},
    {"model", DocumentSection::Models, 23, true},
    {"tiled_model", DocumentSection::TiledModels, 25, true},
    {"elevation", DocumentSection::Elevations, 26, true},
    {"orthomosaic", DocumentSection::Orthomosaics, 27, true},
    {"shapes", DocumentSection::Shapes, 19, false},
    {"contours", DocumentSection::Contours, 19, false},
};

std::shared_ptr<Asset> makeAsset(int type, const std::string& path)
{
    if (type == 23) return makeSharedMeshModel(path);
    return std::make_shared<ArchivedAsset>(type, path);
}

// The data folder of the project that holds the frame.
std::string frameDataFolder(const DocumentWriteContext& context)
{
    return context.dataFolder;
}

void readFrameMarkers(const XmlElement& element, const std::shared_ptr<Frame>& frame)
{
    for (const XmlElement* m : element.findChildren("marker")) {
        const int id = intAttribute(*m, "marker_id", -1);
        if (id == -1) throw std::runtime_error("Missing marker id");
        const auto marker = frame->marker(id);
        if (!marker) throw std::runtime_error("Invalid marker.marker_id: " + std::to_string(id));
        for (const XmlElement* l : m->findChildren("location")) {
            const int cameraId = intAttribute(*l, "photo_id", intAttribute(*l, "camera_id", -1));
            const int cloudId = intAttribute(*l, "dense_cloud_id", -1);
            MarkerProjectionKey key;
            if (cameraId < 0) {
                if (cloudId < 0) throw std::runtime_error("Missing camera id");
                key = {22, cloudId};
            } else {
                // Older documents name a rig camera by its master and its plane.
                const auto camera = planeCamera(*frame, cameraId, intAttribute(*l, "plane", -1));
                if (!camera) throw std::runtime_error("Invalid camera id");
                key = {6, camera->key()};
            }
            marker->setProjection(key, readMarkerProjection(*l));
        }
        if (const XmlElement* meta = m->findChild("meta")) marker->assignMeta(readMetaData(meta));
        for (const XmlElement* c : m->findChildren("position_covariance")) {
            matrix3x3<double> covariance;
            if (parseDoubles(c->text(), covariance.m, 9)) marker->setPositionCovariance(covariance);
        }
    }
}

void writeFrameMarkers(const DocumentWriteContext& context, XmlElement& parent, const std::shared_ptr<Frame>& frame)
{
    const auto markers = frame->markers(0);
    if (markers.empty()) return;
    // Older documents name a rig camera by its master and its plane.
    const auto chunk = frame->chunk();
    const bool legacy = context.documentVersion < DocumentVersion{1, 4, 0} && chunk && chunk->cameraCount(0x10) > 0;
    XmlElement* element = parent.addChild("markers");
    for (const auto& marker : markers) {
        XmlElement* m = element->addChild("marker");
        m->setAttribute("marker_id", std::to_string(marker->key()));
        for (const auto& key : marker->projectionKeys()) {
            const MarkerProjection p = marker->projection(key);
            XmlElement* l = nullptr;
            if (key.first == Camera::kTypeIndex) {
                const auto camera = frame->camera(key.second);
                if (!camera) continue; // the camera is gone
                l = m->addChild("location");
                // A camera without a sensor has no plane: it is named by its own key.
                auto base = legacy ? camera->cameraBase() : nullptr;
                if (base && !base->sensor()) base = nullptr;
                const int named = base && base->hasMaster() ? base->masterKey() : key.second;
                l->setAttribute("camera_id", std::to_string(named));
                if (base) l->setAttribute("plane", std::to_string(camera->planeIndex()));
            } else if (key.first == 22) {
                l = m->addChild("location");
                l->setAttribute("dense_cloud_id", std::to_string(key.second));
            } else {
                continue;
            }
            l->setAttribute("pinned", std::string(boolText(p.pinned)));
            if (p.valid) {
                l->setAttribute("x", formatFloat9(p.x));
                l->setAttribute("y", formatFloat9(p.y));
                if (p.z != 0) l->setAttribute("z", formatFloat9(p.z));
                if (p.dx != 0 || p.dy != 0 || p.dz != 0) {
                    l->setAttribute("dx", formatFloat9(p.dx));
                    l->setAttribute("dy", formatFloat9(p.dy));
                }
                if (p.dz != 0) l->setAttribute("dz", formatFloat9(p.dz));
                if (p.size != 0) l->setAttribute("size", formatFloat9(p.size));
                if (p.time != 0) l->setAttribute("time", formatDouble17(p.time));
            } else {
                l->setAttribute("valid", std::string("false"));
            }
        }
        writeMetaData(m, marker->meta());
        const matrix3x3<double> covariance = marker->positionCovariance();
        if (std::any_of(std::begin(covariance.m), std::end(covariance.m), [](double v) { return v != 0; }))
            m->addChild("position_covariance", Variant(formatDoubles(covariance.m, 9)));
    }
}

} // namespace

MarkerProjection readMarkerProjection(const XmlElement& l)
{
    MarkerProjection p;
    auto f = [&](const char* name) { return static_cast<float>(doubleAttribute(l, name, 0)); };
    p.x = f("x");
    p.y = f("y");
    p.z = f("z");
    p.dx = f("dx");
    p.dy = f("dy");
    p.dz = f("dz");
    p.size = f("size");
    p.time = doubleAttribute(l, "time", 0);
    p.pinned = boolAttribute(l, "pinned", false);
    p.valid = boolAttribute(l, "valid", true);
    return p;
}

bool readFrame(DocumentWriteContext& context, const XmlElement* element, const std::shared_ptr<Frame>& frame,
               const std::string& basePath)
{
    if (!element || !frame) return true;
    const auto chunk = frame->chunk();
    if (!chunk) return false;
    std::string shapesPath, contoursPath;
    for (const XmlElement* child : element->children()) {
        if (child->name() == "cameras") {
            readFrameCameras(context, child, frame, basePath);
            continue;
        }
        if (child->name() == "markers") {
            if (context.includes(DocumentSection::Markers)) readFrameMarkers(*child, frame);
            continue;
        }
        const AssetPathKind* kind = nullptr;
        for (const AssetPathKind& k : kAssetPaths)
            if (child->name() == k.name) kind = &k;
        if (!kind || !context.includes(kind->section)) continue;
        const std::string stored = child->attribute("path", std::string());
        if (stored.empty()) continue;
        const std::string path = makeAbsoluteLocation(stored, basePath, false);
        // The asset's archive is written and its folder removed by later
        // saves: it must lie in this project's folder.
        requirePathInside(path, frameDataFolder(context), std::string(kind->name) + ".path");
        if (kind->type == 19) {
            (kind->section == DocumentSection::Shapes ? shapesPath : contoursPath) = path;
            continue;
        }
        if (kind->keyed) {
            // The key is read as an unsigned number; one that does not fit a
            // key names nothing the chunk can hold.
            const int64_t id = std::max<int64_t>(0, std::strtoll(child->attribute("id", std::string("0")).c_str(), nullptr, 10));
            if (id > INT32_MAX) throw std::runtime_error(std::string("Invalid ") + kind->name + ".id: " + std::to_string(id));
            const int key = static_cast<int>(id);
            if (!chunk->asset(kind->type, key)) chunk->addAsset(kind->type, key, nullptr);
            frame->setAsset(kind->type, key, makeAsset(kind->type, path));
        } else {
            frame->addAsset(kind->type, makeAsset(kind->type, path));
        }
    }
    if (!shapesPath.empty() || !contoursPath.empty())
        frame->addAsset(19, std::make_shared<ArchivedAsset>(19, shapesPath, contoursPath));
    return true;
}

bool writeFrame(DocumentWriteContext& context, XmlElement* element, const std::shared_ptr<Frame>& frame,
                const std::string& basePath)
{
    if (!element || !frame) return false;
    context.requireVersion({1, 2, 0});
    if (!frame->cameraKeys(0x10).empty()) context.requireVersion({1, 4, 0});
    bool timed = false;
    for (const auto& marker : frame->markers(0))
        for (const auto& key : marker->projectionKeys()) timed = timed || marker->projection(key).time != 0;
    if (timed) context.requireVersion({2, 3, 0});
    writeFrameCameras(context, *element, frame, basePath);
    if (context.includes(DocumentSection::Markers)) writeFrameMarkers(context, *element, frame);
    auto relative = [&](const std::string& path) { return makeRelativePath(path, basePath, false); };
    for (const AssetPathKind& k : kAssetPaths) {
        if (k.section == DocumentSection::Contours || !context.includes(k.section)) continue;
        auto write = [&](const std::shared_ptr<Asset>& asset) {
            XmlElement* e = element->addChild(k.name);
            if (k.keyed) e->setAttribute("id", std::to_string(asset->key()));
            if (!basePath.empty() && !asset->storagePath().empty()) e->setAttribute("path", relative(asset->storagePath()));
        };
        if (k.keyed) {
            for (const auto& asset : frame->assets(k.type, 0)) write(asset);
        } else if (const auto asset = frame->asset(k.type)) {
            write(asset);
        }
    }
    return true;
}

} // namespace omb
