#pragma once
// The two geometry records of chunks and components: the similarity
// transform from internal to world coordinates and the region box.

#include "base/geom/matrix.h"
#include "base/geom/oriented_box.h"
#include "base/geom/vector.h"

namespace omb {

// Translation, rotation and uniform scale, each with a set flag and a lock
// flag. Two records are equal when all values and flags compare equal (a NaN
// never does).
struct ChunkTransform {
    vector3<double> translation{};
    matrix3x3<double> rotation = matrix3x3<double>::identity();
    double scale = 1.0;
    bool translationSet = false;
    bool rotationSet = false;
    bool scaleSet = false;
    bool translationLocked = false;
    bool rotationLocked = false;
    bool scaleLocked = false;

    friend bool operator==(const ChunkTransform&, const ChunkTransform&) = default;

    // translation x rotation x scale, a part whose flag is clear taken as identity.
    matrix4x4<double> matrix() const;
    matrix3x3<double> rotationOrIdentity() const;
    double scaleOrOne() const;
    // Stores the scale and sets its flag.
    void setScale(double s);
    // Translation, rotation and scale are all set.
    bool isComplete() const { return translationSet && rotationSet && scaleSet; }
    // Throws std::runtime_error "Infinite values in transform are not allowed"
    // when any value is infinite or NaN.
    void validate() const;
};

// The region of a chunk, component or asset: an oriented box in internal
// coordinates (identity rotation, zero centre and size by default); empty
// when all three sizes are 0. Equal when all fifteen values compare equal.
struct ChunkRegion : OrientedBox {
    bool isEmpty() const { return size.x == 0 && size.y == 0 && size.z == 0; }
    // Throws std::runtime_error "Infinite values in region are not allowed".
    void validate() const;
    // Maps the box through m: the centre projectively, the sizes by the
    // column scales of m, the rotation by the rotation of m.
    void transform(const matrix4x4<double>& m);
    ChunkRegion transformed(const matrix4x4<double>& m) const;
};

// The uniform scale of a similarity matrix: sqrt(trace(AᵀA) / 3) of its
// upper-left 3x3 block A; 0 when that is not positive.
double meanScale(const matrix4x4<double>& m);

} // namespace omb
