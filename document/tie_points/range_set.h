#pragma once
// RangeSet<T>: ascending, disjoint half-open ranges [begin, end) of unsigned
// values (track numbers, face indexes). Ranges that touch are joined by every
// union. Built by one thread, then shared read-only; look-ups carry their own
// hint so that a pass over ascending values costs O(1) per value.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace omb {

template <class T>
class RangeSet {
public:
    using Range = std::pair<T, T>;

    const std::vector<Range>& ranges() const { return ranges_; }
    bool empty() const { return ranges_.empty(); }

    // Adds [begin, end); nothing when begin >= end. Appending in ascending
    // order costs O(1); an insertion out of order rebuilds the set.
    void insert(const Range& r)
    {
        if (r.first >= r.second) return;
        if (!ranges_.empty() && ranges_.back().second == r.first) {
            ranges_.back().second = r.second;
        } else if (ranges_.empty() || ranges_.back().second < r.first) {
            ranges_.push_back(r);
        } else {
            std::vector<Event> events = eventsOf(ranges_);
            events.push_back({r.first, +1});
            events.push_back({r.second, -1});
            rebuild(events);
        }
    }
    void insert(T value) { insert(Range(value, T(value + 1))); }

    // This set becomes the union of both.
    void unite(const RangeSet& other)
    {
        std::vector<Event> events = eventsOf(ranges_);
        const std::vector<Event> more = eventsOf(other.ranges_);
        events.insert(events.end(), more.begin(), more.end());
        rebuild(events);
    }

    // Whether v lies in a range; hint (0 at the start) is the index of the
    // range found, kept by the caller between calls.
    bool contains(T v, uint64_t& hint) const
    {
        const uint64_t n = ranges_.size();
        if (n == 0) {
            hint = 0;
            return false;
        }
        const uint64_t h = std::min<uint64_t>(hint, n);
        uint64_t lo;
        if (h < n && ranges_[h].second > v) {
            lo = (h > 0 && ranges_[h - 1].second > v) ? search(v) : h;
        } else if (h == n) {
            lo = (h == 0 || ranges_[n - 1].second <= v) ? n : search(v);
        } else {
            lo = (h + 1 < n && ranges_[h + 1].second <= v) ? search(v) : h + 1;
        }
        hint = lo;
        return lo < n && ranges_[lo].first <= v;
    }

    friend bool operator==(const RangeSet&, const RangeSet&) = default;

private:
    struct Event {
        T position;
        int64_t delta;
    };

    static std::vector<Event> eventsOf(const std::vector<Range>& ranges)
    {
        std::vector<Event> events;
        events.reserve(ranges.size() * 2);
        for (const Range& r : ranges) {
            events.push_back({r.first, +1});
            events.push_back({r.second, -1});
        }
        return events;
    }

    void rebuild(std::vector<Event>& events)
    {
        std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.position < b.position; });
        ranges_.clear();
        int64_t sum = 0;
        T begin{};
        for (size_t i = 0; i < events.size();) {
            const T position = events[i].position;
            int64_t delta = 0;
            for (; i < events.size() && events[i].position == position; ++i) delta += events[i].delta;
            const int64_t after = sum + delta;
            if (sum <= 0 && after > 0) begin = position;
            else if (sum > 0 && after < 1) ranges_.push_back({begin, position});
            sum = after;
        }
    }

    // Index of the first range whose end is greater than v.
    uint64_t search(T v) const
    {
        return std::upper_bound(ranges_.begin(), ranges_.end(), v,
                                [](T value, const Range& r) { return value < r.second; }) -
               ranges_.begin();
    }

    std::vector<Range> ranges_;
};

} // namespace omb
