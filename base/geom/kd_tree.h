#pragma once
// Static kd-tree over a caller-owned array of 3D points (x, y, z per point).
// Built once in one pass, then searched from any number of threads for the k
// nearest points and for the points within a radius. All distances are
// squared Euclidean distances in the tree's distance type; no root is taken.

#include <cstdint>
#include <utility>
#include <vector>

namespace omb::geom {

template <class T>
struct KdTreeDistance {
    using type = T;
};
template <>
struct KdTreeDistance<int> {
    using type = int32_t;
};

// Instances: <int, unsigned long long> (squared distances must fit in int32),
// <float, uint32_t>, <float, unsigned long long> and <double, uint32_t>.
template <class T, class Index>
class KdTree {
public:
    using Distance = typename KdTreeDistance<T>::type;

    struct Node {
        T boxMin[3];
        T boxMax[3];
        uint64_t first = 0;      // offset of the node's range in indices()
        uint64_t count = 0;      // points in the range
        uint64_t firstChild = 0; // 0: a leaf; the second child is firstChild + 1
    };
    // (−squared box distance, node): a max-heap pops the nearest node first.
    using QueueEntry = std::pair<Distance, uint64_t>;
    // (squared distance, point index): a max-heap with the farthest on top.
    using Neighbour = std::pair<Distance, Index>;

    // Builds or rebuilds the tree; the points are not copied and must outlive
    // the tree unchanged. Nodes with more than leafSize points are split
    // down to depth maxDepth (callers pass 16 and 64).
    void build(const T* points, uint64_t pointCount, uint64_t leafSize, uint64_t maxDepth);

    // Up to k nearest points whose squared distance is below radius² (no limit
    // when radius <= 0), left in heap order: results[0] is the farthest found.
    // `queue` is scratch that keeps its storage between calls.
    void findNearest(const T* query, std::vector<Neighbour>& results, std::vector<QueueEntry>& queue, uint64_t k,
                     T radius) const;
    void findNearest(const T* query, std::vector<Neighbour>& results, uint64_t k) const;

    // The indices of all points whose squared distance is below radius², in
    // visiting order; with stopAtFirst, only whether there is one (out stays
    // empty). Returns whether a point was found.
    bool findInRadius(const T* query, std::vector<Index>& out, std::vector<QueueEntry>& queue, T radius,
                      bool stopAtFirst) const;
    bool findInRadius(const T* query, std::vector<Index>& out, T radius, bool stopAtFirst) const;

    const std::vector<Node>& nodes() const { return nodes_; }
    const std::vector<Index>& indices() const { return indices_; }
    const T* points() const { return points_; }
    uint64_t pointCount() const { return pointCount_; }

private:
    void setUpNode(Node& node, uint64_t first, uint64_t count) const;
    // Walks the queue down to the next leaf worth visiting; false when done.
    bool nextLeaf(const T* query, std::vector<QueueEntry>& queue, Distance bound, const Node*& leaf, int which) const;
    void checkLeaf(const Node& leaf, int line) const;
    // Visits every point below the bound (which may shrink on the way),
    // nearest pending node first; visit(index, distance) returns false to stop.
    template <class Visit>
    void search(const T* query, std::vector<QueueEntry>& queue, const Distance& bound, int which, Visit&& visit) const;

    const T* points_ = nullptr;
    uint64_t pointCount_ = 0;
    std::vector<Node> nodes_;
    std::vector<Index> indices_;
};

extern template class KdTree<int, unsigned long long>;
extern template class KdTree<float, uint32_t>;
extern template class KdTree<float, unsigned long long>;
extern template class KdTree<double, uint32_t>;

} // namespace omb::geom
