#pragma once
// Small fixed-size vectors of the geometry code: plain aggregates of two,
// three or four elements with the usual component-wise arithmetic.

#include <cmath>
#include <cstddef>

namespace omb {

template <class T>
struct vector2 {
    T x{}, y{};

    constexpr T& operator[](std::size_t i) { return i == 0 ? x : y; }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : y; }
    friend constexpr bool operator==(const vector2&, const vector2&) = default;
};

template <class T>
struct vector3 {
    T x{}, y{}, z{};

    constexpr T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : z); }
    friend constexpr bool operator==(const vector3&, const vector3&) = default;

    constexpr vector3 operator+(const vector3& o) const { return {T(x + o.x), T(y + o.y), T(z + o.z)}; }
    constexpr vector3 operator-(const vector3& o) const { return {T(x - o.x), T(y - o.y), T(z - o.z)}; }
    constexpr vector3 operator-() const { return {T(-x), T(-y), T(-z)}; }
    constexpr vector3 operator*(T s) const { return {T(x * s), T(y * s), T(z * s)}; }
    constexpr vector3 operator/(T s) const { return {T(x / s), T(y / s), T(z / s)}; }
    constexpr T dot(const vector3& o) const { return x * o.x + y * o.y + z * o.z; }
    constexpr vector3 cross(const vector3& o) const
    {
        return {T(y * o.z - z * o.y), T(z * o.x - x * o.z), T(x * o.y - y * o.x)};
    }
    // Euclidean length (in double for integer element types).
    auto norm() const { return std::sqrt(dot(*this)); }
};

template <class T>
struct vector4 {
    T x{}, y{}, z{}, w{};

    constexpr T& operator[](std::size_t i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr const T& operator[](std::size_t i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    friend constexpr bool operator==(const vector4&, const vector4&) = default;
};

} // namespace omb
