#pragma once
// The three bases of the document model: Object (kind, key, metadata, the
// per-kind mutex, signal blocking), ChunkObject (owned by a chunk: label,
// enabled and selected flags) and FrameObject (owned by a frame). Changes are
// reported to the owner first and then through the process-wide signals.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "document/metadata.h"
#include "base/signal.h"

namespace omb {

class Chunk;
class ChunkObject;
class Frame;
class FrameObject;

// Number of entries in the per-kind mutex table.
constexpr int objectMutexTableSize = 100;

// The mutex shared by every object of one type index. Throws
// std::runtime_error for an index outside [0, objectMutexTableSize).
std::mutex& objectMutex(int typeIndex);

// Process-wide change signals of all document objects.
Signal<ChunkObject*>& chunkObjectEnabled();
Signal<ChunkObject*>& chunkObjectSelected();
Signal<ChunkObject*, int>& chunkObjectModified();
Signal<FrameObject*, int>& frameObjectModified();

// The version text written into "Info/...SoftwareVersion" keys.
std::string softwareVersionText();
// The current time as written into "Info/...DateTime" keys (UTC,
// "%Y:%m:%d %H:%M:%S"); empty when the conversion fails.
std::string currentTimeText();

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    int typeIndex() const { return typeIndex_; }
    int key() const { return key_.load(std::memory_order_relaxed); }
    void setKey(int key) { key_.store(key, std::memory_order_relaxed); }

    // Stores the flag and returns its previous value.
    bool setSignalsBlocked(bool blocked) { return signalsBlocked_.exchange(blocked); }
    bool signalsBlocked() const { return signalsBlocked_.load(); }

    // The mutex of this object's kind (shared by all objects of the type index).
    virtual std::mutex& mutex() const;
    // Marks the object modified with its kind's default change mask.
    virtual void markModified();

    // A copy of the metadata record (shares the data until one side changes).
    MetaData meta() const;
    // Metadata updates of one object are serialised; each ends with markModified().
    void setMeta(const std::string& key, const std::string& value);
    void removeMeta(const std::string& key);
    void mergeMeta(const MetaData& other);
    void assignMeta(const MetaData& meta);
    // Replaces the record by the other object's; does not mark modified.
    void copyMetaFrom(const Object& other);

    // Writes "Info/LastSavedSoftwareVersion" and "Info/LastSavedDateTime".
    void updateSavedInfo();
    // Writes "Info/OriginalSoftwareVersion" and "Info/OriginalDateTime" unless
    // the first is present already (then nothing is stored or marked).
    void stampOriginalInfo();
    std::string lastSavedSoftwareVersion() const;
    std::string lastSavedDateTime() const;
    std::string originalSoftwareVersion() const;
    std::string originalDateTime() const;

protected:
    Object(int typeIndex, int key);

    // shared_from_this() as a pointer to the derived class.
    template <class T>
    std::shared_ptr<T> selfAs()
    {
        return std::static_pointer_cast<T>(shared_from_this());
    }

private:
    template <class Change>
    void updateMeta(Change&& change);

    const int typeIndex_;
    std::atomic<int> key_;
    MetaData meta_; // guarded by mutex()
    std::atomic<bool> signalsBlocked_{false};
};

class ChunkObject : public Object {
public:
    // The owning chunk; empty when there is none or it is gone.
    std::shared_ptr<Chunk> chunk() const;
    void setChunk(const std::shared_ptr<Chunk>& chunk);

    std::string label() const;
    // Stores the label, then setModified(true, 1).
    void setLabel(const std::string& label);

    bool enabled() const { return enabled_.load(); }
    bool selected() const { return selected_.load(); }

    // setModified(true, 2).
    void markModified() override;
    // A new value is stored, the owner marked (setModified(true, 0)) and
    // chunkObjectEnabled emitted unless signals are blocked.
    virtual void setEnabled(bool enabled);
    // A new value is stored and chunkObjectSelected emitted unless blocked;
    // selection never marks anything modified.
    virtual void setSelected(bool selected);
    // Marks the owning chunk (when it is another object) with (true, 0), then
    // emits chunkObjectModified(this, changes) when changes != 0 and signals
    // are not blocked. The modified argument is kept by the chunk and frame.
    virtual void setModified(bool modified, int changes);
    // Emits chunkObjectModified(this, changes) unless signals are blocked.
    void emitModified(int changes);

    // Copies metadata, label, enabled and selected; no signal, no marking.
    void copyFrom(const ChunkObject& other);

protected:
    ChunkObject(int typeIndex, int key, const std::shared_ptr<Chunk>& chunk);

private:
    std::weak_ptr<Chunk> chunk_; // guarded by the owner lock of this object
    std::string label_;          // guarded by mutex()
    std::atomic<bool> enabled_{true};
    std::atomic<bool> selected_{false};
};

class FrameObject : public Object {
public:
    // The owning frame; empty when there is none or it is gone.
    std::shared_ptr<Frame> frame() const;
    // The chunk of the owning frame; empty when either is gone.
    std::shared_ptr<Chunk> chunk() const;
    void setFrame(const std::shared_ptr<Frame>& frame);

    // The chunk-level object this one stands for (empty for assets until they
    // are put into a frame).
    std::shared_ptr<ChunkObject> chunkObject() const;
    // Replaces it and takes its key (-1 when empty).
    void setChunkObject(const std::shared_ptr<ChunkObject>& object);

    // setModified(true, 1).
    void markModified() override;
    // Marks the owning frame's data modified, then emits
    // frameObjectModified(this, changes) when changes != 0 and not blocked.
    virtual void setModified(bool modified, int changes);
    // Emits frameObjectModified(this, changes) unless signals are blocked.
    void emitModified(int changes);

protected:
    // Key -1, no frame, no chunk-level object (assets).
    explicit FrameObject(int typeIndex);
    // Takes the key of the chunk-level object, which must not be empty.
    FrameObject(int typeIndex, const std::shared_ptr<Frame>& frame, const std::shared_ptr<ChunkObject>& object);

private:
    std::weak_ptr<Frame> frame_;               // guarded by the owner lock
    std::shared_ptr<ChunkObject> chunkObject_; // guarded by the owner lock
};

// Blocks an object's signals for a scope and restores the previous state.
class SignalsBlockedScope {
public:
    explicit SignalsBlockedScope(Object& object) : object_(object), previous_(object.setSignalsBlocked(true)) {}
    SignalsBlockedScope(const SignalsBlockedScope&) = delete;
    SignalsBlockedScope& operator=(const SignalsBlockedScope&) = delete;
    ~SignalsBlockedScope() { object_.setSignalsBlocked(previous_); }

private:
    Object& object_;
    bool previous_;
};

} // namespace omb
