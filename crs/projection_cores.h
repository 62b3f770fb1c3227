#pragma once
// Projection cores of our own, built like GeographicLib's projection classes
// (which have no class for these): the ellipsoid and projection parameters
// are checked by the constructor, Forward and Reverse are const and pure.
// Angles are degrees; no false origin is applied here.

namespace omb {

// The Lambert azimuthal equal-area projection on the ellipsoid (oblique,
// equatorial and polar aspects) about the latitude of origin.
class LambertAzimuthalEqualArea {
public:
    // f above 1 is read as an inverse flattening. Throws
    // GeographicLib::GeographicErr for a radius, flattening or latitude out of range.
    LambertAzimuthalEqualArea(double a, double f, double lat0);
    void Forward(double lon0, double lat, double lon, double& x, double& y) const;
    void Reverse(double lon0, double x, double y, double& lat, double& lon) const;

private:
    double q(double s) const;

    double a_, e_, lat0_, phi0_, q0_, qp_, beta0_, rq_, d_;
};

// Mercator on a sphere of radius R, as the pseudo-Mercator method uses it.
class PseudoMercator {
public:
    explicit PseudoMercator(double r);
    void Forward(double lon0, double lat, double lon, double& x, double& y, double& gamma, double& k) const;
    void Reverse(double lon0, double x, double y, double& lat, double& lon, double& gamma, double& k) const;

private:
    double r_;
};

} // namespace omb
