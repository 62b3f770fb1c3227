#pragma once
// The positions that a chunk's markers were estimated at in each frame,
// computed once and reused until the chunk or one of its frames changes.
// One mutex serves the caches of all chunks; an estimate runs under it.

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

#include "base/geom/vector.h"

namespace omb {

class Marker;

class MarkerPositionCache {
public:
    struct Key {
        uint32_t frameKey;
        uint32_t objectKey;
        uint8_t option1;
        uint8_t option2;
        friend auto operator<=>(const Key&, const Key&) = default;
    };

    MarkerPositionCache() = default;
    MarkerPositionCache(const MarkerPositionCache&) = delete;
    MarkerPositionCache& operator=(const MarkerPositionCache&) = delete;

    // The cached position, or the estimate of the marker (stored on success;
    // an estimate that throws stores nothing). The marker's frame must exist.
    vector4<double> get(const std::shared_ptr<Marker>& marker, bool option1, int option2);
    // Removes every entry.
    void clear();
    size_t size() const;

private:
    std::map<Key, vector4<double>> entries_; // guarded by the process-wide cache mutex
};

} // namespace omb
