#include "crs/projection_cores.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/Math.hpp>

#include <cmath>

namespace omb {
namespace {

const double kDegree = std::atan2(0.0, -1.0) / 180;

double checkedFlattening(double a, double f)
{
    if (!(std::isfinite(a) && a > 0)) throw GeographicLib::GeographicErr("Major radius is not positive");
    if (f > 1) f = 1 / f;
    if (!(std::isfinite(f) && f < 1)) throw GeographicLib::GeographicErr("Minor radius is not positive");
    return f;
}

// lon − lon0 with one wrap into (−180, 180].
double wrappedDifference(double lon0, double lon)
{
    const double d = lon - lon0;
    if (d > 180) return lon - (lon0 + 360);
    if (d <= -180) return lon - (lon0 - 360);
    return d;
}

bool isPolar(double lat0) { return std::fabs(std::fabs(lat0) - 90) < 1e-5; }

} // namespace

LambertAzimuthalEqualArea::LambertAzimuthalEqualArea(double a, double f, double lat0) : a_(a), lat0_(lat0)
{
    f = checkedFlattening(a, f);
    if (!(std::fabs(lat0) <= 90)) throw GeographicLib::GeographicErr("Standard latitude not in [-90d, 90d]");
    e_ = std::sqrt(f * (2 - f));
    phi0_ = lat0 * kDegree;
    const double s0 = std::sin(phi0_);
    q0_ = q(s0);
    qp_ = q(1);
    beta0_ = std::asin(q0_ / qp_);
    rq_ = a * std::sqrt(qp_ / 2);
    d_ = a * std::cos(phi0_) / std::sqrt(1 - e_ * e_ * s0 * s0) / (rq_ * std::cos(beta0_));
}

double LambertAzimuthalEqualArea::q(double s) const
{
    const double e2 = e_ * e_;
    // On a sphere the authalic latitude is the latitude: the limit 2 s.
    if (e_ == 0) return 2 * s;
    // −ln((1 − e s) / (1 + e s)) / (2 e) as atanh(e s) / e: odd in s to the
    // last bit, so that the south pole is exactly the mirror of the north.
    return (1 - e2) * (s / (1 - e2 * s * s) + std::atanh(e_ * s) / e_);
}

void LambertAzimuthalEqualArea::Forward(double lon0, double lat, double lon, double& x, double& y) const
{
    const double dl = wrappedDifference(lon0, lon) * kDegree;
    const double qq = q(std::sin(lat * kDegree));
    if (isPolar(lat0_)) {
        const bool north = lat0_ > 0;
        const double rho = a_ * std::sqrt(std::max(0.0, north ? qp_ - qq : qp_ + qq));
        x = rho * std::sin(dl);
        y = north ? -rho * std::cos(dl) : rho * std::cos(dl);
        return;
    }
    const double beta = std::asin(std::max(-1.0, std::min(1.0, qq / qp_)));
    const double sb0 = std::sin(beta0_), cb0 = std::cos(beta0_), sb = std::sin(beta), cb = std::cos(beta);
    const double b = rq_ * std::sqrt(2 / (1 + sb0 * sb + cb0 * cb * std::cos(dl)));
    x = b * d_ * cb * std::sin(dl);
    y = (b / d_) * (cb0 * sb - sb0 * cb * std::cos(dl));
}

void LambertAzimuthalEqualArea::Reverse(double lon0, double x, double y, double& lat, double& lon) const
{
    double beta, lambda;
    if (isPolar(lat0_)) {
        const double rho = std::hypot(x, y), s = lat0_ > 0 ? 1 : -1;
        beta = s * std::asin(std::max(-1.0, std::min(1.0, 1 - rho * rho / (a_ * a_ * qp_))));
        lambda = std::atan2(x, -s * y);
    } else {
        const double rho = std::sqrt(x * x / (d_ * d_) + d_ * d_ * y * y);
        const double c = 2 * std::asin(std::min(1.0, rho / (2 * rq_)));
        const double sc = std::sin(c), cc = std::cos(c), sb0 = std::sin(beta0_), cb0 = std::cos(beta0_);
        beta = rho == 0 ? beta0_ : std::asin(cc * sb0 + d_ * y * sc * cb0 / rho);
        lambda = std::atan2(x * sc, d_ * rho * cb0 * cc - d_ * d_ * y * sb0 * sc);
    }
    const double e2 = e_ * e_, e4 = e2 * e2, e6 = e4 * e2;
    const double phi = beta + (e2 / 3 + 31 * e4 / 180 + 517 * e6 / 5040) * std::sin(2 * beta) +
                       (23 * e4 / 360 + 251 * e6 / 3780) * std::sin(4 * beta) + (761 * e6 / 45360) * std::sin(6 * beta);
    lat = phi / kDegree;
    lon = lambda / kDegree + lon0;
}

PseudoMercator::PseudoMercator(double r) : r_(r)
{
    if (!(std::isfinite(r) && r > 0)) throw GeographicLib::GeographicErr("Major radius is not positive");
}

namespace {

// The IEEE remainder of v by 360, with ±180 keeping the sign of v.
double reduce(double v)
{
    double r = std::remainder(v, 360.0);
    if (std::fabs(r) == 180) r = std::copysign(180.0, v);
    return r;
}

const double kQuarterPi = 0.7853981633974483;

} // namespace

void PseudoMercator::Forward(double lon0, double lat, double lon, double& x, double& y, double& gamma,
                             double& k) const
{
    const double dl = GeographicLib::Math::AngDiff(reduce(lon0), reduce(lon));
    const double phi = lat * kDegree;
    x = r_ * dl * kDegree;
    y = r_ * std::log(std::tan(phi / 2 + kQuarterPi));
    gamma = 0;
    k = 1 / std::cos(phi);
}

void PseudoMercator::Reverse(double lon0, double x, double y, double& lat, double& lon, double& gamma,
                             double& k) const
{
    const double phi = 2 * (std::atan(std::exp(y / r_)) - kQuarterPi);
    lat = phi / kDegree;
    lon = reduce(reduce(lon0) + x / r_ / kDegree);
    gamma = 0;
    k = 1 / std::cos(phi);
}

} // namespace omb
