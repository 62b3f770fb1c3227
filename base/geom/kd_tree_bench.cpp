// Builds a kd-tree over 10 million random points and times the searches.
//   kd_tree_bench [point count] [query count]
#include "base/geom/kd_tree.h"

#include <omp.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using omb::geom::KdTree;

namespace {

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    const uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10'000'000;
    const uint64_t queries = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1'000'000;

    std::vector<float> points(3 * count), query(3 * queries);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> u(0.f, 100.f);
    for (float& v : points) v = u(gen);
    for (float& v : query) v = u(gen);
    std::printf("%llu points, %llu queries, %d threads\n", (unsigned long long)count, (unsigned long long)queries,
                omp_get_max_threads());

    KdTree<float, uint32_t> tree;
    auto t0 = std::chrono::steady_clock::now();
    tree.build(points.data(), count, 16, 64);
    const double buildSeconds = secondsSince(t0);
    std::printf("build: %.3f s (%zu nodes)\n", buildSeconds, tree.nodes().size());

    // Radius that holds about 8 points on average in this density.
    const float radius = 100.f * std::cbrt(8.f / (4.18879f * float(count)));
    auto run = [&](const char* name, bool parallel, auto&& search) {
        uint64_t total = 0;
        auto t = std::chrono::steady_clock::now();
#pragma omp parallel if (parallel) reduction(+ : total)
        {
            std::vector<KdTree<float, uint32_t>::Neighbour> found;
            std::vector<KdTree<float, uint32_t>::QueueEntry> queue;
            std::vector<uint32_t> out;
#pragma omp for schedule(dynamic, 1024)
            for (int64_t q = 0; q < int64_t(queries); ++q) total += search(&query[3 * q], found, queue, out);
        }
        const double s = secondsSince(t);
        std::printf("%-28s %s: %.3f s, %.2f us/query, %.2f results/query\n", name, parallel ? "all threads" : "1 thread   ",
                    s, 1e6 * s / double(queries), double(total) / double(queries));
    };
    for (bool parallel : {false, true}) {
        run("findNearest k=1", parallel, [&](const float* q, auto& found, auto& queue, auto&) {
            tree.findNearest(q, found, queue, 1, 0.f);
            return found.size();
        });
        run("findNearest k=8", parallel, [&](const float* q, auto& found, auto& queue, auto&) {
            tree.findNearest(q, found, queue, 8, 0.f);
            return found.size();
        });
        run("findInRadius (~8 points)", parallel, [&](const float* q, auto&, auto& queue, auto& out) {
            tree.findInRadius(q, out, queue, radius, false);
            return out.size();
        });
    }
    return 0;
}
