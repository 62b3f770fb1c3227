#include "base/geom/kd_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "base/failure.h"

using namespace omb;
using omb::geom::KdTree;

namespace {

template <class Tree>
uint64_t leafCount(const Tree& tree)
{
    uint64_t n = 0;
    for (const auto& node : tree.nodes()) n += node.firstChild == 0;
    return n;
}

template <class T, class D>
D squaredDistance(const T* a, const T* b)
{
    D d = 0;
    for (int k = 0; k < 3; ++k) d += D(a[k] - b[k]) * D(a[k] - b[k]);
    return d;
}

template <class T>
std::vector<T> randomPoints(size_t n, unsigned seed, double range)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-range, range);
    std::vector<T> p(3 * n);
    for (T& v : p) v = T(u(gen));
    return p;
}

// Every node holds the tight box of its range, and the two children split that range.
template <class Tree, class T>
void checkStructure(const Tree& tree, const T* points)
{
    std::vector<bool> seen(tree.pointCount());
    for (auto idx : tree.indices()) {
        ASSERT_LT(uint64_t(idx), tree.pointCount());
        EXPECT_FALSE(seen[idx]);
        seen[idx] = true;
    }
    for (const auto& node : tree.nodes()) {
        for (int a = 0; a < 3; ++a) {
            T lo = std::numeric_limits<T>::max(), hi = std::numeric_limits<T>::lowest();
            for (uint64_t k = node.first; k < node.first + node.count; ++k) {
                lo = std::min(lo, points[3 * tree.indices()[k] + a]);
                hi = std::max(hi, points[3 * tree.indices()[k] + a]);
            }
            EXPECT_EQ(node.boxMin[a], lo);
            EXPECT_EQ(node.boxMax[a], hi);
        }
        if (node.firstChild == 0) continue;
        const auto& c0 = tree.nodes()[node.firstChild];
        const auto& c1 = tree.nodes()[node.firstChild + 1];
        EXPECT_EQ(c0.first, node.first);
        EXPECT_EQ(c1.first, c0.first + c0.count);
        EXPECT_EQ(c0.count + c1.count, node.count);
        EXPECT_GT(c0.count, 0u);
        EXPECT_GT(c1.count, 0u);
    }
}

// Checks the searches of one instance against brute force over random points and queries.
template <class T, class Index>
void checkAgainstBruteForce(size_t count, double range, T radius, unsigned seed)
{
    using Tree = KdTree<T, Index>;
    using D = typename Tree::Distance;
    const auto points = randomPoints<T>(count, seed, range);
    const auto queries = randomPoints<T>(100, seed + 1, range * 1.2);
    Tree tree;
    tree.build(points.data(), count, 16, 64);
    checkStructure(tree, points.data());

    std::vector<typename Tree::Neighbour> found;
    std::vector<typename Tree::QueueEntry> queue;
    std::vector<Index> inRadius;
    for (size_t q = 0; q < 100; ++q) {
        const T* query = &queries[3 * q];
        std::vector<std::pair<D, Index>> all;
        for (size_t i = 0; i < count; ++i) all.emplace_back(squaredDistance<T, D>(query, &points[3 * i]), Index(i));
        std::sort(all.begin(), all.end());

        for (uint64_t k : {1, 5, 17}) {
            tree.findNearest(query, found, queue, k, T(0));
            ASSERT_EQ(found.size(), std::min<uint64_t>(k, count));
            EXPECT_TRUE(std::is_heap(found.begin(), found.end()));
            std::vector<D> got;
            for (const auto& f : found) {
                EXPECT_EQ(f.first, (squaredDistance<T, D>(query, &points[3 * f.second])));
                got.push_back(f.first);
            }
            std::sort(got.begin(), got.end());
            for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], all[i].first);
            EXPECT_EQ(found[0].first, all[found.size() - 1].first);
        }

        const D bound = D(radius) * D(radius);
        std::set<Index> expected;
        for (const auto& a : all)
            if (a.first < bound) expected.insert(a.second);
        EXPECT_EQ(tree.findInRadius(query, inRadius, queue, radius, false), !expected.empty());
        EXPECT_EQ(std::set<Index>(inRadius.begin(), inRadius.end()), expected);
        EXPECT_EQ(inRadius.size(), expected.size());
        EXPECT_EQ(tree.findInRadius(query, inRadius, queue, radius, true), !expected.empty());
        EXPECT_TRUE(inRadius.empty());

        // k nearest within the radius.
        tree.findNearest(query, found, queue, 1000000, radius);
        EXPECT_EQ(found.size(), expected.size());
    }
}

} // namespace

TEST(KdTree, SearchesAgreeWithBruteForce)
{
    checkAgainstBruteForce<float, uint32_t>(3000, 10.0, 1.5f, 1);
    checkAgainstBruteForce<float, unsigned long long>(1000, 1.0, 0.2f, 2);
    checkAgainstBruteForce<double, uint32_t>(2500, 100.0, 20.0, 3);
    checkAgainstBruteForce<int, unsigned long long>(2000, 1000.0, 150, 4);
}

TEST(KdTree, ClusteredAndDuplicatedPoints)
{
    // Many points on few distinct positions exercise the splits of equal coordinates.
    std::vector<double> points;
    std::mt19937 gen(8);
    std::uniform_int_distribution<int> pick(0, 4);
    for (int i = 0; i < 500; ++i)
        for (int k = 0; k < 3; ++k) points.push_back(pick(gen) * 0.5);
    KdTree<double, uint32_t> tree;
    tree.build(points.data(), 500, 16, 64);
    checkStructure(tree, points.data());
    std::vector<uint32_t> out;
    const double q[3] = {1, 1, 1};
    tree.findInRadius(q, out, 1e-9, false);
    size_t expected = 0;
    for (int i = 0; i < 500; ++i) expected += points[3 * i] == 1 && points[3 * i + 1] == 1 && points[3 * i + 2] == 1;
    EXPECT_EQ(out.size(), expected);
}

TEST(KdTree, EmptyTree)
{
    KdTree<float, uint32_t> tree;
    std::vector<KdTree<float, uint32_t>::Neighbour> found{{1.f, 2u}};
    std::vector<uint32_t> out{3};
    const float q[3] = {0, 0, 0};
    tree.findNearest(q, found, 3);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(tree.findInRadius(q, out, 1.f, false));

    tree.build(nullptr, 0, 16, 64);
    ASSERT_EQ(tree.nodes().size(), 1u);
    EXPECT_EQ(tree.nodes()[0].boxMin[0], std::numeric_limits<float>::max());
    EXPECT_EQ(tree.nodes()[0].boxMax[0], std::numeric_limits<float>::lowest());
    tree.findNearest(q, found, 3);
    EXPECT_TRUE(found.empty());
    EXPECT_FALSE(tree.findInRadius(q, out, 1.f, false));

    KdTree<int, unsigned long long> ints;
    ints.build(nullptr, 0, 16, 64);
    const int qi[3] = {-5, 7, 0};
    std::vector<KdTree<int, unsigned long long>::Neighbour> foundInts;
    ints.findNearest(qi, foundInts, 1);
    EXPECT_TRUE(foundInts.empty());
}

TEST(KdTree, IdenticalPointsSplitAtTheMiddle)
{
    std::vector<float> points(300, 1.5f);
    KdTree<float, unsigned long long> tree;
    tree.build(points.data(), 100, 16, 64);
    for (const auto& node : tree.nodes()) {
        if (node.firstChild != 0) continue;
        EXPECT_TRUE(node.count == 12 || node.count == 13) << node.count;
    }
    EXPECT_EQ(leafCount(tree), 8u);
    std::vector<KdTree<float, unsigned long long>::Neighbour> found;
    const float q[3] = {1.5f, 1.5f, 1.5f};
    tree.findNearest(q, found, 3);
    ASSERT_EQ(found.size(), 3u);
    for (const auto& f : found) EXPECT_EQ(f.first, 0.f);
}

TEST(KdTree, LeafSizeAndIntegerSplitValue)
{
    auto line = [](int n) {
        std::vector<double> p;
        for (int i = 0; i < n; ++i) p.insert(p.end(), {double(i), 0, 0});
        return p;
    };
    KdTree<double, uint32_t> tree;
    auto p17 = line(17);
    tree.build(p17.data(), 17, 16, 64);
    EXPECT_EQ(tree.nodes().size(), 3u);
    auto p16 = line(16);
    tree.build(p16.data(), 16, 16, 64);
    EXPECT_EQ(tree.nodes().size(), 1u);

    // Split value (2 + 3) / 2 = 2 leaves no point below it; (-3 + -2) / 2 = -2 splits ten and ten.
    std::vector<int> p;
    for (int i = 0; i < 20; ++i) p.insert(p.end(), {i < 10 ? 2 : 3, 0, 0});
    KdTree<int, unsigned long long> ints;
    ints.build(p.data(), 20, 16, 64);
    EXPECT_EQ(ints.nodes().size(), 1u);
    for (int i = 0; i < 20; ++i) p[3 * i] = i < 10 ? -3 : -2;
    ints.build(p.data(), 20, 16, 64);
    ASSERT_EQ(ints.nodes().size(), 3u);
    EXPECT_EQ(ints.nodes()[1].count, 10u);
    EXPECT_EQ(ints.nodes()[2].count, 10u);
}

TEST(KdTree, RadiusAndTieRules)
{
    const double points[] = {1, 0, 0, -1, 0, 0, 0, 3, 0};
    KdTree<double, uint32_t> tree;
    tree.build(points, 3, 16, 64);
    std::vector<KdTree<double, uint32_t>::Neighbour> found;
    std::vector<KdTree<double, uint32_t>::QueueEntry> queue;
    const double origin[3] = {0, 0, 0};

    tree.findNearest(origin, found, queue, 10, 1.0); // strictly below the radius
    EXPECT_TRUE(found.empty());
    for (double r : {0.0, -2.0}) { // no limit
        tree.findNearest(origin, found, queue, 10, r);
        EXPECT_EQ(found.size(), 3u);
        EXPECT_EQ(found[0].first, 9.0);
    }
    // Equal distances competing for the last place: the first met stays.
    tree.findNearest(origin, found, queue, 1, 0.0);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].second, 0u);
    tree.findNearest(origin, found, queue, 0, 0.0);
    EXPECT_TRUE(found.empty());

    std::vector<uint32_t> out;
    EXPECT_TRUE(tree.findInRadius(origin, out, queue, 1.5, true));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(tree.findInRadius(origin, out, queue, -1.5, false)); // negative acts as its absolute value
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(tree.findInRadius(origin, out, queue, 0.0, false));
}

TEST(KdTree, RangeCheckMessage)
{
    try {
        throwMemoryFailure("Out of range node index", 142, 7, 5);
        FAIL();
    } catch (const memory_failure& e) {
        EXPECT_STREQ(e.what(), "Assertion \"Out of range node index 7 5\" failed at line 142");
        EXPECT_EQ(e.identifier(), "Out of range node index");
    }
    try {
        throwMemoryFailure("Out of range point count", 173, 1, 2, 3);
        FAIL();
    } catch (const memory_failure& e) {
        EXPECT_STREQ(e.what(), "Assertion \"Out of range point count 1 2 3\" failed at line 173");
    }
}
