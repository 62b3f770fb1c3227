#include "document/component.h"

#include <gtest/gtest.h>

#include <limits>

#include "document/asset_base.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/group.h"
#include "document/marker_base.h"
#include "document/metadata_values.h"
#include "document/sensor.h"
#include "document/testing/signal_log.h"

namespace omb {
namespace {

using testing::SignalLog;

TEST(Component, SetTransformAndRegionReportOncePerChange)
{
    auto chunk = makeChunk();
    chunk->addComponent();
    auto c = chunk->addComponent(); // not active
    ChunkTransform t;
    t.setScale(3);
    SignalLog log;
    c->setTransform(t);
    c->setTransform(t);
    ChunkRegion r;
    r.size = {1, 2, 3};
    c->setRegion(r);
    c->setRegion(r);
    EXPECT_EQ(log.masksOf(c.get()), (std::vector<int>{0x100, 0x200}));
    EXPECT_EQ(chunk->transform(), ChunkTransform()); // not the active component

    ChunkTransform bad = t;
    bad.scale = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(c->setTransform(bad), std::runtime_error);
    EXPECT_EQ(c->transform(), t);
    c->resetRegion();
    EXPECT_EQ(c->region(), ChunkRegion());
}

TEST(Component, CopyCarriesTheWholePartition)
{
    auto chunk = makeChunk();
    auto source = chunk->addComponent();
    ComponentPartition tree;
    tree.items = {{6, 1}, {22, 4}};
    tree.children.push_back(ComponentPartition{{{6, 9}}, {}});
    source->setPartition(tree);
    ChunkTransform t;
    t.translationSet = true;
    source->setTransform(t);
    source->setLabel("Source");
    auto copy = chunk->addComponent(source);
    EXPECT_EQ(copy->partition(), tree);
    EXPECT_EQ(copy->transform(), t);
    EXPECT_EQ(copy->label(), "Source");

    auto orphan = chunk->addComponent();
    chunk.reset();
    EXPECT_FALSE(orphan->matches(0x1));
    EXPECT_TRUE(orphan->matches(0));
}

TEST(CameraGroup, TypeReportsEvenWhenUnchanged)
{
    auto chunk = makeChunk();
    auto group = chunk->addCameraGroup();
    SignalLog log;
    group->setType(CameraGroup::Folder);
    EXPECT_EQ(log.masksOf(group.get()), (std::vector<int>{0x100}));
    EXPECT_TRUE(group->matches(0x4));
    EXPECT_FALSE(group->matches(0x8));
    group->setEnabled(false);
    EXPECT_FALSE(group->matches(0x1));
}

TEST(MarkerBase, SettersAndFilter)
{
    auto chunk = makeChunk();
    auto marker = chunk->addMarker();
    SignalLog log;
    marker->setType(MarkerBase::Regular);
    EXPECT_TRUE(log.masksOf(marker.get()).empty());
    marker->setType(MarkerBase::Fiducial);
    auto group = chunk->addMarkerGroup();
    marker->setGroup(group);
    auto sensor = chunk->addSensor();
    marker->setSensor(sensor);
    MarkerReference ref;
    ref.location = {1, 2, 3};
    ref.locationSet = true;
    marker->setReference(ref);
    EXPECT_EQ(log.masksOf(marker.get()), (std::vector<int>{0x100, 0x200, 0x400, 0x800}));
    EXPECT_TRUE(marker->matches(0x4 | 0x8));
    EXPECT_FALSE(marker->matches(0x1));
    EXPECT_FALSE(marker->matches(0x10));

    auto copy = chunk->addMarker(marker);
    EXPECT_EQ(copy->type(), MarkerBase::Fiducial);
    EXPECT_EQ(copy->reference(), ref);
    EXPECT_FALSE(copy->sensor());
    EXPECT_FALSE(copy->group());

    // The group is held weakly.
    EXPECT_EQ(marker->group(), group);
    group.reset();
    chunk.reset();
    EXPECT_FALSE(marker->group());
}

TEST(ScalebarBase, ReportsAndFilter)
{
    auto chunk = makeChunk();
    auto a = chunk->addMarker(), b = chunk->addMarker();
    auto bar = chunk->addScalebar(a, b);
    SignalLog log;
    ScalebarReference ref;
    ref.distance = 2;
    bar->setReference(ref);
    bar->setGroup(chunk->addScalebarGroup());
    EXPECT_EQ(log.masksOf(bar.get()), (std::vector<int>{0x1, 0x2}));
    EXPECT_TRUE(bar->matches(0x2));
    EXPECT_FALSE(bar->matches(0x1));
    auto copy = chunk->addScalebar(a, b);
    copy->copyFrom(*bar);
    EXPECT_EQ(copy->reference(), ref);
    EXPECT_EQ(copy->marker1(), a);
    EXPECT_FALSE(copy->group());
}

TEST(AssetGroup, TransformAndMetadataFlags)
{
    auto chunk = makeChunk();
    auto group = chunk->addAssetGroup(23);
    EXPECT_EQ(group->assetType(), 23);
    EXPECT_EQ(group->transform(), matrix4x4<double>::identity());
    SignalLog log;
    group->resetTransform();
    matrix4x4<double> m = matrix4x4<double>::identity();
    m(0, 3) = 4;
    group->setTransform(m);
    EXPECT_EQ(group->transform(), m);
    group->resetTransform();
    EXPECT_FALSE(group->hasTransform());
    EXPECT_EQ(group->transform(), matrix4x4<double>::identity());
    EXPECT_EQ(log.masksOf(group.get()), (std::vector<int>{0x100, 0x100}));

    for (const char* text : {"True", "yes", "1", "true", "0", ""}) {
        group->setMeta("is_laser_scan", text);
        EXPECT_EQ(group->isLaserScan(), boolFromText(text)) << text;
    }
    group->setTransformationPivot(true);
    EXPECT_EQ(group->meta().get("is_transformation_pivot"), "true");
    group->setTransformationPivot(false);
    EXPECT_FALSE(group->meta().contains("is_transformation_pivot"));
}

TEST(AssetBase, FilterBits)
{
    auto chunk = makeChunk();
    auto first = chunk->addModel();
    auto second = chunk->addModel();
    second->setLaserScan(true);
    EXPECT_EQ(second->meta().get("is_laser_scan"), "true");
    EXPECT_TRUE(first->matches(0x4));
    EXPECT_FALSE(second->matches(0x4));
    EXPECT_TRUE(second->matches(0x8));
    EXPECT_FALSE(second->matches(0x10));
    auto group = chunk->addAssetGroup(23);
    second->setGroup(group);
    EXPECT_TRUE(second->matches(0x100 | 0x80));
    group->setEnabled(false);
    EXPECT_FALSE(second->matches(0x80));
    EXPECT_TRUE(second->matches(0x1));
    EXPECT_FALSE(first->matches(0x100));

    SignalLog log;
    auto component = chunk->addComponent();
    first->setComponent(component);
    first->setComponent(component);
    EXPECT_EQ(log.masksOf(first.get()), (std::vector<int>{1024}));
}

} // namespace
} // namespace omb
