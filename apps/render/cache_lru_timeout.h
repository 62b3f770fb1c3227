#pragma once
// CacheLRUTimeout: a least-recently-used cache of shared items bounded by the
// summed item sizes and by an expiry time. Items are held by shared pointers:
// an owner that still holds an item keeps it alive after the cache dropped it,
// and the item's deleter runs on its value when the last holder lets go.
// Lookups compare keys with Key's equality (no ordering, no hash): linear scans
// from the most recent entry. Every operation but totalSize and
// insertUnlocked takes the cache's mutex; a deleter must not call back into
// the cache (items may die while the mutex is held).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace omb::cache_lru_timeout {

template <class Key, class Value, class Deleter>
class CacheLRUTimeout {
public:
    using Clock = std::chrono::steady_clock;

    struct Item {
        Item(Key k, Value v, uint64_t s, Deleter d)
            : key(std::move(k)), value(std::move(v)), size(s), lastUsed(Clock::now()), deleter(std::move(d))
        {
        }
        ~Item() { deleter(value); }
        Item(const Item&) = delete;
        Item& operator=(const Item&) = delete;

        Key key;
        Value value;
        uint64_t size = 0; // weight in bytes, fixed at creation
        Clock::time_point lastUsed;
        Deleter deleter;
    };
    using ItemPtr = std::shared_ptr<Item>;

    CacheLRUTimeout(int64_t timeoutMs, bool keepMostRecent) : timeoutMs_(timeoutMs), keepMostRecent_(keepMostRecent) {}
    CacheLRUTimeout(const CacheLRUTimeout&) = delete;
    CacheLRUTimeout& operator=(const CacheLRUTimeout&) = delete;

    // The entry with an equal key, touched (moved to the front); empty when
    // there is none, which changes nothing.
    ItemPtr get(const Key& key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = findAndTouch(key);
        return it == items_.end() ? ItemPtr() : *it;
    }

    // Stores the limit; returns the entry with the candidate's key when there
    // is one (touched, the candidate not stored), else drops least recently
    // used entries until the candidate fits (or none is left) and stores it
    // at the front.
    ItemPtr getOrInsert(const Key& key, const ItemPtr& candidate, uint64_t limit)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return *insertUnlocked(key, candidate, limit);
    }

    // A new item (key, value, size, now, deleter) through getOrInsert.
    ItemPtr put(const Key& key, Value value, uint64_t size, uint64_t limit, Deleter deleter)
    {
        return getOrInsert(key, std::make_shared<Item>(key, std::move(value), size, std::move(deleter)), limit);
    }

    // getOrInsert for a caller that holds mutex(); the position of the entry.
    typename std::deque<ItemPtr>::iterator insertUnlocked(const Key& key, const ItemPtr& candidate, uint64_t limit)
    {
        sizeLimit_ = limit;
        auto it = findAndTouch(key);
        if (it != items_.end()) return it;
        while (!items_.empty() && totalSize() + candidate->size > sizeLimit_) items_.pop_back();
        if (!items_.empty()) items_.front()->lastUsed = Clock::now();
        items_.push_front(candidate);
        return items_.begin();
    }

    // Sum of the entries' sizes (no lock).
    uint64_t totalSize() const
    {
        uint64_t sum = 0;
        for (const auto& item : items_) sum += item->size;
        return sum;
    }

    // (available + totalSize) x fraction; a fraction outside [0, 1] throws
    // "Percentage out of range : <fraction>".
    uint64_t sizeForFraction(uint64_t available, double fraction)
    {
        if (!(fraction >= 0 && fraction <= 1)) {
            std::ostringstream text;
            text << "Percentage out of range : " << fraction;
            throw std::runtime_error(text.str());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        return uint64_t(double(available + totalSize()) * fraction);
    }

    // Removes the entries unused for longer than the timeout. The front entry
    // is exempt while keepMostRecent is set, or while its size is below the
    // limit.
    void cleanup() { cleanup(Clock::now()); }
    void cleanup(Clock::time_point now)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (items_.empty()) return;
        std::deque<ItemPtr> kept;
        for (size_t i = 0; i < items_.size(); ++i) {
            const ItemPtr& item = items_[i];
            const bool exempt = i == 0 && (keepMostRecent_ || item->size < sizeLimit_);
            const int64_t ageMs =
                std::chrono::duration_cast<std::chrono::microseconds>(now - item->lastUsed).count() / 1000;
            if (exempt || ageMs <= timeoutMs_) kept.push_back(item);
        }
        items_.swap(kept);
    }

    // Removes the entries the predicate picks, keeping the order of the rest.
    template <class Predicate>
    void removeIf(Predicate predicate)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const ItemPtr& i) { return predicate(*i); }),
                     items_.end());
        items_.shrink_to_fit();
    }

    // Drops every entry and the queue's storage.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::deque<ItemPtr>().swap(items_);
    }

    size_t count() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return items_.size();
    }
    uint64_t sizeLimit() const { return sizeLimit_; }
    int64_t timeoutMs() const { return timeoutMs_; }
    std::mutex& mutex() { return mutex_; }
    // The entries, most recent first (for a caller that holds mutex()).
    const std::deque<ItemPtr>& items() const { return items_; }

private:
    typename std::deque<ItemPtr>::iterator findAndTouch(const Key& key)
    {
        auto it = std::find_if(items_.begin(), items_.end(), [&](const ItemPtr& i) { return i->key == key; });
        if (it == items_.end()) return it;
        ItemPtr hit = *it;
        const auto now = Clock::now();
        hit->lastUsed = now;
        items_.erase(std::remove(items_.begin(), items_.end(), hit), items_.end());
        if (!items_.empty()) items_.front()->lastUsed = now;
        items_.push_front(hit);
        return items_.begin();
    }

    uint64_t sizeLimit_ = 0;
    int64_t timeoutMs_;
    std::deque<ItemPtr> items_;
    bool keepMostRecent_;
    mutable std::mutex mutex_;
};

} // namespace omb::cache_lru_timeout
