#include "document/marker_position_cache.h"

#include <mutex>

#include "document/frame.h"
#include "document/frame_objects.h"

namespace omb {

namespace {

std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

vector4<double> MarkerPositionCache::get(const std::shared_ptr<Marker>& marker, bool option1, int option2)
{
    auto frame = marker->frame();
    const Key key{static_cast<uint32_t>(frame ? frame->key() : -1), static_cast<uint32_t>(marker->key()),
                  static_cast<uint8_t>(option1), static_cast<uint8_t>(option2)};
    std::lock_guard<std::mutex> lock(cacheMutex());
    auto it = entries_.find(key);
    if (it != entries_.end()) return it->second;
    const vector4<double> position = marker->estimatePosition(option1, option2);
    entries_.emplace(key, position);
    return position;
}

void MarkerPositionCache::clear()
{
    std::lock_guard<std::mutex> lock(cacheMutex());
    entries_.clear();
}

size_t MarkerPositionCache::size() const
{
    std::lock_guard<std::mutex> lock(cacheMutex());
    return entries_.size();
}

} // namespace omb
