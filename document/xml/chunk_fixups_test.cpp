#include <gtest/gtest.h>

#include "base/xml/xml_io.h"
#include "document/camera_base.h"
#include "document/chunk.h"
#include "document/component.h"
#include "document/marker_base.h"
#include "document/sensor.h"
#include "document/xml/chunk_element.h"

namespace omb {
namespace {

std::shared_ptr<Chunk> read(const std::string& xml)
{
    auto chunk = makeChunk();
    DocumentWriteContext context;
    readChunk(context, parseXml(xml).get(), chunk);
    return chunk;
}

TEST(ChunkFixups, AlignedCamerasWithoutComponentJoinOne)
{
    const auto chunk = read("<chunk><cameras><camera id='0'><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform>"
                            "</camera><camera id='1'><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform></camera>"
                            "<camera id='2'/></cameras></chunk>");
    ASSERT_EQ(chunk->components(0).size(), 1u);
    const auto component = chunk->components(0).front();
    EXPECT_EQ(component->label(), "Component 1");
    EXPECT_EQ(chunk->camera(0)->component(), component);
    EXPECT_EQ(chunk->camera(1)->component(), component);
    EXPECT_FALSE(chunk->camera(2)->component()); // not aligned

    // A slave of an aligned master joins with its rig.
    const auto rig = read("<chunk><cameras><camera id='0'><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform>"
                          "</camera><camera id='1' master_id='0'/><camera id='2'/></cameras></chunk>");
    EXPECT_TRUE(rig->camera(1)->component());
    EXPECT_FALSE(rig->camera(2)->component());

    // With an active component, it is the one they join; none is created.
    const auto withActive = read("<chunk><components next_id='5' active_id='4'><component id='4'/></components>"
                                 "<cameras><camera id='0'><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform>"
                                 "</camera></cameras></chunk>");
    EXPECT_EQ(withActive->components(0).size(), 1u);
    EXPECT_EQ(withActive->camera(0)->component()->key(), 4);
}

TEST(ChunkFixups, SensorFiducialsBecomeFiducialMarks)
{
    const auto chunk = read("<chunk><sensors><sensor id='3'><fiducials><fiducial label='F1' x='10' y='20'/>"
                            "<fiducial x='1'/><other/></fiducials></sensor></sensors></chunk>");
    const auto markers = chunk->markers(0);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0]->type(), MarkerBase::Fiducial);
    EXPECT_EQ(markers[0]->label(), "F1");
    EXPECT_EQ(markers[0]->sensor(), chunk->sensor(3));
    EXPECT_EQ(markers[0]->reference().location, (vector3<double>{10, -20, 1}));
    EXPECT_TRUE(markers[0]->reference().locationSet);
    EXPECT_FALSE(markers[0]->reference().accuracySet);

    DocumentWriteContext context;
    context.pendingFiducials[7] = {{"x", 1, 2}};
    auto other = makeChunk();
    applyPendingFiducials(context, other);
    EXPECT_TRUE(other->markers(0).empty());
    EXPECT_TRUE(context.pendingFiducials.empty());
}

TEST(ChunkFixups, KeyframesOfDocumentsBefore16FlipTheirAxes)
{
    struct Case {
        const char* software; // nullptr: no version in the metadata
        bool flipped;
    };
    for (const Case c : {Case{nullptr, true}, Case{"1.5.4", true}, Case{"1.6", false}, Case{"2.3.2.22956", false}}) {
        std::string xml = "<chunk><cameras><camera id='0' type='keyframe'><transform>1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1"
                          "</transform></camera><camera id='1'><transform>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</transform>"
                          "</camera></cameras>";
        if (c.software) xml += std::string("<meta><property name='Info/LastSavedSoftwareVersion' value='") + c.software + "'/></meta>";
        xml += "</chunk>";
        const auto chunk = read(xml);
        const auto keyframe = chunk->camera(0)->storedTransform();
        EXPECT_EQ(keyframe.m[5], c.flipped ? -1 : 1) << (c.software ? c.software : "none");
        EXPECT_EQ(keyframe.m[10], c.flipped ? -1 : 1);
        EXPECT_EQ(keyframe.m[3], 5); // the position stays
        EXPECT_EQ(chunk->camera(1)->storedTransform().m[5], 1); // regular cameras stay
    }
}

} // namespace
} // namespace omb
