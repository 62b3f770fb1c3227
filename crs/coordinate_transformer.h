#pragma once
// CoordinateTransformer: the mapping from the internal coordinates of a chunk
// to an output frame, as model readers, model writers and exports use it.
// This form carries the source matrix and the target matrix only (a
// transformer without coordinate systems): points go through the product
// target x source, homogeneously. The reverse direction uses the inverse.
// Transformers are plain values; reading one from several threads is safe.

#include "base/geom/matrix.h"
#include "base/geom/vector.h"

namespace omb {

class CoordinateTransformer {
public:
    // Identity matrices: every point maps to itself and isEmpty() holds.
    CoordinateTransformer() = default;
    // The given source matrix and an identity target matrix.
    explicit CoordinateTransformer(const matrix4x4<double>& sourceMatrix);

    // Applies p after everything done so far (to the target matrix).
    void appendMatrix(const matrix4x4<double>& p);
    // Applies p before everything (to the source matrix).
    void prependMatrix(const matrix4x4<double>& p);

    const matrix4x4<double>& sourceMatrix() const { return source_; }
    const matrix4x4<double>& targetMatrix() const { return target_; }
    // Every step is affine (always, for matrix-only transformers).
    bool isAffine() const { return true; }
    // No step: both matrices are identities.
    bool isEmpty() const;

    // The point in the output frame.
    vector3<double> transform(const vector3<double>& p) const;
    // The internal point whose transformation is p.
    vector3<double> inverseTransform(const vector3<double>& p) const;
    // The 4x4 linearisation at an internal point (the composed matrix).
    matrix4x4<double> linearization(const vector3<double>& p) const;
    // Rotation of the output axes at an internal point: the linearisation
    // with its per-axis scale taken out (row-major).
    matrix3x3<double> localFrameAt(const vector3<double>& p) const;

private:
    void update();

    matrix4x4<double> source_ = matrix4x4<double>::identity();
    matrix4x4<double> target_ = matrix4x4<double>::identity();
    matrix4x4<double> forward_ = matrix4x4<double>::identity();
    matrix4x4<double> inverse_ = matrix4x4<double>::identity();
};

} // namespace omb
