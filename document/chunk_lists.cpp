// The chunk's list counters, the removal of chunk-level objects with what
// depends on them, and copying a chunk with its frames and asset data.

#include <stdexcept>

#include "document/asset.h"
#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "document/frame.h"
#include "document/group.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/errors.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/workspace/workspace.h"

namespace omb {

// ---------------------------------------------------------------- next keys

#define OMB_NEXT_KEY(Name, list)                                                                                       \
    int Chunk::next##Name##Key() const                                                                                 \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(mutex());                                                                     \
        return list.nextKey();                                                                                         \
    }                                                                                                                  \
    void Chunk::setNext##Name##Key(int key)                                                                            \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(mutex());                                                                     \
        list.setNextKey(key);                                                                                          \
    }

OMB_NEXT_KEY(Frame, frameList_)
OMB_NEXT_KEY(Sensor, sensorList_)
OMB_NEXT_KEY(Component, componentList_)
OMB_NEXT_KEY(Camera, cameraList_)
OMB_NEXT_KEY(CameraGroup, cameraGroupList_)
OMB_NEXT_KEY(CameraTrack, cameraTrackList_)
OMB_NEXT_KEY(Marker, markerList_)
OMB_NEXT_KEY(MarkerGroup, markerGroupList_)
OMB_NEXT_KEY(Scalebar, scalebarList_)
OMB_NEXT_KEY(ScalebarGroup, scalebarGroupList_)

#undef OMB_NEXT_KEY

int Chunk::assetGroupNextKey(int type) const
{
    std::lock_guard<std::mutex> lock(mutex());
    const auto it = assetGroupLists_.find(type);
    return it == assetGroupLists_.end() ? 0 : it->second.nextKey();
}

// ---------------------------------------------------------------- removal

void Chunk::removeSensors(const std::set<int>& keys)
{
    if (keys.empty()) return;
    // A master sensor goes with its slaves: none is left naming a missing master.
    std::set<int> removed = keys;
    for (const auto& s : sensors(0))
        if (s->hasMaster() && keys.count(s->masterKey())) removed.insert(s->key());
    std::set<int> markers;
    for (const auto& m : this->markers(0))
        if (const auto s = m->sensor(); s && removed.count(s->key())) markers.insert(m->key());
    if (!markers.empty()) removeMarkers(markers);
    {
        std::lock_guard<std::mutex> lock(mutex());
        sensorList_.removeKeys(removed);
    }
    setModified(true, ChunkChange::sensors);
}

void Chunk::removeComponents(const std::set<int>& keys)
{
    if (keys.empty()) return;
    for (const auto& c : cameras(0))
        if (const auto comp = c->component(); comp && keys.count(comp->key())) c->setComponent(nullptr);
    for (const auto& a : allAssets())
        if (const auto comp = a->component(); comp && keys.count(comp->key())) a->setComponent(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex());
        componentList_.removeKeys(keys);
    }
    setModified(true, ChunkChange::components);
}

void Chunk::removeCameras(const std::set<int>& keys, const ProgressCallback& progress)
{
    // A master camera goes with its slaves.
    std::set<int> removed = keys;
    const auto given = camerasWithKeys(keys);
    for (const auto& c : given)
        for (int slave : c->slaveKeys()) removed.insert(slave);
    std::set<int> scalebars;
    for (const auto& s : this->scalebars(0)) {
        const auto a = s->camera1(), b = s->camera2();
        if ((a && removed.count(a->key())) || (b && removed.count(b->key()))) scalebars.insert(s->key());
    }
    if (!scalebars.empty()) removeScalebars(scalebars);
    const auto frames = loadedFrames();
    for (size_t i = 0; i < frames.size(); ++i) {
        const ProgressAdaptor part(progress, 100.0 * i / frames.size(), 100.0 * (i + 1) / frames.size());
        frames[i]->removeCameras(removed, part);
    }
    // A removed slave leaves its master's list of slaves.
    for (const auto& c : given)
        if (c->hasMaster() && !removed.count(c->masterKey())) c->setMaster(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex());
        cameraList_.removeKeys(removed);
    }
    setModified(true, ChunkChange::cameras);
}

void Chunk::removeCameraGroups(const std::set<int>& keys)
{
    std::set<int> members;
    for (const auto& c : cameras(0))
        if (const auto g = c->group(); g && keys.count(g->key())) members.insert(c->key());
    if (!members.empty()) removeCameras(members, ProgressCallback());
    {
        std::lock_guard<std::mutex> lock(mutex());
        cameraGroupList_.removeKeys(keys);
    }
    setModified(true, ChunkChange::cameraGroups);
}

void Chunk::removeCameraTracks(const std::set<int>& keys)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        cameraTrackList_.removeKeys(keys);
    }
    setModified(true, ChunkChange::cameraTracks);
}

void Chunk::removeMarkers(const std::set<int>& keys)
{
    std::set<int> scalebars;
    for (const auto& s : this->scalebars(0)) {
        const auto a = s->marker1(), b = s->marker2();
        if ((a && keys.count(a->key())) || (b && keys.count(b->key()))) scalebars.insert(s->key());
    }
    if (!scalebars.empty()) removeScalebars(scalebars);
    for (const auto& frame : loadedFrames()) frame->removeMarkers(keys);
    {
        std::lock_guard<std::mutex> lock(mutex());
        markerList_.removeKeys(keys);
    }
    setModified(true, ChunkChange::markers);
}

void Chunk::removeMarkerGroups(const std::set<int>& keys)
{
    std::set<int> members;
    for (const auto& m : markers(0))
        if (const auto g = m->group(); g && keys.count(g->key())) members.insert(m->key());
    if (!members.empty()) removeMarkers(members);
    {
        std::lock_guard<std::mutex> lock(mutex());
        markerGroupList_.removeKeys(keys);
    }
    setModified(true, ChunkChange::markerGroups);
}

void Chunk::removeScalebars(const std::set<int>& keys)
{
    for (const auto& frame : loadedFrames()) frame->removeScalebars(keys);
    {
        std::lock_guard<std::mutex> lock(mutex());
        scalebarList_.removeKeys(keys);
    }
    setModified(true, ChunkChange::scalebars);
}

void Chunk::removeScalebarGroups(const std::set<int>& keys)
{
    std::set<int> members;
    for (const auto& s : scalebars(0))
        if (const auto g = s->group(); g && keys.count(g->key())) members.insert(s->key());
    if (!members.empty()) removeScalebars(members);
    {
        std::lock_guard<std::mutex> lock(mutex());
        scalebarGroupList_.removeKeys(keys);
    }
    setModified(true, ChunkChange::scalebarGroups);
}

void Chunk::removeAssets(int type, const std::set<int>& keys)
{
    if (type == 36)
        for (const auto& a : assets(22, 0))
            if (const auto t = a->trajectory(); t && keys.count(t->key())) a->setTrajectory(nullptr);
    for (const auto& frame : loadedFrames()) frame->removeAssets(type, keys);
    bool listed = false;
    {
        std::lock_guard<std::mutex> lock(mutex());
        const auto it = assetLists_.find(type);
        if (it != assetLists_.end()) {
            it->second.removeKeys(keys);
            listed = true;
        }
    }
    if (listed) setModified(true, ChunkChange::assets);
}

void Chunk::removeAssetGroups(int type, const std::set<int>& keys)
{
    std::set<int> members;
    for (const auto& a : assets(type, 0))
        if (const auto g = a->group(); g && keys.count(g->key())) members.insert(a->key());
    if (!members.empty()) removeAssets(type, members);
    bool listed = false;
    {
        std::lock_guard<std::mutex> lock(mutex());
        const auto it = assetGroupLists_.find(type);
        if (it != assetGroupLists_.end()) {
            it->second.removeKeys(keys);
            listed = true;
        }
    }
    if (listed) setModified(true, ChunkChange::assetGroups);
}

// ---------------------------------------------------------------- copies

namespace {

// A copy of the asset put into the target frame under the key. Assets
// whose class copies itself do so; a mesh model with unsaved changes is
// copied in memory, one whose data lie in its archive by copying the archive.
void copyAssetInto(const std::shared_ptr<Asset>& asset, const std::shared_ptr<Frame>& target, int key,
                   const ProgressCallback& progress)
{
    if (asset->copy(target, key, progress)) return;
    const auto model = std::dynamic_pointer_cast<MeshModel>(asset);
    if (!model) return;
    std::shared_ptr<MeshModel> copy;
    if (model->isModified() || model->storagePath().empty()) {
        copy = makeSharedMeshModel();
        if (const auto mesh = model->model(false)) copy->setModel(std::make_shared<Mesh>(*mesh));
        for (const auto& texture : model->textures()) {
            copy->createTexture(texture->key(), texture->type(), texture);
            for (const size_t page : model->pageIndexesByKey(texture->key()))
                copy->setPageImageByKey(texture->key(), page, model->pageImageByKey(texture->key(), page, false));
        }
        for (int type = 0; type <= 5; ++type) {
            const auto t = static_cast<Model::TextureType>(type);
            if (model->activeKeyOfType(t) >= 0) copy->setActiveTexture(t, model->activeKeyOfType(t));
        }
        copy->setMeshFaceSize(model->meshFaceSize());
        copy->setBands(model->bands());
        copy->setDataType(model->dataType());
        copy->setOwnColor(model->ownColor());
        copy->setBlock(model->blockIndex(), model->blockNode());
        copy->copyMetaFrom(*model);
        copy->setRegion(model->region());
    } else {
        const std::string folder = target->dataFolder("model");
        if (folder.empty()) throw std::runtime_error("Empty frame path");
        const std::string path = folder + "/" + fileName(model->storagePath());
        if (!copyFile(model->storagePath(), path, progress)) throw file_io_error("Can't copy file: " + path);
        copy = makeSharedMeshModel(path);
    }
    target->setAsset(MeshModel::kTypeIndex, key, copy);
}

} // namespace

void Chunk::copyFrom(const Chunk& source)
{
    ChunkObject::copyFrom(source);
    setNextFrameKey(source.nextFrameKey());
    setReferenceAngles(source.referenceAngles());
    setTransform(source.transform());
    setRegion(source.region());
    setPrimaryChannel(source.primaryChannel());
    setImageBrightness(source.imageBrightness());
    setImageContrast(source.imageContrast());
    setAccuracy(source.accuracy());
    // Both records are replaced, never changed in place: sharing them is a copy.
    setColorTransform(source.colorTransform());
    setCirCalibration(source.cirCalibration());

    for (const auto& s : source.sensors(0)) addSensor(s->key(), s);
    for (const auto& c : source.components(0)) addComponent(c->key(), c);
    for (const auto& g : source.allAssetGroups()) addAssetGroup(g->assetType(), g->key(), g);
    for (const auto& a : source.allAssets()) {
        auto copy = addAsset(a->assetType(), a->key(), a);
        if (const auto c = a->component()) copy->setComponent(component(c->key()));
        if (const auto g = a->group()) copy->setGroup(assetGroup(a->assetType(), g->key()));
        if (const auto t = a->trajectory()) copy->setTrajectory(asset(36, t->key()));
    }
    for (const auto& g : source.cameraGroups(0)) addCameraGroup(g->key(), g);
    for (const auto& c : source.cameras(0)) {
        auto copy = addCamera(c->key(), c);
        if (const auto s = c->sensor()) copy->setSensor(sensor(s->key()));
        if (const auto comp = c->component()) copy->setComponent(component(comp->key()));
        if (const auto g = c->group()) copy->setGroup(cameraGroup(g->key()));
        if (const auto a = c->scanAsset()) copy->setScanAsset(asset(a->assetType(), a->key()));
    }
    // Rigs once every camera is there: a master may come after its slaves.
    for (const auto& c : source.cameras(0x10))
        if (const auto m = camera(c->masterKey())) camera(c->key())->setMaster(m);
    for (const auto& t : source.cameraTracks()) {
        auto copy = addCameraTrack(t->key(), t);
        copy->setKeyframeKeys(t->keyframeKeys());
    }
    for (const auto& g : source.markerGroups(0)) addMarkerGroup(g->key(), g);
    for (const auto& m : source.markers(0)) {
        auto copy = addMarker(m->key(), m);
        if (const auto s = m->sensor()) copy->setSensor(sensor(s->key()));
        if (const auto g = m->group()) copy->setGroup(markerGroup(g->key()));
    }
    for (const auto& g : source.scalebarGroups(0)) addScalebarGroup(g->key(), g);
    for (const auto& s : source.scalebars(0)) {
        std::shared_ptr<ScalebarBase> copy;
        if (s->marker1() && s->marker2())
            copy = addScalebar(s->key(), marker(s->marker1()->key()), marker(s->marker2()->key()));
        else if (s->camera1() && s->camera2())
            copy = addScalebar(s->key(), camera(s->camera1()->key()), camera(s->camera2()->key()));
        if (!copy) continue;
        copy->copyFrom(*s);
        if (const auto g = s->group()) copy->setGroup(scalebarGroup(g->key()));
    }
    if (source.activeCameraTrackKey() != -1) setActiveCameraTrack(source.activeCameraTrackKey());
    setNextSensorKey(source.nextSensorKey());
    setNextComponentKey(source.nextComponentKey());
    setNextCameraKey(source.nextCameraKey());
    setNextCameraGroupKey(source.nextCameraGroupKey());
    setNextCameraTrackKey(source.nextCameraTrackKey());
    setNextMarkerKey(source.nextMarkerKey());
    setNextMarkerGroupKey(source.nextMarkerGroupKey());
    setNextScalebarKey(source.nextScalebarKey());
    setNextScalebarGroupKey(source.nextScalebarGroupKey());
    for (const auto& a : source.allAssets()) {
        const int type = a->assetType();
        setAssetNextKey(type, source.assetNextKey(type));
        if (source.activeAssetKey(type) != -1) setActiveAsset(type, source.activeAssetKey(type));
    }
    for (const auto& g : source.allAssetGroups()) {
        const int type = g->assetType();
        setAssetGroupNextKey(type, source.assetGroupNextKey(type));
        if (source.activeAssetGroupKey(type) != -1) setActiveAssetGroup(type, source.activeAssetGroupKey(type));
    }
}

double Chunk::copyWeight()
{
    double weight = 1;
    for (const auto& frame : loadedFrames()) weight += 1 + static_cast<double>(frame->memoryUsage());
    return weight;
}

std::shared_ptr<Chunk> Chunk::duplicate(const std::shared_ptr<Workspace>& workspace, int key,
                                        const ProgressCallback& progress)
{
    const auto self = selfAs<Chunk>();
    const auto copy = workspace->createChunk(key, self);
    const auto sources = loadedFrames();
    for (const auto& frame : sources) copy->addFrame(frame->key(), frame);
    double total = 0;
    std::vector<double> weights;
    for (const auto& frame : sources) {
        weights.push_back(1 + static_cast<double>(frame->memoryUsage()));
        total += weights.back();
    }
    double done = 0;
    for (size_t i = 0; i < sources.size(); ++i) {
        const ProgressAdaptor range(progress, 100 * done / total, 100 * (done + weights[i]) / total);
        done += weights[i];
        const auto target = copy->frame(sources[i]->key());
        if (!target) continue;
        for (const auto& asset : sources[i]->allAssets()) {
            if (asset->typeIndex() == Thumbnails::kTypeIndex && !asset->isModified() && asset->storagePath().empty())
                continue; // the empty thumbnails that every new frame starts with
            copyAssetInto(asset, target, asset->key(), range);
        }
        range.progress(100);
    }
    return copy;
}

std::shared_ptr<Chunk> Chunk::copy(const std::shared_ptr<Workspace>& workspace, int key,
                                   const ProgressCallback& progress)
{
    return duplicate(workspace, key, progress);
}

} // namespace omb
