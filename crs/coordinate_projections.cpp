#include "crs/coordinate_projections.h"

#include <cmath>
#include <stdexcept>

#include "crs/projection_methods.h"

namespace omb {
namespace {

const double kDegree = std::atan2(0.0, -1.0) / 180;

} // namespace

CoordinateOperation::TransverseMercatorProjection::TransverseMercatorProjection(double a, double f, double lat0,
                                                                                double lon0, double k0, double fe,
                                                                                double fn, bool southOrientated)
    : Projection(a, f), tm_(a, f, k0), lon0_(lon0), fe_(fe), fn_(fn), south_(southOrientated)
{
    double x0, y0;
    tm_.Forward(0, lat0, 0, x0, y0);
    fn_ = south_ ? fn_ + y0 : fn_ - y0;
}

void CoordinateOperation::TransverseMercatorProjection::forward(double lat, double lon, double& x, double& y,
                                                                double& convergence, double& scale) const
{
    tm_.Forward(lon0_, lat, lon, x, y, convergence, scale);
    if (south_) {
        x = -x;
        y = -y;
        convergence += 180;
    }
    x += fe_;
    y += fn_;
}

void CoordinateOperation::TransverseMercatorProjection::reverse(double x, double y, double& lat, double& lon,
                                                                double& convergence, double& scale) const
{
    double u = x - fe_, v = y - fn_;
    if (south_) {
        u = -u;
        v = -v;
    }
    tm_.Reverse(lon0_, u, v, lat, lon, convergence, scale);
}

CoordinateOperation::LambertConformalConicProjection::LambertConformalConicProjection(double a, double f, double lat0,
                                                                                      double lon0, double k0, double fe,
                                                                                      double fn, bool westOrientated)
    : Projection(a, f), lcc_(a, f, lat0, k0), lon0_(lon0), fe_(fe), fn_(fn), west_(westOrientated)
{
}

CoordinateOperation::LambertConformalConicProjection::LambertConformalConicProjection(double a, double f, double lat0,
                                                                                      double lon0, double lat1,
                                                                                      double lat2, double fe, double fn)
    : Projection(a, f), lcc_(a, f, lat1, lat2, 1), lon0_(lon0), fe_(fe), fn_(fn)
{
    double x0, y0;
    lcc_.Forward(lon0, lat0, lon0, x0, y0);
    fe_ -= x0;
    fn_ -= y0;
}

void CoordinateOperation::LambertConformalConicProjection::forward(double lat, double lon, double& x, double& y,
                                                                   double& convergence, double& scale) const
{
    lcc_.Forward(lon0_, lat, lon, x, y, convergence, scale);
    if (west_) x = -x;
    x += fe_;
    y += fn_;
}

void CoordinateOperation::LambertConformalConicProjection::reverse(double x, double y, double& lat, double& lon,
                                                                   double& convergence, double& scale) const
{
    double u = x - fe_;
    if (west_) u = -u;
    lcc_.Reverse(lon0_, u, y - fn_, lat, lon, convergence, scale);
}

CoordinateOperation::AlbersEqualAreaProjection::AlbersEqualAreaProjection(double a, double f, double lat0, double lon0,
                                                                          double lat1, double lat2, double fe,
                                                                          double fn)
    : Projection(a, f), albers_(a, f, lat1, lat2, 1), lon0_(lon0), fe_(fe), fn_(fn)
{
    double x0, y0;
    albers_.Forward(lon0, lat0, lon0, x0, y0);
    fe_ -= x0;
    fn_ -= y0;
}

void CoordinateOperation::AlbersEqualAreaProjection::forward(double lat, double lon, double& x, double& y,
                                                             double& convergence, double& scale) const
{
    albers_.Forward(lon0_, lat, lon, x, y, convergence, scale);
    x += fe_;
    y += fn_;
}

void CoordinateOperation::AlbersEqualAreaProjection::reverse(double x, double y, double& lat, double& lon,
                                                             double& convergence, double& scale) const
{
    albers_.Reverse(lon0_, x - fe_, y - fn_, lat, lon, convergence, scale);
}

CoordinateOperation::CassiniSoldnerProjection::CassiniSoldnerProjection(double a, double f, double lat0, double lon0,
                                                                        double fe, double fn)
    : Projection(a, f), geodesic_(a, f), cassini_(lat0, lon0, geodesic_), fe_(fe), fn_(fn)
{
}

void CoordinateOperation::CassiniSoldnerProjection::forward(double lat, double lon, double& x, double& y,
                                                            double& convergence, double& scale) const
{
    double azimuth, rk;
    cassini_.Forward(lat, lon, x, y, azimuth, rk);
    x += fe_;
    y += fn_;
    convergence = azimuth - 90;
    scale = rk;
}

void CoordinateOperation::CassiniSoldnerProjection::reverse(double x, double y, double& lat, double& lon,
                                                            double& convergence, double& scale) const
{
    cassini_.Reverse(x - fe_, y - fn_, lat, lon, convergence, scale);
}

CoordinateOperation::PolarStereographicProjection::PolarStereographicProjection(double a, double f, double lat0,
                                                                                double lon0, double k0, double fe,
                                                                                double fn)
    : Projection(a, f), ps_(a, f, k0), north_(lat0 > 0), lon0_(lon0), fe_(fe), fn_(fn)
{
}

CoordinateOperation::PolarStereographicProjection::PolarStereographicProjection(double a, double f, double latTs,
                                                                                double lon0, double fe, double fn,
                                                                                bool falseOriginOnParallel)
    : Projection(a, f), ps_(a, f, 1), north_(latTs > 0), lon0_(lon0), fe_(fe), fn_(fn)
{
    // GeographicLib takes the latitude of the scale in the northern hemisphere.
    ps_.SetScale(north_ ? latTs : -latTs, 1);
    if (falseOriginOnParallel) {
        double x0, y0;
        ps_.Forward(north_, latTs, 0, x0, y0);
        fn_ -= y0;
    }
}

void CoordinateOperation::PolarStereographicProjection::forward(double lat, double lon, double& x, double& y,
                                                                double& convergence, double& scale) const
{
    ps_.Forward(north_, lat, lon - lon0_, x, y, convergence, scale);
    x += fe_;
    y += fn_;
}

void CoordinateOperation::PolarStereographicProjection::reverse(double x, double y, double& lat, double& lon,
                                                                double& convergence, double& scale) const
{
    ps_.Reverse(north_, x - fe_, y - fn_, lat, lon, convergence, scale);
    lon += lon0_;
}

CoordinateOperation::EquidistantCylindrical::EquidistantCylindrical(double a, double f, double lon0, double lat1,
                                                                    double fe, double fn)
    : Projection(a, f), lon0_(lon0), cosLat1_(std::cos(lat1 * kDegree)), fe_(fe), fn_(fn)
{
}

namespace {

void requireSphere(double f)
{
    if (!(f == 0))
        throw std::runtime_error("Non zero flattening is not supported for equidistant cylindrical projection");
}

} // namespace

void CoordinateOperation::EquidistantCylindrical::forward(double lat, double lon, double& x, double& y, double&,
                                                          double& scale) const
{
    requireSphere(f);
    x = (lon - lon0_) * kDegree * a * cosLat1_ + fe_;
    y = kDegree * a * lat + fn_;
    scale = 0;
}

void CoordinateOperation::EquidistantCylindrical::reverse(double x, double y, double& lat, double& lon, double&,
                                                          double&) const
{
    requireSphere(f);
    lat = (y - fn_) / (kDegree * a);
    lon = (x - fe_) / (kDegree * a * cosLat1_) + lon0_;
}

CoordinateOperation::LocalOrthographic::LocalOrthographic(double a, double f, double lat0, double lon0, double azimuth,
                                                          double k, double fe, double fn)
    : Projection(a, f), sinAz_(std::sin(azimuth * kDegree)), cosAz_(std::cos(azimuth * kDegree)),
      sinLat0_(std::sin(lat0 * kDegree)), cosLat0_(std::cos(lat0 * kDegree)), lon0_(lon0), fe_(fe), fn_(fn), k_(k)
{
    const double e2 = (2 - f) * f;
    nu0_ = a / std::sqrt(1 - e2 * sinLat0_ * sinLat0_);
}

void CoordinateOperation::LocalOrthographic::forward(double lat, double lon, double& x, double& y, double&,
                                                     double&) const
{
    const double e2 = (2 - f) * f, phi = lat * kDegree, dl = (lon - lon0_) * kDegree;
    const double sp = std::sin(phi), cp = std::cos(phi);
    const double nu = a / std::sqrt(1 - e2 * sp * sp);
    const double u = nu * cp * std::sin(dl);
    const double v = ((1 - e2) * nu * sp - (1 - e2) * nu0_ * sinLat0_) * cosLat0_ -
                     (nu * cp * std::cos(dl) - nu0_ * cosLat0_) * sinLat0_;
    x = (u * cosAz_ - v * sinAz_) * k_ + fe_;
    y = (v * cosAz_ + u * sinAz_) * k_ + fn_;
}

void CoordinateOperation::LocalOrthographic::reverse(double x, double y, double& lat, double& lon, double&,
                                                     double&) const
{
    const double e2 = (2 - f) * f, de = x - fe_, dn = y - fn_;
    const double u = (sinAz_ * dn + cosAz_ * de) / k_, v = (cosAz_ * dn - sinAz_ * de) / k_;
    const double v1 = v - e2 * nu0_ * sinLat0_ * cosLat0_;
    const double c = 1 - e2 * cosLat0_ * cosLat0_;
    const double r = std::sqrt(((a * a - u * u) * c - v1 * v1) * (1 - e2));
    const double bx = (cosLat0_ * r - sinLat0_ * v1) / c, bz = (cosLat0_ * v1 * (1 - e2) + sinLat0_ * r) / c;
    lat = std::atan2(bz, std::sqrt(bx * bx + u * u) * (1 - e2)) / kDegree;
    lon = std::atan2(u, bx) / kDegree + lon0_;
}

CoordinateOperation::PseudoMercatorProjection::PseudoMercatorProjection(double a, double lon0, double fe, double fn)
    : Projection(a, 0), core_(a), lon0_(lon0), fe_(fe), fn_(fn)
{
}

void CoordinateOperation::PseudoMercatorProjection::forward(double lat, double lon, double& x, double& y,
                                                            double& convergence, double& scale) const
{
    core_.Forward(lon0_, lat, lon, x, y, convergence, scale);
    x += fe_;
    y += fn_;
}

void CoordinateOperation::PseudoMercatorProjection::reverse(double x, double y, double& lat, double& lon,
                                                            double& convergence, double& scale) const
{
    core_.Reverse(lon0_, x - fe_, y - fn_, lat, lon, convergence, scale);
}

CoordinateOperation::LambertAzimuthalEqualAreaProjection::LambertAzimuthalEqualAreaProjection(double a, double f,
                                                                                              double lat0, double lon0,
                                                                                              double fe, double fn)
    : Projection(a, f), core_(a, f, lat0), lon0_(lon0), fe_(fe), fn_(fn)
{
}

void CoordinateOperation::LambertAzimuthalEqualAreaProjection::forward(double lat, double lon, double& x, double& y,
                                                                       double&, double&) const
{
    core_.Forward(lon0_, lat, lon, x, y);
    x += fe_;
    y += fn_;
}

void CoordinateOperation::LambertAzimuthalEqualAreaProjection::reverse(double x, double y, double& lat, double& lon,
                                                                       double&, double&) const
{
    core_.Reverse(lon0_, x - fe_, y - fn_, lat, lon);
}

std::shared_ptr<const CoordinateOperation::Projection> makeProjection(int32_t method, double a, double f,
                                                                      const double p[16])
{
    using Op = CoordinateOperation;
    switch (method) {
    case 3: return std::make_shared<Op::PseudoMercatorProjection>(a, p[1], p[4], p[5]);
    case 5: return std::make_shared<Op::EquidistantCylindrical>(a, f, p[1], p[6], p[4], p[5]);
    case 7: return std::make_shared<Op::LambertConformalConicProjection>(a, f, 0, p[1], p[3], p[4], p[5], false);
    case 8: return std::make_shared<Op::LambertConformalConicProjection>(a, f, 0, p[1], p[6], -p[6], p[4], p[5]);
    case 10: return std::make_shared<Op::LambertConformalConicProjection>(a, f, p[0], p[1], p[3], p[4], p[5], false);
    case 11: return std::make_shared<Op::LambertConformalConicProjection>(a, f, p[0], p[1], p[6], p[7], p[4], p[5]);
    case 12: return std::make_shared<Op::CassiniSoldnerProjection>(a, f, p[0], p[1], p[4], p[5]);
    case 13: return std::make_shared<Op::TransverseMercatorProjection>(a, f, p[0], p[1], p[3], p[4], p[5], false);
    case 14: return std::make_shared<Op::TransverseMercatorProjection>(a, f, p[0], p[1], p[3], p[4], p[5], true);
    case 16: return std::make_shared<Op::PolarStereographicProjection>(a, f, p[0], p[1], p[3], p[4], p[5]);
    case 21: return std::make_shared<Op::LambertAzimuthalEqualAreaProjection>(a, f, p[0], p[1], p[4], p[5]);
    case 22: return std::make_shared<Op::AlbersEqualAreaProjection>(a, f, p[0], p[1], p[6], p[7], p[4], p[5]);
    case 23: return std::make_shared<Op::LambertConformalConicProjection>(a, f, p[0], p[1], p[3], p[4], p[5], true);
    case 24: return std::make_shared<Op::PolarStereographicProjection>(a, f, p[0], p[1], p[4], p[5], false);
    case 25: return std::make_shared<Op::PolarStereographicProjection>(a, f, p[0], p[1], p[4], p[5], true);
    case 26: return std::make_shared<Op::AlbersEqualAreaProjection>(a, f, 0, p[1], p[6], -p[6], p[4], p[5]);
    case 27: return std::make_shared<Op::LocalOrthographic>(a, f, p[0], p[1], p[8], p[3], p[4], p[5]);
    default: {
        const std::string name = epsgMethodName(epsgMethodCodeOf(method));
        throw std::runtime_error("Unsupported projection method: " +
                                 (name.empty() ? std::to_string(method) : name));
    }
    }
}

} // namespace omb
