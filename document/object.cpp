#include "document/object.h"

#include <array>
#include <ctime>
#include <stdexcept>

#include "base/number_format.h"
#include "document/chunk.h"
#include "document/detail/owner_lock.h"
#include "document/frame.h"

namespace omb {

namespace detail {

std::mutex& ownerLock(const void* object)
{
    static std::array<std::mutex, 64> locks;
    const auto address = reinterpret_cast<uintptr_t>(object);
    return locks[(address / 64) % locks.size()];
}

} // namespace detail

namespace {

const char* const kLastSavedVersion = "Info/LastSavedSoftwareVersion";
const char* const kLastSavedTime = "Info/LastSavedDateTime";
const char* const kOriginalVersion = "Info/OriginalSoftwareVersion";
const char* const kOriginalTime = "Info/OriginalDateTime";

} // namespace

std::mutex& objectMutex(int typeIndex)
{
    static std::array<std::mutex, objectMutexTableSize> table;
    if (typeIndex < 0 || typeIndex >= objectMutexTableSize)
        throw std::runtime_error("Object::mutex(): Default static mutexes are supported for " +
                                 std::to_string(objectMutexTableSize) + " types only");
    return table[static_cast<size_t>(typeIndex)];
}

Signal<ChunkObject*>& chunkObjectEnabled()
{
    static Signal<ChunkObject*> signal;
    return signal;
}

Signal<ChunkObject*>& chunkObjectSelected()
{
    static Signal<ChunkObject*> signal;
    return signal;
}

Signal<ChunkObject*, int>& chunkObjectModified()
{
    static Signal<ChunkObject*, int> signal;
    return signal;
}

Signal<FrameObject*, int>& frameObjectModified()
{
    static Signal<FrameObject*, int> signal;
    return signal;
}

std::string softwareVersionText()
{
    // Version numbers joined by "."; a negative number ends the list.
    static const int numbers[] = {2, 3, 2, 22956};
    std::string text;
    for (int n : numbers) {
        if (n < 0) break;
        if (!text.empty()) text += '.';
        text += std::to_string(n);
    }
    return text;
}

std::string currentTimeText() { return formatUtcTime(std::time(nullptr), "%Y:%m:%d %H:%M:%S"); }

// ---------------------------------------------------------------- Object

Object::Object(int typeIndex, int key) : typeIndex_(typeIndex), key_(key) {}

Object::~Object() = default;

std::mutex& Object::mutex() const { return objectMutex(typeIndex_); }

void Object::markModified() {}

MetaData Object::meta() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return meta_;
}

// Copy, change and store back under one hold of the kind's mutex, so that two
// concurrent updates of one object never lose each other's change. The change
// of a shared record copies it first, so earlier copies stay as they were.
template <class Change>
void Object::updateMeta(Change&& change)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        MetaData local = meta_;
        if (!change(local)) return;
        meta_ = std::move(local);
    }
    markModified();
}

void Object::setMeta(const std::string& key, const std::string& value)
{
    updateMeta([&](MetaData& m) {
        m.set(key, value);
        return true;
    });
}

void Object::removeMeta(const std::string& key)
{
    updateMeta([&](MetaData& m) {
        m.remove(key);
        return true;
    });
}

void Object::mergeMeta(const MetaData& other)
{
    MetaData source = other;
    updateMeta([&](MetaData& m) {
        m.merge(source);
        return true;
    });
}

void Object::assignMeta(const MetaData& meta)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        meta_ = meta;
    }
    markModified();
}

void Object::copyMetaFrom(const Object& other)
{
    if (&other == this) return;
    if (&other.mutex() == &mutex()) {
        std::lock_guard<std::mutex> lock(mutex());
        meta_ = other.meta_;
        return;
    }
    MetaData copy = other.meta();
    std::lock_guard<std::mutex> lock(mutex());
    meta_ = std::move(copy);
}

void Object::updateSavedInfo()
{
    const std::string version = softwareVersionText();
    const std::string time = currentTimeText();
    updateMeta([&](MetaData& m) {
        m.set(kLastSavedVersion, version);
        m.set(kLastSavedTime, time);
        return true;
    });
}

void Object::stampOriginalInfo()
{
    const std::string version = softwareVersionText();
    const std::string time = currentTimeText();
    updateMeta([&](MetaData& m) {
        if (m.contains(kOriginalVersion)) return false;
        m.set(kOriginalVersion, version);
        m.set(kOriginalTime, time);
        return true;
    });
}

std::string Object::lastSavedSoftwareVersion() const { return meta().get(kLastSavedVersion); }
std::string Object::lastSavedDateTime() const { return meta().get(kLastSavedTime); }
std::string Object::originalSoftwareVersion() const { return meta().get(kOriginalVersion); }
std::string Object::originalDateTime() const { return meta().get(kOriginalTime); }

// ---------------------------------------------------------------- ChunkObject

ChunkObject::ChunkObject(int typeIndex, int key, const std::shared_ptr<Chunk>& chunk)
    : Object(typeIndex, key), chunk_(chunk)
{
}

std::shared_ptr<Chunk> ChunkObject::chunk() const
{
    std::lock_guard<std::mutex> lock(detail::ownerLock(this));
    return chunk_.lock();
}

void ChunkObject::setChunk(const std::shared_ptr<Chunk>& chunk)
{
    std::lock_guard<std::mutex> lock(detail::ownerLock(this));
    chunk_ = chunk;
}

std::string ChunkObject::label() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return label_;
}

void ChunkObject::setLabel(const std::string& label)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        label_ = label;
    }
    setModified(true, 1);
}

void ChunkObject::markModified() { setModified(true, 2); }

void ChunkObject::setEnabled(bool enabled)
{
    if (enabled_.exchange(enabled) == enabled) return;
    setModified(true, 0);
    if (!signalsBlocked()) chunkObjectEnabled().emit(this);
}

void ChunkObject::setSelected(bool selected)
{
    if (selected_.exchange(selected) == selected) return;
    if (!signalsBlocked()) chunkObjectSelected().emit(this);
}

void ChunkObject::setModified(bool /*modified*/, int changes)
{
    std::shared_ptr<Chunk> owner = chunk();
    if (owner && static_cast<Object*>(owner.get()) != static_cast<Object*>(this)) owner->setModified(true, 0);
    if (changes != 0 && !signalsBlocked()) chunkObjectModified().emit(this, changes);
}

void ChunkObject::emitModified(int changes)
{
    if (!signalsBlocked()) chunkObjectModified().emit(this, changes);
}

void ChunkObject::copyFrom(const ChunkObject& other)
{
    if (&other == this) return;
    copyMetaFrom(other);
    std::string label = other.label();
    {
        std::lock_guard<std::mutex> lock(mutex());
        label_ = std::move(label);
    }
    enabled_.store(other.enabled());
    selected_.store(other.selected());
}

// ---------------------------------------------------------------- FrameObject

FrameObject::FrameObject(int typeIndex) : Object(typeIndex, -1) {}

FrameObject::FrameObject(int typeIndex, const std::shared_ptr<Frame>& frame, const std::shared_ptr<ChunkObject>& object)
    : Object(typeIndex, object ? object->key() : -1), frame_(frame), chunkObject_(object)
{
}

std::shared_ptr<Frame> FrameObject::frame() const
{
    std::lock_guard<std::mutex> lock(detail::ownerLock(this));
    return frame_.lock();
}

std::shared_ptr<Chunk> FrameObject::chunk() const
{
    std::shared_ptr<Frame> owner = frame();
    return owner ? owner->chunk() : nullptr;
}

void FrameObject::setFrame(const std::shared_ptr<Frame>& frame)
{
    std::lock_guard<std::mutex> lock(detail::ownerLock(this));
    frame_ = frame;
}

std::shared_ptr<ChunkObject> FrameObject::chunkObject() const
{
    std::lock_guard<std::mutex> lock(detail::ownerLock(this));
    return chunkObject_;
}

void FrameObject::setChunkObject(const std::shared_ptr<ChunkObject>& object)
{
    std::shared_ptr<ChunkObject> previous;
    {
        std::lock_guard<std::mutex> lock(detail::ownerLock(this));
        previous = std::move(chunkObject_);
        chunkObject_ = object;
    }
    setKey(object ? object->key() : -1);
}

void FrameObject::markModified() { setModified(true, 1); }

void FrameObject::setModified(bool /*modified*/, int changes)
{
    std::shared_ptr<Frame> owner = frame();
    if (owner) owner->markDataModified(true);
    if (changes != 0 && !signalsBlocked()) frameObjectModified().emit(this, changes);
}

void FrameObject::emitModified(int changes)
{
    if (!signalsBlocked()) frameObjectModified().emit(this, changes);
}

} // namespace omb
