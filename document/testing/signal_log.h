#pragma once
// Records what the document's change signals carry during a test.

#include <mutex>
#include <utility>
#include <vector>

#include "document/object.h"
#include "document/testing/scoped_connection.h"

namespace omb::testing {

class SignalLog {
public:
    SignalLog()
        : modified_(chunkObjectModified(),
                    [this](ChunkObject* o, int mask) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        modified.emplace_back(o, mask);
                    }),
          frameModified_(frameObjectModified(),
                         [this](FrameObject* o, int mask) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             frameModified.emplace_back(o, mask);
                         }),
          enabled_(chunkObjectEnabled(),
                   [this](ChunkObject* o) {
                       std::lock_guard<std::mutex> lock(mutex_);
                       enabled.push_back(o);
                   }),
          selected_(chunkObjectSelected(), [this](ChunkObject* o) {
              std::lock_guard<std::mutex> lock(mutex_);
              selected.push_back(o);
          })
    {
    }

    // The masks reported for one object, in order.
    std::vector<int> masksOf(const void* object) const
    {
        std::vector<int> result;
        for (const auto& e : modified)
            if (static_cast<const void*>(e.first) == object) result.push_back(e.second);
        for (const auto& e : frameModified)
            if (static_cast<const void*>(e.first) == object) result.push_back(e.second);
        return result;
    }
    void clear()
    {
        modified.clear();
        frameModified.clear();
        enabled.clear();
        selected.clear();
    }

    std::vector<std::pair<ChunkObject*, int>> modified;
    std::vector<std::pair<FrameObject*, int>> frameModified;
    std::vector<ChunkObject*> enabled;
    std::vector<ChunkObject*> selected;

private:
    std::mutex mutex_;
    ScopedConnection<ChunkObject*, int> modified_;
    ScopedConnection<FrameObject*, int> frameModified_;
    ScopedConnection<ChunkObject*> enabled_;
    ScopedConnection<ChunkObject*> selected_;
};

} // namespace omb::testing
