#include "document/marker_position_cache.h"

#include <gtest/gtest.h>

#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/marker_base.h"

namespace omb {
namespace {

TEST(MarkerPositionCache, EntriesPerOptionsUntilTheChunkChanges)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    auto base = chunk->addMarker();
    auto marker = frame->marker(base->key());
    auto& cache = chunk->markerPositionCache();
    marker->position(false, 0);
    marker->position(false, 0);
    EXPECT_EQ(cache.size(), 1u);
    marker->position(true, 0);
    marker->position(false, 3);
    EXPECT_EQ(cache.size(), 3u);

    // Another chunk's change leaves this cache alone.
    makeChunk()->setModified(true, 0);
    EXPECT_EQ(cache.size(), 3u);

    // A notifying change of a chunk-level object empties it.
    base->setReference(MarkerReference{});
    EXPECT_EQ(cache.size(), 0u);

    marker->position(false, 0);
    frame->markDataModified(true);
    EXPECT_EQ(cache.size(), 0u);
    marker->position(false, 0);
    frame->removeScalebars({});
    EXPECT_EQ(cache.size(), 0u);
}

} // namespace
} // namespace omb
