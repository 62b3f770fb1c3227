// Repairs after a chunk's lists are read: camera rigs get a camera for each
// plane of their sensor rig, aligned cameras without a component join one, fiducial records read with a sensor become fiducial
// marks, and keyframe cameras of documents before 1.6 get their axes flipped.

#include <set>
#include <stdexcept>

#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/xml/chunk_element.h"

namespace omb {

void completeCameraRigs(const std::shared_ptr<Chunk>& chunk)
{
    for (const auto& master : chunk->cameras(0x8)) {
        const auto sensor = master->sensor();
        if (!sensor) continue;
        std::set<int> used;
        for (const auto& camera : master->rigCameras())
            if (const auto s = camera->sensor()) used.insert(s->key());
        for (const auto& plane : sensor->planes()) {
            if (used.count(plane->key())) continue;
            const auto camera = chunk->addCamera();
            camera->setMaster(master);
            camera->setSensor(plane);
            camera->setLabel(master->label());
        }
    }
}

void assignCamerasToComponent(const std::shared_ptr<Chunk>& chunk)
{
    // Aligned (0x2) regular (0x40) cameras that are no scan stations (0x100),
    // with the whole rig of each.
    std::set<int> keys = chunk->cameraKeys(0x142);
    for (const auto& camera : chunk->camerasWithKeys(keys))
        for (const auto& member : camera->rigCameras()) keys.insert(member->key());
    std::shared_ptr<Component> target;
    for (const auto& camera : chunk->camerasWithKeys(keys)) {
        if (camera->component()) continue;
        if (!target) target = chunk->activeComponent();
        if (!target) {
            const ChunkTransform transform = chunk->transform();
            const ChunkRegion region = chunk->region();
            target = chunk->addComponent();
            target->setTransform(transform);
            target->setRegion(region);
        }
        camera->setComponent(target);
    }
}

void addSensorFiducials(const std::shared_ptr<Sensor>& sensor, const std::vector<PendingFiducial>& fiducials)
{
    const auto chunk = sensor->chunk();
    if (!chunk) throw std::runtime_error("Null chunk");
    for (const PendingFiducial& f : fiducials) {
        auto marker = chunk->addMarker();
        marker->setType(MarkerBase::Fiducial);
        marker->setLabel(f.label);
        MarkerReference r;
        r.location = {f.x, -f.y, 1.0};
        r.locationSet = true;
        marker->setReference(r);
        marker->setSensor(sensor);
    }
}

void applyPendingFiducials(DocumentWriteContext& context, const std::shared_ptr<Chunk>& chunk)
{
    for (const auto& [key, fiducials] : context.pendingFiducials)
        if (const auto sensor = chunk->sensor(key)) addSensorFiducials(sensor, fiducials);
    context.pendingFiducials.clear();
}

void upgradeKeyframeTransforms(const std::shared_ptr<Chunk>& chunk, const DocumentVersion& version)
{
    if (version.isValid() && version >= DocumentVersion(1, 6, -1)) return;
    for (const auto& camera : chunk->cameras(0x80)) {
        if (!camera->isAligned()) continue;
        matrix4x4<double> m = camera->storedTransform();
        for (int i = 0; i < 4; ++i) {
            m.m[4 * i + 1] = -m.m[4 * i + 1];
            m.m[4 * i + 2] = -m.m[4 * i + 2];
        }
        camera->setTransform(m);
    }
}

} // namespace omb
