// The least-recently-used cache with expiry.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "apps/render/cache_lru_timeout.h"

namespace omb {
namespace {

struct Released {
    std::vector<int>* log = nullptr;
    void operator()(int& value) const
    {
        if (log) log->push_back(value);
    }
};
using Cache = cache_lru_timeout::CacheLRUTimeout<std::string, int, Released>;
using namespace std::chrono_literals;

TEST(render, CacheLruTimeoutInsertionAndEviction)
{
    std::vector<int> released;
    Cache cache(60000, true);
    const auto a = cache.put("a", 1, 40, 100, {&released});
    const auto b = cache.put("b", 2, 40, 100, {&released});
    EXPECT_EQ(cache.count(), 2u);
    // A key already present: the stored item comes back, the candidate is not stored.
    const auto again = cache.put("a", 9, 10, 100, {&released});
    EXPECT_EQ(again, a);
    EXPECT_EQ(cache.items().front(), a);
    EXPECT_EQ(released, std::vector<int>{9}); // the candidate died with its last holder
    // Room is made from the least recently used end.
    const auto c = cache.put("c", 3, 40, 100, {&released});
    EXPECT_EQ(cache.count(), 2u);
    EXPECT_EQ(cache.get("b"), nullptr);
    EXPECT_EQ(released, std::vector<int>{9}); // b is still held here
    // A candidate larger than the limit empties the cache and is stored.
    const auto huge = cache.put("d", 4, 500, 100, {&released});
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_EQ(cache.items().front(), huge);
    EXPECT_EQ(cache.sizeForFraction(100, 0.5), 300u);
    EXPECT_THROW(
        {
            try {
                cache.sizeForFraction(0, 1.5);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Percentage out of range : 1.5");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_NO_THROW(cache.sizeForFraction(0, 0));
    EXPECT_NO_THROW(cache.sizeForFraction(0, 1));
}

TEST(render, CacheLruTimeoutCleanup)
{
    for (bool keepMostRecent : {true, false}) {
        Cache cache(60000, keepMostRecent);
        const auto old = cache.put("old", 1, 10, 100, {});
        const auto edge = cache.put("edge", 2, 10, 100, {});
        const auto front = cache.put("front", 3, 10, 100, {});
        const auto now = Cache::Clock::now();
        front->lastUsed = now - 120s;
        edge->lastUsed = now - 60000ms;
        old->lastUsed = now - 60001ms;
        cache.cleanup(now);
        std::vector<std::string> keys;
        for (const auto& item : cache.items()) keys.push_back(item->key);
        // The front entry is kept while keepMostRecent is set, or while its
        // size is below the limit; an entry exactly at the timeout stays.
        EXPECT_EQ(keys, (std::vector<std::string>{"front", "edge"})) << keepMostRecent;
    }
    // Touching sets the time of the hit and of the entry that becomes second.
    Cache cache(60000, true);
    const auto a = cache.put("a", 1, 1, 100, {});
    const auto b = cache.put("b", 2, 1, 100, {});
    const auto past = Cache::Clock::now() - 10s;
    a->lastUsed = b->lastUsed = past;
    EXPECT_EQ(cache.get("missing"), nullptr);
    EXPECT_EQ(a->lastUsed, past);
    cache.get("a");
    EXPECT_GT(a->lastUsed, past);
    EXPECT_GT(b->lastUsed, past);
    cache.clear();
    EXPECT_EQ(cache.count(), 0u);
}

} // namespace
} // namespace omb
