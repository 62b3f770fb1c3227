#pragma once
// Read helpers of the chunk's keyed lists: each takes the chunk mutex only
// to look up or copy pointers, and runs filter tests after releasing it.

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "document/keyed_object_list.h"

namespace omb::detail {

template <class T>
std::shared_ptr<T> lockedGet(std::mutex& m, const KeyedObjectList<T>& list, int key)
{
    std::lock_guard<std::mutex> lock(m);
    return list.get(key);
}

template <class T>
std::shared_ptr<T> lockedAt(std::mutex& m, const KeyedObjectList<T>& list, size_t position)
{
    std::lock_guard<std::mutex> lock(m);
    return list.at(position);
}

template <class T>
std::shared_ptr<T> lockedActive(std::mutex& m, const KeyedObjectList<T>& list)
{
    std::lock_guard<std::mutex> lock(m);
    return list.active();
}

template <class T>
std::vector<std::shared_ptr<T>> lockedItems(std::mutex& m, const KeyedObjectList<T>& list)
{
    std::lock_guard<std::mutex> lock(m);
    return list.items();
}

// The objects that pass T::matches(flags), in list order (all for flags 0).
template <class T>
std::vector<std::shared_ptr<T>> lockedFiltered(std::mutex& m, const KeyedObjectList<T>& list, int flags)
{
    std::vector<std::shared_ptr<T>> items = lockedItems(m, list);
    if constexpr (requires(const T& t) { t.matches(0); }) {
        if (flags == 0) return items;
        std::vector<std::shared_ptr<T>> result;
        for (auto& item : items)
            if (item->matches(flags)) result.push_back(std::move(item));
        return result;
    } else {
        return items; // kinds without a filter test
    }
}

template <class T>
std::set<int> lockedKeys(std::mutex& m, const KeyedObjectList<T>& list, int flags)
{
    if (flags == 0) {
        std::lock_guard<std::mutex> lock(m);
        return list.keys();
    }
    std::set<int> keys;
    for (const auto& item : lockedFiltered(m, list, flags)) keys.insert(item->key());
    return keys;
}

template <class T>
std::vector<int> lockedKeysInOrder(std::mutex& m, const KeyedObjectList<T>& list, int flags)
{
    if (flags == 0) {
        std::lock_guard<std::mutex> lock(m);
        return list.keysInOrder();
    }
    std::vector<int> keys;
    for (const auto& item : lockedFiltered(m, list, flags)) keys.push_back(item->key());
    return keys;
}

template <class T>
std::vector<std::shared_ptr<T>> lockedWithKeys(std::mutex& m, const KeyedObjectList<T>& list, const std::set<int>& keys)
{
    std::lock_guard<std::mutex> lock(m);
    return list.objectsWithKeys(keys);
}

template <class T>
size_t lockedCount(std::mutex& m, const KeyedObjectList<T>& list, int flags)
{
    if (flags == 0) {
        std::lock_guard<std::mutex> lock(m);
        return list.size();
    }
    return lockedFiltered(m, list, flags).size();
}

} // namespace omb::detail
