#pragma once
// Axis-aligned 2D and 3D boxes: minimum corner, then maximum corner. The empty box has
// every minimum at the largest finite value of T and every maximum at its
// negative; a box is empty when its minimum exceeds its maximum on some axis.

#include <limits>

#include "base/geom/vector.h"

namespace omb {

template <class T>
struct bbox2 {
    vector2<T> min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    vector2<T> max{-std::numeric_limits<T>::max(), -std::numeric_limits<T>::max()};

    bool isEmpty() const { return min.x > max.x || min.y > max.y; }
    friend bool operator==(const bbox2&, const bbox2&) = default;
};

template <class T>
struct bbox3 {
    vector3<T> min{std::numeric_limits<T>::max(), std::numeric_limits<T>::max(), std::numeric_limits<T>::max()};
    vector3<T> max{-std::numeric_limits<T>::max(), -std::numeric_limits<T>::max(), -std::numeric_limits<T>::max()};

    bool isEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    // Widens the box to hold p; a coordinate enters only when it compares
    // below the minimum or above the maximum, so NaN never does.
    void extend(const vector3<T>& p)
    {
        for (int k = 0; k < 3; ++k) {
            if (p[k] < min[k]) min[k] = p[k];
            if (p[k] > max[k]) max[k] = p[k];
        }
    }
    // Widens the box to hold another one's two corners; merge only non-empty boxes.
    void extend(const bbox3& other)
    {
        extend(other.min);
        extend(other.max);
    }
    friend bool operator==(const bbox3&, const bbox3&) = default;
};

} // namespace omb
