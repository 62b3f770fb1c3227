#include "base/mutex_pool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

#include "base/parallelism.h"

using namespace omb;

TEST(MutexPool, AddressesChooseSlots)
{
    MutexPool& pool = MutexPool::instance();
    EXPECT_EQ(&pool, &MutexPool::instance());
    alignas(4096) static char block[3 * 4096];
    EXPECT_NE(&pool.mutexFor(block), &pool.mutexFor(block + 16));
    EXPECT_EQ(&pool.mutexFor(block), &pool.mutexFor(block + 15));
    EXPECT_EQ(&pool.mutexFor(block), &pool.mutexFor(block + 4096));
    EXPECT_EQ(&pool.mutexFor(block + 32), &pool.mutexFor(block + 2 * 4096 + 32));

    // Threads asking for the same new slot together get one mutex.
    MutexPool local;
    std::vector<std::mutex*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &local.mutexFor(block + 48); });
    for (auto& t : threads) t.join();
    for (auto* m : seen) EXPECT_EQ(m, seen[0]);
    std::lock_guard<std::mutex> guard(*seen[0]);
}

TEST(MutexPool, ParallelismSwitchStartsOnInEveryThread)
{
    setThreadParallelism(false);
    bool inThread = false;
    std::thread([&] { inThread = threadParallelism(); }).join();
    EXPECT_TRUE(inThread);
    EXPECT_FALSE(threadParallelism());
    setThreadParallelism(true);
}

TEST(MutexPool, ProcessorName)
{
    const std::string name = getProcessorName();
    EXPECT_EQ(name, name.empty() ? "" : name.substr(name.find_first_not_of(' ')));
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) == 0) {
            // The kernel reports the same brand string.
            EXPECT_EQ(line.substr(line.find(':') + 2), name);
            break;
        }
    }
}
