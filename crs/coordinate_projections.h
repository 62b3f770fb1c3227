#pragma once
// The map projections of coordinate operations: GeographicLib's projections
// with the EPSG conventions of false origins and axis orientation, and two
// closed formulas. Angles are degrees, lengths metres, scales pure numbers.

#include <memory>

#include <GeographicLib/AlbersEqualArea.hpp>
#include <GeographicLib/CassiniSoldner.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/LambertConformalConic.hpp>
#include <GeographicLib/PolarStereographic.hpp>
#include <GeographicLib/TransverseMercator.hpp>

#include "crs/coordinate_operation.h"
#include "crs/projection_cores.h"

namespace omb {

class CoordinateOperation::TransverseMercatorProjection : public CoordinateOperation::Projection {
public:
    TransverseMercatorProjection(double a, double f, double lat0, double lon0, double k0, double fe, double fn,
                                 bool southOrientated);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    GeographicLib::TransverseMercator tm_;
    double lon0_, fe_, fn_;
    bool south_;
};

class CoordinateOperation::LambertConformalConicProjection : public CoordinateOperation::Projection {
public:
    // One standard parallel at lat0, the natural origin.
    LambertConformalConicProjection(double a, double f, double lat0, double lon0, double k0, double fe, double fn,
                                    bool westOrientated);
    // Two standard parallels; the false origin at (lat0, lon0).
    LambertConformalConicProjection(double a, double f, double lat0, double lon0, double lat1, double lat2, double fe,
                                    double fn);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    GeographicLib::LambertConformalConic lcc_;
    double lon0_, fe_, fn_;
    bool west_ = false;
};

class CoordinateOperation::AlbersEqualAreaProjection : public CoordinateOperation::Projection {
public:
    AlbersEqualAreaProjection(double a, double f, double lat0, double lon0, double lat1, double lat2, double fe,
                              double fn);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    GeographicLib::AlbersEqualArea albers_;
    double lon0_, fe_, fn_;
};

class CoordinateOperation::CassiniSoldnerProjection : public CoordinateOperation::Projection {
public:
    CassiniSoldnerProjection(double a, double f, double lat0, double lon0, double fe, double fn);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    GeographicLib::Geodesic geodesic_;
    GeographicLib::CassiniSoldner cassini_;
    double fe_, fn_;
};

class CoordinateOperation::PolarStereographicProjection : public CoordinateOperation::Projection {
public:
    // Variant A: scale k0 at the pole of the hemisphere of lat0.
    PolarStereographicProjection(double a, double f, double lat0, double lon0, double k0, double fe, double fn);
    // Variants B and C: scale 1 on the standard parallel latTs. With
    // falseOriginOnParallel (variant C) the false easting and northing are
    // those of the standard parallel's point on lon0, else of the pole.
    PolarStereographicProjection(double a, double f, double latTs, double lon0, double fe, double fn,
                                 bool falseOriginOnParallel);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    GeographicLib::PolarStereographic ps_;
    bool north_;
    double lon0_, fe_, fn_;
};

// Spherical formulas: refuses an ellipsoid with flattening.
class CoordinateOperation::EquidistantCylindrical : public CoordinateOperation::Projection {
public:
    EquidistantCylindrical(double a, double f, double lon0, double lat1, double fe, double fn);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    double lon0_, cosLat1_, fe_, fn_;
};

// The local orthographic projection of a tangent plane rotated by an azimuth.
class CoordinateOperation::LocalOrthographic : public CoordinateOperation::Projection {
public:
    LocalOrthographic(double a, double f, double lat0, double lon0, double azimuth, double k, double fe, double fn);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    double sinAz_, cosAz_, sinLat0_, cosLat0_, nu0_, lon0_, fe_, fn_, k_;
};

// The pseudo-Mercator method: Mercator on the sphere of radius a.
class CoordinateOperation::PseudoMercatorProjection : public CoordinateOperation::Projection {
public:
    PseudoMercatorProjection(double a, double lon0, double fe, double fn);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    PseudoMercator core_;
    double lon0_, fe_, fn_;
};

// Reports no convergence or scale: its linearisation uses finite differences.
class CoordinateOperation::LambertAzimuthalEqualAreaProjection : public CoordinateOperation::Projection {
public:
    LambertAzimuthalEqualAreaProjection(double a, double f, double lat0, double lon0, double fe, double fn);
    void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const override;
    void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const override;

private:
    LambertAzimuthalEqualArea core_;
    double lon0_, fe_, fn_;
};

// The projection step of a method number with its parameter slots converted
// to degrees and metres. Throws std::runtime_error for a method that has no
// projection here.
std::shared_ptr<const CoordinateOperation::Projection> makeProjection(int32_t method, double a, double f,
                                                                      const double p[16]);

} // namespace omb
