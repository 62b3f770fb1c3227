#include "base/geom/kd_tree.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <type_traits>

#include "base/failure.h"

namespace omb::geom {
namespace {

// Distance arithmetic. For int coordinates it is 32-bit two's-complement
// arithmetic that wraps (as the machine does), so that a box distance to an
// empty box, whose corners are the extreme ints, is not undefined behaviour.
template <class D>
D sub(D a, D b)
{
    if constexpr (std::is_integral_v<D>)
        return static_cast<D>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    else
        return a - b;
}
template <class D>
D add(D a, D b)
{
    if constexpr (std::is_integral_v<D>)
        return static_cast<D>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
    else
        return a + b;
}
template <class D>
D square(D a)
{
    if constexpr (std::is_integral_v<D>)
        return static_cast<D>(static_cast<uint32_t>(a) * static_cast<uint32_t>(a));
    else
        return a * a;
}
template <class D>
D negate(D a)
{
    if constexpr (std::is_integral_v<D>)
        return static_cast<D>(0u - static_cast<uint32_t>(a));
    else
        return -a;
}

template <class T, class D>
D boxDistance(const T* q, const T* boxMin, const T* boxMax)
{
    D d = 0;
    for (int a = 0; a < 3; ++a) {
        const D below = sub<D>(D(q[a]), D(boxMin[a]));
        if (below < 0) {
            d = add(d, square(below));
            continue;
        }
        const D above = sub<D>(D(boxMax[a]), D(q[a]));
        if (above < 0) d = add(d, square(above));
    }
    return d;
}

template <class T, class D>
D pointDistance(const T* q, const T* p)
{
    return add(add(square(sub<D>(D(q[0]), D(p[0]))), square(sub<D>(D(q[1]), D(p[1])))),
               square(sub<D>(D(q[2]), D(p[2]))));
}

// Line numbers that the range checks report (k-nearest search / radius search).
struct CheckLines {
    int node, child, offset, count, index;
};
constexpr CheckLines kNearestLines{142, 147, 172, 173, 178};
constexpr CheckLines kRadiusLines{223, 228, 253, 254, 259};

} // namespace

template <class T, class Index>
void KdTree<T, Index>::setUpNode(Node& node, uint64_t first, uint64_t count) const
{
    node.first = first;
    node.count = count;
    node.firstChild = 0;
    for (int a = 0; a < 3; ++a) {
        node.boxMin[a] = std::numeric_limits<T>::max();
        node.boxMax[a] = std::numeric_limits<T>::lowest();
    }
    for (uint64_t k = first; k < first + count; ++k) {
        const T* p = points_ + 3 * static_cast<uint64_t>(indices_[k]);
        for (int a = 0; a < 3; ++a) {
            if (p[a] < node.boxMin[a]) node.boxMin[a] = p[a];
            if (p[a] > node.boxMax[a]) node.boxMax[a] = p[a];
        }
    }
}

template <class T, class Index>
void KdTree<T, Index>::build(const T* points, uint64_t pointCount, uint64_t leafSize, uint64_t maxDepth)
{
    // Extents and split values of int trees are formed in 64 bits, so that no
    // coordinate range overflows.
    using Wide = std::conditional_t<std::is_integral_v<T>, int64_t, T>;

    points_ = points;
    pointCount_ = pointCount;
    indices_.resize(pointCount);
    std::iota(indices_.begin(), indices_.end(), Index(0));
    nodes_.resize(1);
    setUpNode(nodes_[0], 0, pointCount);

    std::vector<std::pair<uint64_t, uint64_t>> stack;
    stack.emplace_back(0, 0);
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        const Node node = nodes_[n];
        if (!(depth < maxDepth && node.count > leafSize)) continue;

        Wide e[3];
        for (int a = 0; a < 3; ++a) e[a] = Wide(node.boxMax[a]) - Wide(node.boxMin[a]);
        int axis = 0;
        if (e[1] > e[0]) axis = 1;
        if (e[2] > e[axis]) axis = 2;

        const uint64_t first = node.first;
        const uint64_t end = first + node.count;
        uint64_t s;
        // The children's tight boxes are gathered while partitioning, so that
        // each point is fetched once per level.
        Node left, right;
        setUpNode(left, first, 0);
        setUpNode(right, first, 0);
        bool boxesKnown = false;
        if (!(e[axis] > 0)) {
            s = first + node.count / 2;
        } else {
            T v;
            if constexpr (std::is_integral_v<T>)
                v = T((Wide(node.boxMin[axis]) + Wide(node.boxMax[axis])) / 2);
            else
                v = (node.boxMin[axis] + node.boxMax[axis]) * T(0.5);
            auto point = [&](int64_t k) { return points_ + 3 * static_cast<uint64_t>(indices_[k]); };
            // The points of a range lie scattered in memory: fetch ahead of
            // both scans.
            constexpr int64_t ahead = 16;
            auto forward = [&](int64_t k) {
                if (k + ahead < int64_t(end)) __builtin_prefetch(point(k + ahead));
                return point(k)[axis];
            };
            auto backward = [&](int64_t k) {
                if (k - ahead >= int64_t(first)) __builtin_prefetch(point(k - ahead));
                return point(k)[axis];
            };
            auto widen = [&](Node& box, int64_t k) {
                const T* p = point(k);
                for (int a = 0; a < 3; ++a) {
                    if (p[a] < box.boxMin[a]) box.boxMin[a] = p[a];
                    if (p[a] > box.boxMax[a]) box.boxMax[a] = p[a];
                }
            };
            int64_t i = int64_t(first);
            int64_t j = int64_t(end) - 1;
            const int64_t iEnd = int64_t(end);
            if (i < j) {
                do {
                    while (i < iEnd && forward(i) < v) widen(left, i++);
                    while (j >= int64_t(first) && backward(j) >= v) widen(right, j--);
                    if (j < i) break;
                    std::swap(indices_[i], indices_[j]);
                    widen(left, i++);
                    widen(right, j--);
                } while (i < j);
            }
            if (i < iEnd) {
                const bool below = point(i)[axis] < v;
                s = uint64_t(below ? i + 1 : i);
                if (i == j) widen(below ? left : right, i);
            } else {
                s = end;
            }
            boxesKnown = true;
        }
        if (!(first < s && s < end)) continue;

        const uint64_t child = nodes_.size();
        nodes_[n].firstChild = child;
        nodes_.resize(child + 2);
        if (boxesKnown) {
            nodes_[child] = left;
            nodes_[child].count = s - first;
            nodes_[child + 1] = right;
            nodes_[child + 1].first = s;
            nodes_[child + 1].count = end - s;
        } else {
            setUpNode(nodes_[child], first, s - first);
            setUpNode(nodes_[child + 1], s, end - s);
        }
        if (depth + 1 < maxDepth) {
            if (nodes_[child].count > leafSize) stack.emplace_back(child, depth + 1);
            if (nodes_[child + 1].count > leafSize) stack.emplace_back(child + 1, depth + 1);
        }
    }
}

template <class T, class Index>
void KdTree<T, Index>::checkLeaf(const Node& leaf, int line) const
{
    if (leaf.first > pointCount_) throwMemoryFailure("Out of range point offset", line, leaf.first, pointCount_);
    if (leaf.count > pointCount_ - leaf.first)
        throwMemoryFailure("Out of range point count", line + 1, leaf.first, leaf.count, pointCount_);
}

template <class T, class Index>
bool KdTree<T, Index>::nextLeaf(const T* query, std::vector<QueueEntry>& queue, Distance bound, const Node*& leaf,
                                int which) const
{
    const CheckLines& lines = which == 0 ? kNearestLines : kRadiusLines;
    if (queue.empty() || !(negate(queue.front().first) < bound)) return false;
    std::pop_heap(queue.begin(), queue.end());
    uint64_t n = queue.back().second;
    queue.pop_back();
    if (n >= nodes_.size()) throwMemoryFailure("Out of range node index", lines.node, n, nodes_.size());
    while (nodes_[n].firstChild != 0) {
        const uint64_t c = nodes_[n].firstChild;
        if (c + 1 >= nodes_.size()) throwMemoryFailure("Out of range child index", lines.child, c, nodes_.size());
        const Distance d0 = boxDistance<T, Distance>(query, nodes_[c].boxMin, nodes_[c].boxMax);
        const Distance d1 = boxDistance<T, Distance>(query, nodes_[c + 1].boxMin, nodes_[c + 1].boxMax);
        if (d0 < d1) {
            if (d1 < bound) {
                queue.emplace_back(negate(d1), c + 1);
                std::push_heap(queue.begin(), queue.end());
            }
            n = c;
        } else {
            if (d0 < bound) {
                queue.emplace_back(negate(d0), c);
                std::push_heap(queue.begin(), queue.end());
            }
            n = c + 1;
        }
    }
    leaf = &nodes_[n];
    return true;
}

template <class T, class Index>
template <class Visit>
void KdTree<T, Index>::search(const T* query, std::vector<QueueEntry>& queue, const Distance& bound, int which,
                              Visit&& visit) const
{
    const CheckLines& lines = which == 0 ? kNearestLines : kRadiusLines;
    queue.clear();
    if (nodes_.empty()) return;
    queue.emplace_back(Distance(0), 0);
    const Node* leaf = nullptr;
    while (nextLeaf(query, queue, bound, leaf, which)) {
        if (!(boxDistance<T, Distance>(query, leaf->boxMin, leaf->boxMax) < bound)) continue;
        checkLeaf(*leaf, lines.offset);
        for (uint64_t i = leaf->first; i < leaf->first + leaf->count; ++i) {
            const Index p = indices_[i];
            if (uint64_t(p) >= pointCount_)
                throwMemoryFailure("Out of range point index", lines.index, uint64_t(p), pointCount_);
            const Distance dp = pointDistance<T, Distance>(query, points_ + 3 * uint64_t(p));
            if (dp < bound && !visit(p, dp)) return;
        }
    }
}

template <class T, class Index>
void KdTree<T, Index>::findNearest(const T* query, std::vector<Neighbour>& results, std::vector<QueueEntry>& queue,
                                   uint64_t k, T radius) const
{
    results.clear();
    Distance bound = radius > T(0) ? square(Distance(radius)) : std::numeric_limits<Distance>::max();
    search(query, queue, bound, 0, [&](Index p, Distance dp) {
        results.emplace_back(dp, p);
        std::push_heap(results.begin(), results.end());
        while (results.size() > k) {
            std::pop_heap(results.begin(), results.end());
            results.pop_back();
        }
        // The search narrows to the farthest of the k found so far.
        if (k > 0 && results.size() >= k) bound = results.front().first;
        return true;
    });
}

template <class T, class Index>
void KdTree<T, Index>::findNearest(const T* query, std::vector<Neighbour>& results, uint64_t k) const
{
    std::vector<QueueEntry> queue;
    findNearest(query, results, queue, k, T(0));
}

template <class T, class Index>
bool KdTree<T, Index>::findInRadius(const T* query, std::vector<Index>& out, std::vector<QueueEntry>& queue,
                                    T radius, bool stopAtFirst) const
{
    out.clear();
    const Distance bound = square(Distance(radius));
    bool found = false;
    search(query, queue, bound, 1, [&](Index p, Distance) {
        found = true;
        if (stopAtFirst) return false;
        out.push_back(p);
        return true;
    });
    return found;
}

template <class T, class Index>
bool KdTree<T, Index>::findInRadius(const T* query, std::vector<Index>& out, T radius, bool stopAtFirst) const
{
    std::vector<QueueEntry> queue;
    return findInRadius(query, out, queue, radius, stopAtFirst);
}

template class KdTree<int, unsigned long long>;
template class KdTree<float, uint32_t>;
template class KdTree<float, unsigned long long>;
template class KdTree<double, uint32_t>;

} // namespace omb::geom
