#pragma once
// Marching along straight lines through a distance function over integer
// grid points (sphere tracing): each step advances by the distance value at
// the current point, truncated toward zero to a grid point.

#include "base/geom/vector.h"

namespace omb {

namespace missionplanner {

// A distance function over grid points. distance() may be called from
// several threads at once.
class DistanceFunctor {
public:
    virtual ~DistanceFunctor() = default;
    virtual double distance(const vector3<int>& p) const = 0;
    // True when the distance at p is greater than value.
    virtual bool fartherThan(const vector3<int>& p, double value) const { return distance(p) > value; }
};

} // namespace missionplanner

// True when the march from a towards b meets the surface (a value at or
// below 0) at least one unit before b; false for a == b.
bool sphereTraceBlocked(const vector3<int>& a, const vector3<int>& b, const missionplanner::DistanceFunctor& f);

// How far the march from origin towards target gets before the value drops
// to threshold or below; maxDistance when it gets that far first.
double sphereTraceDistance(const vector3<double>& origin, const vector3<double>& target, double maxDistance,
                           double threshold, const missionplanner::DistanceFunctor& f);

// The Euclidean distance between two grid points (squared integer distance
// below 2^31).
double pointDistance(const vector3<int>& a, const vector3<int>& b);

} // namespace omb
