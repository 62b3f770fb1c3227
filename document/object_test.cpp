#include "document/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "document/chunk.h"
#include "document/frame.h"
#include "document/frame_objects.h"
#include "document/camera_base.h"
#include "document/testing/scoped_connection.h"
#include "document/testing/signal_log.h"

namespace omb {
namespace {

using testing::SignalLog;

class TestObject : public ChunkObject {
public:
    TestObject(int typeIndex, const std::shared_ptr<Chunk>& chunk = nullptr) : ChunkObject(typeIndex, 5, chunk) {}
};

class TestFrameObject : public FrameObject {
public:
    explicit TestFrameObject(int typeIndex) : FrameObject(typeIndex) {}
    TestFrameObject(const std::shared_ptr<Frame>& frame, const std::shared_ptr<ChunkObject>& base)
        : FrameObject(6, frame, base)
    {
    }
};

TEST(Object, MutexTableHasOneMutexPerKind)
{
    TestObject a(20), b(20), c(21);
    EXPECT_EQ(&a.mutex(), &b.mutex());
    EXPECT_NE(&a.mutex(), &c.mutex());
    TestObject last(99);
    EXPECT_NO_THROW(last.meta());
    TestObject outside(100);
    try {
        outside.meta();
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Object::mutex(): Default static mutexes are supported for 100 types only");
    }
}

TEST(Object, MetadataUpdatesKeepEarlierCopiesAndMarkModified)
{
    auto chunk = makeChunk();
    chunk->setModified(false, 0);
    auto object = std::make_shared<TestObject>(20, chunk);
    SignalLog log;
    object->setMeta("a", "1");
    MetaData copy = object->meta();
    object->setMeta("a", "2");
    EXPECT_EQ(copy.get("a"), "1");
    EXPECT_EQ(object->meta().get("a"), "2");
    EXPECT_TRUE(chunk->isModified(false));
    EXPECT_EQ(log.masksOf(object.get()), (std::vector<int>{2, 2}));

    log.clear();
    object->removeMeta("absent");
    EXPECT_EQ(log.masksOf(object.get()), (std::vector<int>{2}));

    log.clear();
    TestObject other(20);
    other.setMeta("b", "x");
    object->copyMetaFrom(other);
    EXPECT_TRUE(log.masksOf(object.get()).empty());
    EXPECT_EQ(object->meta().keys(), (std::set<std::string>{"b"}));
    object->assignMeta(MetaData());
    EXPECT_EQ(log.masksOf(object.get()), (std::vector<int>{2}));
    EXPECT_EQ(object->meta().size(), 0u);
}

TEST(Object, SavedAndOriginalInfo)
{
    TestObject object(20);
    EXPECT_EQ(object.originalDateTime(), "");
    object.stampOriginalInfo();
    EXPECT_EQ(object.originalSoftwareVersion(), "2.3.2.22956");
    const std::string stamped = object.originalDateTime();
    ASSERT_EQ(stamped.size(), 19u);
    EXPECT_EQ(stamped[4], ':');
    EXPECT_EQ(stamped[10], ' ');

    object.setMeta("Info/OriginalSoftwareVersion", "1.0");
    object.removeMeta("Info/OriginalDateTime");
    SignalLog log;
    object.stampOriginalInfo();
    EXPECT_EQ(object.originalSoftwareVersion(), "1.0");
    EXPECT_EQ(object.originalDateTime(), "");
    EXPECT_TRUE(log.masksOf(&object).empty());

    object.updateSavedInfo();
    object.setMeta("Info/LastSavedSoftwareVersion", "old");
    object.updateSavedInfo();
    EXPECT_EQ(object.lastSavedSoftwareVersion(), "2.3.2.22956");
    EXPECT_EQ(object.lastSavedDateTime().size(), 19u);
}

// The stamp is UTC: it must match gmtime of a moment taken around the call.
TEST(Object, TimeStampIsUtc)
{
    const std::time_t before = std::time(nullptr);
    const std::string text = currentTimeText();
    const std::time_t after = std::time(nullptr);
    auto format = [](std::time_t t) {
        std::tm utc{};
        gmtime_r(&t, &utc);
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y:%m:%d %H:%M:%S", &utc);
        return std::string(buffer);
    };
    EXPECT_TRUE(text == format(before) || text == format(after)) << text;
}

TEST(ChunkObject, EnabledSelectedAndModifiedReports)
{
    auto chunk = makeChunk();
    auto object = std::make_shared<TestObject>(20, chunk);
    chunk->setModified(false, 0);
    SignalLog log;

    object->setEnabled(true); // unchanged
    EXPECT_TRUE(log.enabled.empty());
    EXPECT_FALSE(chunk->isModified(false));

    object->setSignalsBlocked(true);
    object->setEnabled(false);
    EXPECT_FALSE(object->enabled());
    EXPECT_TRUE(chunk->isModified(false));
    EXPECT_TRUE(log.enabled.empty());
    object->setSignalsBlocked(false);
    object->setEnabled(true);
    EXPECT_EQ(log.enabled, (std::vector<ChunkObject*>{object.get()}));

    chunk->setModified(false, 0);
    object->setSelected(true);
    EXPECT_EQ(log.selected, (std::vector<ChunkObject*>{object.get()}));
    EXPECT_FALSE(chunk->isModified(false));

    log.clear();
    object->setModified(true, 0);
    EXPECT_TRUE(chunk->isModified(false));
    EXPECT_TRUE(log.modified.empty());
    object->emitModified(0);
    EXPECT_EQ(log.masksOf(object.get()), (std::vector<int>{0}));

    log.clear();
    object->setLabel("x");
    EXPECT_EQ(object->label(), "x");
    EXPECT_EQ(log.masksOf(object.get()), (std::vector<int>{1}));
}

TEST(ChunkObject, OwnerIsMarkedBeforeTheSignalAndAGoneOwnerIsSkipped)
{
    auto chunk = makeChunk();
    auto object = std::make_shared<TestObject>(20, chunk);
    chunk->setModified(false, 0);
    bool chunkModifiedWhenNotified = false;
    {
        testing::ScopedConnection<ChunkObject*, int> c(chunkObjectModified(), [&](ChunkObject* o, int) {
            if (o == object.get()) chunkModifiedWhenNotified = chunk->isModified(false);
        });
        object->markModified();
    }
    EXPECT_TRUE(chunkModifiedWhenNotified);

    chunk.reset();
    SignalLog log;
    object->markModified();
    EXPECT_EQ(log.masksOf(object.get()), (std::vector<int>{2}));
}

TEST(ChunkObject, CopyFromTakesMetadataLabelAndFlagsOnly)
{
    TestObject source(20), target(20);
    source.setMeta("k", "v");
    source.setLabel("L");
    source.setEnabled(false);
    source.setSelected(true);
    SignalLog log;
    target.copyFrom(source);
    EXPECT_EQ(target.meta().get("k"), "v");
    EXPECT_EQ(target.label(), "L");
    EXPECT_FALSE(target.enabled());
    EXPECT_TRUE(target.selected());
    EXPECT_EQ(target.key(), 5);
    EXPECT_TRUE(log.modified.empty() && log.enabled.empty() && log.selected.empty());
}

TEST(FrameObject, KeysOwnersAndReports)
{
    auto chunk = makeChunk();
    auto frame = chunk->addFrame();
    auto base = chunk->addCamera(5, nullptr);
    auto camera = frame->camera(5);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->key(), 5);
    EXPECT_EQ(camera->chunk(), chunk);
    EXPECT_EQ(camera->frame(), frame);

    frame->setModified(false, 0);
    SignalLog log;
    camera->markModified();
    EXPECT_TRUE(frame->isModified());
    EXPECT_EQ(log.masksOf(camera.get()), (std::vector<int>{1}));

    TestFrameObject detached(6);
    EXPECT_EQ(detached.key(), -1);
    TestFrameObject bound(frame, base);
    EXPECT_EQ(bound.key(), 5);
    bound.setChunkObject(nullptr);
    EXPECT_EQ(bound.key(), -1);

    // The camera keeps its chunk-level record but loses its chunk with the frame.
    chunk->removeFrame(frame->key());
    frame.reset();
    EXPECT_FALSE(camera->frame());
    EXPECT_FALSE(camera->chunk());
    EXPECT_EQ(camera->cameraBase(), base);
    log.clear();
    camera->markModified();
    EXPECT_EQ(log.masksOf(camera.get()), (std::vector<int>{1}));
}

// Listeners connect and disconnect while worker threads change objects and
// emit (also run under ThreadSanitizer).
TEST(ChunkObject, EmitWhileConnecting)
{
    auto chunk = makeChunk();
    auto object = std::make_shared<TestObject>(20, chunk);
    std::atomic<int> seen{0};
    testing::ScopedConnection<ChunkObject*, int> lasting(chunkObjectModified(), [&](ChunkObject* o, int) {
        if (o == object.get()) ++seen;
    });
    std::vector<std::thread> emitters;
    for (int t = 0; t < 3; ++t)
        emitters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) object->markModified();
        });
    for (int i = 0; i < 500; ++i) {
        auto id = chunkObjectModified().connect([](ChunkObject*, int) {});
        chunkObjectModified().disconnect(id);
    }
    for (auto& t : emitters) t.join();
    EXPECT_EQ(seen.load(), 1500);
}

// Concurrent updates of one object's metadata lose nothing (also run under
// ThreadSanitizer).
TEST(Object, ConcurrentMetadataUpdates)
{
    auto chunk = makeChunk();
    auto object = std::make_shared<TestObject>(20, chunk);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                object->setMeta("t" + std::to_string(t) + "/" + std::to_string(i), "v");
                object->meta().get("t0/0");
                object->setLabel("label " + std::to_string(i));
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(object->meta().size(), 800u);
}

} // namespace
} // namespace omb
