#pragma once
// 2x3, 3x3 and 4x4 matrices, stored row by row: element (i, j) is m[3i + j],
// resp. m[4i + j]. A 2x3 matrix is a plane affine map: (x, y) -> the two rows
// applied to (x, y, 1). Transforms act on column vectors; the translation of a 4x4
// transform is in (0, 3), (1, 3), (2, 3) and its bottom row is the projective row.

#include <cmath>
#include <cstddef>

#include "base/geom/vector.h"

namespace omb {

template <class T>
struct matrix3x3 {
    T m[9]{};

    static constexpr matrix3x3 identity() { return {{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }
    // Rows given as three vectors.
    static constexpr matrix3x3 fromRows(const vector3<T>& r0, const vector3<T>& r1, const vector3<T>& r2)
    {
        return {{r0.x, r0.y, r0.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z}};
    }

    constexpr T& operator()(std::size_t i, std::size_t j) { return m[3 * i + j]; }
    constexpr const T& operator()(std::size_t i, std::size_t j) const { return m[3 * i + j]; }
    constexpr T* data() { return m; }
    constexpr const T* data() const { return m; }
    friend constexpr bool operator==(const matrix3x3&, const matrix3x3&) = default;

    // C = A·B.
    constexpr matrix3x3 operator*(const matrix3x3& b) const
    {
        matrix3x3 c;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c.m[3 * i + j] = m[3 * i] * b.m[j] + m[3 * i + 1] * b.m[3 + j] + m[3 * i + 2] * b.m[6 + j];
        return c;
    }
    constexpr vector3<T> operator*(const vector3<T>& v) const
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    constexpr matrix3x3 operator*(T s) const
    {
        matrix3x3 c;
        for (int k = 0; k < 9; ++k) c.m[k] = m[k] * s;
        return c;
    }
    constexpr matrix3x3 transposed() const { return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}}; }
    constexpr T determinant() const
    {
        return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
               m[2] * (m[3] * m[7] - m[4] * m[6]);
    }
    // The inverse by cofactors; a determinant of exactly 0 gives the zero matrix.
    constexpr matrix3x3 inverse() const
    {
        const T det = determinant();
        const T f = det != T(0) ? T(1) / det : T(0);
        return {{(m[4] * m[8] - m[5] * m[7]) * f, (m[2] * m[7] - m[1] * m[8]) * f, (m[1] * m[5] - m[2] * m[4]) * f,
                 (m[5] * m[6] - m[3] * m[8]) * f, (m[0] * m[8] - m[2] * m[6]) * f, (m[2] * m[3] - m[0] * m[5]) * f,
                 (m[3] * m[7] - m[4] * m[6]) * f, (m[1] * m[6] - m[0] * m[7]) * f, (m[0] * m[4] - m[1] * m[3]) * f}};
    }
};

template <class T>
struct matrix2x3 {
    T m[6]{};

    constexpr T& operator()(std::size_t i, std::size_t j) { return m[3 * i + j]; }
    constexpr const T& operator()(std::size_t i, std::size_t j) const { return m[3 * i + j]; }
    constexpr T* data() { return m; }
    constexpr const T* data() const { return m; }
    friend constexpr bool operator==(const matrix2x3&, const matrix2x3&) = default;
};

template <class T>
struct matrix4x4 {
    T m[16]{};

    static constexpr matrix4x4 identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }
    // The affine transform x -> R·x + t.
    static constexpr matrix4x4 fromRotationTranslation(const matrix3x3<T>& r, const vector3<T>& t)
    {
        return {{r.m[0], r.m[1], r.m[2], t.x, r.m[3], r.m[4], r.m[5], t.y, r.m[6], r.m[7], r.m[8], t.z, 0, 0, 0, 1}};
    }

    constexpr T& operator()(std::size_t i, std::size_t j) { return m[4 * i + j]; }
    constexpr const T& operator()(std::size_t i, std::size_t j) const { return m[4 * i + j]; }
    constexpr T* data() { return m; }
    constexpr const T* data() const { return m; }
    friend constexpr bool operator==(const matrix4x4&, const matrix4x4&) = default;

    // The product a·b: as a transform it applies b first, then a.
    constexpr matrix4x4 operator*(const matrix4x4& b) const
    {
        matrix4x4 c;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                T s = 0;
                for (int k = 0; k < 4; ++k) s += m[4 * i + k] * b.m[4 * k + j];
                c.m[4 * i + j] = s;
            }
        return c;
    }

    // The inverse by cofactors, without pivoting; the zero matrix when the
    // determinant is exactly zero (a NaN determinant gives NaN elements).
    matrix4x4 inverse() const;
    // Length of each column of the upper-left 3x3 block; a value that is not
    // positive is returned unchanged instead of its square root.
    vector3<T> scaleFactors() const;
    // The upper-left 3x3 block with each column divided by its scale factor;
    // a zero column stays zero. Not re-orthogonalised.
    matrix3x3<T> rotation() const;
    // The projective image of p (division by the fourth row, unchecked).
    vector3<T> transformPoint(const vector3<T>& p) const
    {
        const T w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
        return {(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]) / w, (m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]) / w,
                (m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]) / w};
    }
};

template <class T>
matrix4x4<T> matrix4x4<T>::inverse() const
{
    const T* a = m;
    const T s0 = a[0] * a[5] - a[1] * a[4];
    const T s1 = a[0] * a[6] - a[2] * a[4];
    const T s2 = a[0] * a[7] - a[3] * a[4];
    const T s3 = a[1] * a[6] - a[2] * a[5];
    const T s4 = a[1] * a[7] - a[3] * a[5];
    const T s5 = a[2] * a[7] - a[3] * a[6];
    const T c0 = a[8] * a[13] - a[9] * a[12];
    const T c1 = a[8] * a[14] - a[10] * a[12];
    const T c2 = a[8] * a[15] - a[11] * a[12];
    const T c3 = a[9] * a[14] - a[10] * a[13];
    const T c4 = a[9] * a[15] - a[11] * a[13];
    const T c5 = a[10] * a[15] - a[11] * a[14];
    const T det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    const T f = det != T(0) ? T(1) / det : T(0);
    matrix4x4 r;
    T* b = r.m;
    b[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * f;
    b[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * f;
    b[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * f;
    b[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * f;
    b[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * f;
    b[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * f;
    b[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * f;
    b[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * f;
    b[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * f;
    b[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * f;
    b[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * f;
    b[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * f;
    b[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * f;
    b[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * f;
    b[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * f;
    b[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * f;
    return r;
}

template <class T>
vector3<T> matrix4x4<T>::scaleFactors() const
{
    vector3<T> s;
    for (int j = 0; j < 3; ++j) {
        const T v = m[j] * m[j] + m[4 + j] * m[4 + j] + m[8 + j] * m[8 + j];
        s[j] = v > T(0) ? T(std::sqrt(v)) : v;
    }
    return s;
}

template <class T>
matrix3x3<T> matrix4x4<T>::rotation() const
{
    vector3<T> s = scaleFactors();
    for (int j = 0; j < 3; ++j)
        if (s[j] != T(0)) s[j] = T(1) / s[j];
    matrix3x3<T> r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[3 * i + j] = m[4 * i + j] * s[j];
    return r;
}

} // namespace omb
