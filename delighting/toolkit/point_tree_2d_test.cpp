#include "delighting/toolkit/point_tree_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/errors.h"

namespace omb {
namespace {

using Points = std::vector<PointTree2D::Point>;

std::vector<uint64_t> popAll(std::vector<PointTree2D::Result> heap)
{
    std::vector<uint64_t> out;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end());
        out.push_back(heap.back().second);
        heap.pop_back();
    }
    std::reverse(out.begin(), out.end());
    return out;
}

TEST(PointTree2D, NearestPointsAgreeWithBruteForce)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 200);
    Points points(700);
    for (auto& p : points) p = {float(coord(rng)), float(coord(rng) / 3)}; // many ties
    PointTree2D tree;
    tree.build(points, 16, 64);
    std::vector<PointTree2D::Result> found;
    std::vector<PointTree2D::QueueEntry> queue;
    for (int q = 0; q < 200; ++q) {
        const PointTree2D::Point query{float(coord(rng)), float(coord(rng) / 3)};
        for (uint64_t k : {1u, 2u, 8u}) {
            tree.findNearest(points, query, found, queue, k);
            ASSERT_EQ(found.size(), k);
            std::vector<float> brute;
            for (const auto& p : points)
                brute.push_back((p.x - query.x) * (p.x - query.x) + (p.y - query.y) * (p.y - query.y));
            std::vector<float> sorted = brute;
            std::sort(sorted.begin(), sorted.end());
            const std::vector<uint64_t> nearest = popAll(found);
            for (size_t i = 0; i < k; ++i) EXPECT_EQ(brute[nearest[i]], sorted[i]) << "query " << q << " k " << k;
        }
    }
}

TEST(PointTree2D, SmallSetsEmptySetsAndTies)
{
    PointTree2D tree;
    std::vector<PointTree2D::Result> found;
    std::vector<PointTree2D::QueueEntry> queue;
    const Points none;
    tree.build(none, 16, 64);
    ASSERT_EQ(tree.nodes().size(), 1u);
    EXPECT_EQ(tree.nodes()[0].count, 0u);
    tree.findNearest(none, {1, 1}, found, queue, 3);
    EXPECT_TRUE(found.empty());

    // Two points at the same distance, k = 1: the first met in the scan stays.
    const Points two = {{0, 1}, {0, -1}};
    tree.build(two, 16, 64);
    EXPECT_EQ(tree.nodes().size(), 1u) << "at most the leaf size: one leaf";
    tree.findNearest(two, {0, 0}, found, queue, 1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second, 0u);

    // Coincident points never split; the depth limit stops splitting.
    const Points same(40, PointTree2D::Point{2, 2});
    tree.build(same, 4, 64);
    EXPECT_EQ(tree.nodes().size(), 1u);
    Points line;
    for (int i = 0; i < 64; ++i) line.push_back({float(i), 0});
    tree.build(line, 1, 2);
    EXPECT_EQ(tree.nodes().size(), 7u) << "root, two children, four grandchildren";
}

TEST(PointTree2D, MismatchedPointsAreRangeErrors)
{
    Points points;
    for (int i = 0; i < 50; ++i) points.push_back({float(i), float(i % 7)});
    PointTree2D tree;
    tree.build(points, 4, 64);
    std::vector<PointTree2D::Result> found;
    std::vector<PointTree2D::QueueEntry> queue;
    const Points fewer(points.begin(), points.begin() + 10);
    try {
        tree.findNearest(fewer, {40, 3}, found, queue, 2);
        FAIL() << "no error";
    } catch (const memory_failure& e) {
        EXPECT_NE(std::string(e.what()).find("Out of range point"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace omb
