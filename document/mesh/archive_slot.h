#pragma once
// ArchiveSlot: a value that an asset holds in memory, in its archive, or
// both, with where the archive keeps it.

#include <cstdint>

namespace omb {

struct ArchiveSlotState {
    enum State : int32_t {
        Stored = 0,  // only the archive has the data; no value held
        Kept = 1,    // held, and the archive has the same data
        Unsaved = 2, // held only; the next save must write it
    };
};

template <class T>
struct ArchiveSlot : ArchiveSlotState {
    T value{};
    // Byte size of the entry in the archive; 0 when there is none.
    uint64_t storedSize = 0;
    // Where the entry lies in the archive (its local header position).
    uint64_t entryIndex = 0;
    int32_t state = Unsaved;

    // Records where the data was written: an Unsaved slot becomes Kept, other
    // states stay.
    void setLocation(uint64_t size, uint64_t index)
    {
        storedSize = size;
        entryIndex = index;
        if (state == Unsaved) state = Kept;
    }
};

} // namespace omb
