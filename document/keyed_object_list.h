#pragma once
// KeyedObjectList<T>: the children of one kind of a chunk or frame, in display
// order, found by key (compared as unsigned 32-bit values), with the next key
// to hand out and the active key (-1 for none). It has no lock: the owner's
// mutex guards it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace omb {

namespace detail {
struct UnsignedKeyLess {
    bool operator()(int a, int b) const { return static_cast<uint32_t>(a) < static_cast<uint32_t>(b); }
};
} // namespace detail

template <class T>
class KeyedObjectList {
public:
    using Pointer = std::shared_ptr<T>;


    // Appends the object under its own key. A key already listed throws
    // std::runtime_error "Duplicate element keys not allowed" and changes
    // nothing. The object becomes active when the active key names no object.
    void insert(const Pointer& object)
    {
        const int key = object->key();
        if (index_.count(key)) throw std::runtime_error("Duplicate element keys not allowed");
        // Room first, so that nothing below throws once the index holds the key;
        // the capacity grows geometrically, so that appending stays linear.
        if (items_.size() == items_.capacity()) items_.reserve(std::max<size_t>(8, 2 * items_.size()));
        index_.emplace(key, items_.size());
        items_.push_back(object);
        const uint32_t following = static_cast<uint32_t>(key) + 1u; // a key of -1 gives 0
        if (following > static_cast<uint32_t>(nextKey_)) nextKey_ = static_cast<int>(following);
        if (!index_.count(activeKey_)) activeKey_ = key;
    }

    Pointer get(int key) const
    {
        auto it = index_.find(key);
        return it == index_.end() ? Pointer() : items_[it->second];
    }
    Pointer at(size_t position) const { return position < items_.size() ? items_[position] : Pointer(); }
    bool contains(int key) const { return index_.count(key) != 0; }
    // Position of the key, or size() when the key is not listed.
    size_t indexOf(int key) const
    {
        auto it = index_.find(key);
        return it == index_.end() ? items_.size() : it->second;
    }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const std::vector<Pointer>& items() const { return items_; }

    std::set<int> keys() const
    {
        std::set<int> result;
        for (const auto& kv : index_) result.insert(kv.first);
        return result;
    }
    std::vector<int> keysInOrder() const
    {
        std::vector<int> result(items_.size());
        for (const auto& kv : index_) result[kv.second] = kv.first;
        return result;
    }
    // The objects whose keys are in the set, in list order; absent keys skipped.
    std::vector<Pointer> objectsWithKeys(const std::set<int>& keys) const
    {
        std::vector<size_t> positions;
        for (int key : keys) {
            auto it = index_.find(key);
            if (it != index_.end()) positions.push_back(it->second);
        }
        std::sort(positions.begin(), positions.end());
        std::vector<Pointer> result;
        result.reserve(positions.size());
        for (size_t p : positions) result.push_back(items_[p]);
        return result;
    }

    // Removes the object of the key; the active key becomes -1 when it was
    // that object. The next key is unchanged.
    void remove(int key)
    {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        const size_t p = it->second;
        index_.erase(it);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(p));
        for (auto& kv : index_)
            if (kv.second > p) --kv.second;
        if (activeKey_ == key) activeKey_ = -1;
    }

    // Removes the objects of the keys in one compaction pass.
    void removeKeys(const std::set<int>& keys)
    {
        if (keys.empty()) return;
        if (keys.size() == 1) {
            remove(*keys.begin());
            return;
        }
        std::vector<char> keep(items_.size(), 0);
        for (auto it = index_.begin(); it != index_.end();) {
            if (keys.count(it->first)) {
                it = index_.erase(it);
            } else {
                keep[it->second] = 1;
                ++it;
            }
        }
        std::vector<size_t> newPosition(items_.size(), 0);
        size_t n = 0;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (!keep[i]) continue;
            newPosition[i] = n;
            if (i != n) items_[n] = std::move(items_[i]);
            ++n;
        }
        items_.resize(n);
        for (auto& kv : index_) kv.second = newPosition[kv.second];
        if (keys.count(activeKey_)) activeKey_ = -1;
    }

    // Rebuilds the list in the order of the keys: keys that name no object and
    // repeated keys are skipped, objects whose keys are not given leave the
    // list. The next key and the active key stay.
    void reorder(const std::vector<int>& keys)
    {
        std::vector<Pointer> items;
        std::map<int, size_t, detail::UnsignedKeyLess> index;
        for (int key : keys) {
            auto it = index_.find(key);
            if (it == index_.end() || !items_[it->second] || index.count(key)) continue;
            index.emplace(key, items.size());
            items.push_back(items_[it->second]);
        }
        items_.swap(items);
        index_.swap(index);
    }

    void clear()
    {
        index_.clear();
        items_.clear();
        nextKey_ = 0;
        activeKey_ = -1;
    }

    int nextKey() const { return nextKey_; }
    void setNextKey(int key) { nextKey_ = key; }
    // The active key as stored; it may name no object.
    int activeKey() const { return activeKey_; }
    void setActiveKey(int key) { activeKey_ = key; }
    // The object of the active key, or empty.
    Pointer active() const { return get(activeKey_); }

private:
    // Declared before the index, so that the index is destroyed first.
    std::vector<Pointer> items_;
    std::map<int, size_t, detail::UnsignedKeyLess> index_;
    int nextKey_ = 0;
    int activeKey_ = -1;
};

} // namespace omb
