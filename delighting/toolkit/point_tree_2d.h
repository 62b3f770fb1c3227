#pragma once
// PointTree2D: k-nearest-neighbour queries over a fixed set of 2D points.
// Every inner node splits its box at the middle of its longer side; points
// stay in a permutation owned by the tree; a query descends best first with
// a queue of nodes and a bounded heap of results. The points belong to the
// caller, who passes the same array, unchanged, to every query.

#include <cstdint>
#include <utility>
#include <vector>

namespace omb {

class PointTree2D {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };
    struct Node {
        float minX, minY, maxX, maxY;
        uint64_t first = 0;
        uint64_t count = 0;
        uint64_t firstChild = 0; // 0: a leaf; children firstChild and firstChild + 1
    };
    // (negated squared box distance, node index): a max-heap.
    using QueueEntry = std::pair<float, uint64_t>;
    // (squared distance, point index): a max-heap, the farthest on top.
    using Result = std::pair<float, uint64_t>;

    // Builds (or rebuilds) the tree: nodes with more than leafSize points are
    // split while their depth is below maxDepth. A point on the split value
    // goes to the second child; coincident points stay in one leaf.
    void build(const std::vector<Point>& points, uint64_t leafSize, uint64_t maxDepth);

    // The at most k nearest points to q, left as a max-heap in results (popping
    // yields the farthest first); among equally distant candidates for the
    // last place the one found first stays. Both containers are cleared first
    // and keep their storage. Range checks against a points array that does
    // not match the tree throw memory_failure ("Out of range node index", ...).
    void findNearest(const std::vector<Point>& points, const Point& q, std::vector<Result>& results,
                     std::vector<QueueEntry>& queue, uint64_t k) const;

    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<uint64_t>& permutation() const { return permutation_; }

private:
    void setBox(Node& node, const std::vector<Point>& points) const;

    std::vector<uint64_t> permutation_;
    std::vector<Node> nodes_;
};

} // namespace omb
