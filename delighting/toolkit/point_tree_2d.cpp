#include "delighting/toolkit/point_tree_2d.h"

#include <algorithm>
#include <cfloat>

#include "base/failure.h"

namespace omb {

namespace {

float axisValue(const PointTree2D::Point& p, bool yAxis) { return yAxis ? p.y : p.x; }

float boxDistance(const PointTree2D::Node& n, const PointTree2D::Point& q)
{
    float d = 0.0f;
    if (q.x < n.minX) d += (n.minX - q.x) * (n.minX - q.x);
    else if (q.x > n.maxX) d += (q.x - n.maxX) * (q.x - n.maxX);
    if (q.y < n.minY) d += (n.minY - q.y) * (n.minY - q.y);
    else if (q.y > n.maxY) d += (q.y - n.maxY) * (q.y - n.maxY);
    return d;
}

} // namespace

void PointTree2D::setBox(Node& node, const std::vector<Point>& points) const
{
    node.minX = node.minY = FLT_MAX;
    node.maxX = node.maxY = -FLT_MAX;
    for (uint64_t i = node.first; i < node.first + node.count; ++i) {
        const Point& p = points[permutation_[i]];
        node.minX = std::min(node.minX, p.x);
        node.minY = std::min(node.minY, p.y);
        node.maxX = std::max(node.maxX, p.x);
        node.maxY = std::max(node.maxY, p.y);
    }
}

void PointTree2D::build(const std::vector<Point>& points, uint64_t leafSize, uint64_t maxDepth)
{
    const uint64_t n = points.size();
    permutation_.resize(n);
    for (uint64_t i = 0; i < n; ++i) permutation_[i] = i;
    nodes_.resize(1);
    nodes_[0].first = 0;
    nodes_[0].count = n;
    nodes_[0].firstChild = 0;
    setBox(nodes_[0], points);

    std::vector<std::pair<uint64_t, uint64_t>> stack{{0, 0}};
    while (!stack.empty()) {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        if (depth >= maxDepth || nodes_[index].count <= leafSize) continue;
        const Node node = nodes_[index];
        const bool yAxis = (node.maxY - node.minY) > (node.maxX - node.minX);
        const float split = yAxis ? (node.minY + node.maxY) * 0.5f : (node.minX + node.maxX) * 0.5f;
        const uint64_t b0 = node.first, e0 = node.first + node.count;
        auto value = [&](uint64_t i) { return axisValue(points[permutation_[i]], yAxis); };
        // Hoare partition: [b0, i) below the split, [i, e0) at or above it.
        int64_t i = static_cast<int64_t>(b0), j = static_cast<int64_t>(e0) - 1;
        const auto b = static_cast<int64_t>(b0), e = static_cast<int64_t>(e0);
        if (b < j) {
            do {
                while (i < e && value(static_cast<uint64_t>(i)) < split) ++i;
                while (j >= b && value(static_cast<uint64_t>(j)) >= split) --j;
                if (i > j) break;
                std::swap(permutation_[static_cast<uint64_t>(i)], permutation_[static_cast<uint64_t>(j)]);
                ++i;
                --j;
            } while (i < j);
        }
        if (i < e && value(static_cast<uint64_t>(i)) < split) ++i;
        if (i >= e) i = e;
        const auto mid = static_cast<uint64_t>(i);
        if (!(b0 < mid && mid < e0)) continue;
        const uint64_t child = nodes_.size();
        nodes_[index].firstChild = child;
        Node first{0, 0, 0, 0, b0, mid - b0, 0};
        Node second{0, 0, 0, 0, mid, e0 - mid, 0};
        setBox(first, points);
        setBox(second, points);
        nodes_.push_back(first);
        nodes_.push_back(second);
        if (depth + 1 < maxDepth) {
            if (mid - b0 > leafSize) stack.push_back({child, depth + 1});
            if (e0 - mid > leafSize) stack.push_back({child + 1, depth + 1});
        }
    }
}

void PointTree2D::findNearest(const std::vector<Point>& points, const Point& q, std::vector<Result>& results,
                              std::vector<QueueEntry>& queue, uint64_t k) const
{
    results.clear();
    queue.clear();
    if (k == 0) return;
    const uint64_t n = points.size();
    const uint64_t nodeCount = nodes_.size();
    if (nodeCount > 0) queue.push_back({0.0f, 0});
    float bound = FLT_MAX;
    while (!queue.empty()) {
        if (-queue.front().first >= bound) break;
        std::pop_heap(queue.begin(), queue.end());
        uint64_t index = queue.back().second;
        queue.pop_back();
        if (index >= nodeCount) throwMemoryFailure("Out of range node index", 131, index, nodeCount);
        while (nodes_[index].firstChild != 0) {
            const uint64_t c = nodes_[index].firstChild;
            if (c + 1 >= nodeCount) throwMemoryFailure("Out of range child index", 136, c, nodeCount);
            const float dA = boxDistance(nodes_[c], q), dB = boxDistance(nodes_[c + 1], q);
            if (dB > dA) {
                if (dB < bound) {
                    queue.push_back({-dB, c + 1});
                    std::push_heap(queue.begin(), queue.end());
                }
                index = c;
            } else {
                if (dA < bound) {
                    queue.push_back({-dA, c});
                    std::push_heap(queue.begin(), queue.end());
                }
                index = c + 1;
            }
        }
        const Node& leaf = nodes_[index];
        if (!(boxDistance(leaf, q) < bound)) continue;
        if (leaf.first > n) throwMemoryFailure("Out of range point offset", 161, leaf.first, n);
        if (leaf.count > n - leaf.first) throwMemoryFailure("Out of range point count", 162, leaf.first, leaf.count, n);
        for (uint64_t i = leaf.first; i < leaf.first + leaf.count; ++i) {
            const uint64_t p = permutation_[i];
            if (p >= n) throwMemoryFailure("Out of range point index", 167, p, n);
            const float dx = points[p].x - q.x, dy = points[p].y - q.y;
            const float t = dx * dx + dy * dy;
            if (!(t < bound)) continue;
            results.push_back({t, p});
            std::push_heap(results.begin(), results.end());
            while (results.size() > k) {
                std::pop_heap(results.begin(), results.end());
                results.pop_back();
            }
            if (results.size() >= k) bound = results.front().first;
        }
    }
}

} // namespace omb
