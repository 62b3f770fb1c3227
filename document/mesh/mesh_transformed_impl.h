#pragma once
// Template bodies of mesh.h that take a coordinate transformer.

#include <algorithm>
#include <exception>

#include "base/failure.h"
#include "base/parallelism.h"

namespace omb {

namespace detail {
// Vertices per chunk of the parallel box loops. The chunking does not depend
// on the thread count, and chunks are merged in order, so the box is the same
// for any number of threads.
inline constexpr size_t kMeshBoxChunk = 1 << 16;
} // namespace detail

template <class Transformer>
bbox3<double> Mesh::boundingBox(const Transformer& transformer) const
{
    bbox3<double> result;
    const size_t n = vertices.size();
    if (n == 0) return result;
    const int64_t chunks = static_cast<int64_t>((n + detail::kMeshBoxChunk - 1) / detail::kMeshBoxChunk);
    std::vector<bbox3<double>> boxes(static_cast<size_t>(chunks));
    ExceptionSlot slot;
#pragma omp parallel for schedule(dynamic, 1) if (threadParallelism() && chunks > 1)
    for (int64_t c = 0; c < chunks; ++c) {
        const size_t begin = static_cast<size_t>(c) * detail::kMeshBoxChunk;
        const size_t end = std::min(n, begin + detail::kMeshBoxChunk);
        bbox3<double>& box = boxes[static_cast<size_t>(c)];
        for (size_t i = begin; i < end; ++i) {
            if (slot.failed.load(std::memory_order_relaxed)) break;
            try {
                const MeshVertex& v = vertices[i];
                box.extend(transformer.transform(vector3<double>{v.x, v.y, v.z}));
            } catch (...) {
                slot.capture(std::current_exception());
                break;
            }
        }
    }
    slot.rethrowIfSet();
    for (const bbox3<double>& box : boxes)
        if (!box.isEmpty()) result.extend(box);
    return result;
}

} // namespace omb
