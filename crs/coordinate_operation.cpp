#include "crs/coordinate_operation.h"

#include <GeographicLib/Geocentric.hpp>

#include <algorithm>
#include <cmath>

#include "base/failure.h"
#include "base/failure_impl.h"
#include "crs/projection_methods.h"

namespace omb {
namespace {

using Options = CoordinateOperation::Options;

const double kDegree = std::atan2(0.0, -1.0) / 180;

Options stepOptions(const Options& chain, bool inverse)
{
    Options o = chain;
    const bool backwards = chain.direction == 1;
    o.direction = (inverse ? !backwards : backwards) ? 1 : 0;
    return o;
}

matrix4x4<double> diagonal(double x, double y, double z)
{
    matrix4x4<double> m = matrix4x4<double>::identity();
    m(0, 0) = x;
    m(1, 1) = y;
    m(2, 2) = z;
    return m;
}

matrix4x4<double> translation(double x, double y, double z)
{
    return matrix4x4<double>::fromRotationTranslation(matrix3x3<double>::identity(), {x, y, z});
}

matrix3x3<double> upperLeft(const matrix4x4<double>& m)
{
    return {{m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2)}};
}

double flatteningOf(const CoordinateSystemEllipsoid& e)
{
    return e.inverseFlattening != 0 ? 1 / e.inverseFlattening : 0;
}

// Geocentric metres to east, north, up metres at an origin on the ellipsoid.
matrix4x4<double> topocentricMatrix(const CoordinateSystemEllipsoid& e, double lat0, double lon0)
{
    const GeographicLib::Geocentric earth(e.semiMajorAxis, flatteningOf(e));
    double x0, y0, z0;
    earth.Forward(lat0, lon0, 0, x0, y0, z0);
    const double sp = std::sin(lat0 * kDegree), cp = std::cos(lat0 * kDegree);
    const double sl = std::sin(lon0 * kDegree), cl = std::cos(lon0 * kDegree);
    const matrix3x3<double> r{{-sl, cl, 0, -sp * cl, -sp * sl, cp, cp * cl, cp * sl, sp}};
    return matrix4x4<double>::fromRotationTranslation(r, -(r * vector3<double>{x0, y0, z0}));
}

bool isGeographicKind(int32_t kind)
{
    return kind == CoordinateSystemKind::Geographic || kind == CoordinateSystemKind::Geographic3D;
}

} // namespace

std::shared_ptr<const CoordinateOperation::Projection> makeProjection(int32_t method, double a, double f,
                                                                      const double p[16]);

// ---------------------------------------------------------------------------
// Steps

vector3<double>& CoordinateOperation::Transform::transform(vector3<double>& out, const vector3<double>& in,
                                                           const Options&) const
{
    out = in;
    return out;
}

matrix3x3<double>& CoordinateOperation::Transform::transformWithJacobian(matrix3x3<double>& jacobian,
                                                                         vector3<double>& point,
                                                                         const Options& options) const
{
    vector3<double> out;
    point = transform(out, point, options);
    jacobian = matrix3x3<double>::identity();
    return jacobian;
}

bool CoordinateOperation::Transform::equals(const Transform&) const { return false; }

vector3<double>& CoordinateOperation::Projection::transform(vector3<double>& out, const vector3<double>& in,
                                                            const Options& options) const
{
    double convergence = 0, scale = 0;
    const double z = in.z;
    if (options.direction == 1) {
        double lat = 0, lon = 0;
        reverse(in.x, in.y, lat, lon, convergence, scale);
        out = {lon, lat, z};
    } else {
        double x = 0, y = 0;
        forward(in.y, in.x, x, y, convergence, scale);
        out = {x, y, z};
    }
    return out;
}

matrix3x3<double>& CoordinateOperation::Projection::transformWithJacobian(matrix3x3<double>& jacobian,
                                                                          vector3<double>& point,
                                                                          const Options& options) const
{
    if (options.direction == 1) {
        vector3<double> geographic;
        transform(geographic, point, options);
        point = geographic;
        Options forwardOptions = options;
        forwardOptions.direction = 0;
        vector3<double> copy = geographic;
        matrix3x3<double> j;
        transformWithJacobian(j, copy, forwardOptions);
        jacobian = j.inverse();
        return jacobian;
    }
    const double lat = point.y, lon = point.x;
    double x = 0, y = 0, convergence = 0, k = 0;
    forward(lat, lon, x, y, convergence, k);
    point.x = x;
    point.y = y;
    if (k != 0) {
        const double phi = lat * kDegree, e2 = (2 - f) * f, s = std::sin(phi);
        const double w = std::sqrt(1 - e2 * s * s), n = a / w, m = a * (1 - e2) / (w * w * w), h = point.z;
        const double g = convergence * kDegree, cg = std::cos(g), sg = std::sin(g);
        const double dx = (n + h) * std::cos(phi) * k * kDegree, dy = (m + h) * k * kDegree;
        jacobian = {{cg * dx, -sg * dy, 0, sg * dx, cg * dy, 0, 0, 0, 1}};
        return jacobian;
    }
    // Finite differences, stepping towards zero.
    const double eLon = lon > 0 ? -1e-5 : 1e-5, eLat = lat > 0 ? -1e-5 : 1e-5;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, c = 0, sc = 0;
    forward(lat, lon + eLon, x1, y1, c, sc);
    forward(lat + eLat, lon, x2, y2, c, sc);
    jacobian = {{(x1 - x) / eLon, (x2 - x) / eLat, 0, (y1 - y) / eLon, (y2 - y) / eLat, 0, 0, 0, 1}};
    return jacobian;
}

void CoordinateOperation::Projection::forward(double, double, double&, double&, double&, double&) const {}
void CoordinateOperation::Projection::reverse(double, double, double&, double&, double&, double&) const {}

CoordinateOperation::AffineTransform::AffineTransform(const matrix4x4<double>& m) : matrix(m), inverse(m.inverse()) {}

vector3<double>& CoordinateOperation::AffineTransform::transform(vector3<double>& out, const vector3<double>& in,
                                                                 const Options& options) const
{
    out = (options.direction == 1 ? inverse : matrix).transformPoint(in);
    return out;
}

matrix3x3<double>& CoordinateOperation::AffineTransform::transformWithJacobian(matrix3x3<double>& jacobian,
                                                                               vector3<double>& point,
                                                                               const Options& options) const
{
    const matrix4x4<double>& m = options.direction == 1 ? inverse : matrix;
    point = m.transformPoint(point);
    jacobian = upperLeft(m);
    return jacobian;
}

struct CoordinateOperation::GeocentricTransform::Impl {
    GeographicLib::Geocentric earth;
};

CoordinateOperation::GeocentricTransform::GeocentricTransform(double a, double f)
    : impl_(new Impl{GeographicLib::Geocentric(a, f)})
{
}

CoordinateOperation::GeocentricTransform::~GeocentricTransform() = default;

vector3<double>& CoordinateOperation::GeocentricTransform::transform(vector3<double>& out, const vector3<double>& in,
                                                                     const Options& options) const
{
    if (options.direction == 1) {
        double lat, lon, h;
        impl_->earth.Reverse(in.x, in.y, in.z, lat, lon, h);
        out = {lon, lat, h};
    } else {
        double x, y, z;
        impl_->earth.Forward(in.y, in.x, in.z, x, y, z);
        out = {x, y, z};
    }
    return out;
}

matrix3x3<double>& CoordinateOperation::GeocentricTransform::transformWithJacobian(matrix3x3<double>& jacobian,
                                                                                   vector3<double>& point,
                                                                                   const Options& options) const
{
    if (options.direction != 1) {
        vector3<double> geocentric;
        Options forward = options;
        forward.direction = 0;
        transform(geocentric, point, forward);
        point = geocentric;
        vector3<double> copy = geocentric;
        Options inverse = options;
        inverse.direction = 1;
        matrix3x3<double> j;
        transformWithJacobian(j, copy, inverse);
        jacobian = j.inverse();
        return jacobian;
    }
    vector3<double> geographic;
    transform(geographic, point, options);
    point = geographic;
    double lon = geographic.x;
    if (lon >= 180) lon -= 360;
    if (lon < -180) lon += 360;
    const double a = impl_->earth.EquatorialRadius(), f = impl_->earth.Flattening(), e2 = (2 - f) * f;
    const double phi = geographic.y * kDegree, lam = lon * kDegree, h = geographic.z;
    const double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lam), cl = std::cos(lam);
    const double w = std::sqrt(1 - e2 * sp * sp);
    const matrix3x3<double> r{{-sl, cl, 0, -sp * cl, -sp * sl, cp, cp * cl, cp * sl, sp}};
    const matrix3x3<double> d{{(1 / kDegree) / ((a / w + h) * cp), 0, 0, 0,
                               (1 / kDegree) / (a * (1 - e2) / (w * w * w) + h), 0, 0, 0, 1}};
    jacobian = d * r;
    return jacobian;
}

struct CoordinateOperation::HelmertTransform::Impl {
    GeographicLib::Geocentric sourceEarth;
    matrix4x4<double> sourceIn, sourceOut;
    GeographicLib::Geocentric targetEarth;
    matrix4x4<double> targetIn, targetOut;
    matrix4x4<double> shift, shiftInverse;
};

namespace {

// Geographic coordinates of a system to degrees east of Greenwich.
matrix4x4<double> greenwichDegrees(const CoordinateSystemDefinition& system)
{
    const double u = CoordinateOperation::unitFactor(system.unit);
    return translation(system.geodeticDatum().primeMeridian.longitude, 0, 0) * diagonal(u, u, 1);
}

GeographicLib::Geocentric earthOf(const CoordinateSystemDefinition& system)
{
    const CoordinateSystemEllipsoid& e = system.geodeticDatum().ellipsoid;
    return GeographicLib::Geocentric(e.semiMajorAxis, flatteningOf(e));
}

} // namespace

CoordinateOperation::HelmertTransform::HelmertTransform(const CoordinateSystemDefinition& source,
                                                        const DatumTransformation& sourceTowgs84,
                                                        const CoordinateSystemDefinition& target,
                                                        const DatumTransformation& targetTowgs84)
{
    const matrix4x4<double> sourceIn = greenwichDegrees(source), targetIn = greenwichDegrees(target);
    const matrix4x4<double> shift = targetTowgs84.helmertMatrix().inverse() * sourceTowgs84.helmertMatrix();
    impl_.reset(new Impl{earthOf(source), sourceIn, sourceIn.inverse(), earthOf(target), targetIn, targetIn.inverse(),
                         shift, shift.inverse()});
}

CoordinateOperation::HelmertTransform::~HelmertTransform() = default;

vector3<double>& CoordinateOperation::HelmertTransform::transform(vector3<double>& out, const vector3<double>& in,
                                                                  const Options& options) const
{
    const Impl& s = *impl_;
    const bool backwards = options.direction == 1;
    const vector3<double> p = (backwards ? s.targetIn : s.sourceIn).transformPoint(in);
    double x, y, z;
    (backwards ? s.targetEarth : s.sourceEarth).Forward(p.y, p.x, 0, x, y, z);
    const vector3<double> q = (backwards ? s.shiftInverse : s.shift).transformPoint({x, y, z});
    double lat, lon, h;
    (backwards ? s.sourceEarth : s.targetEarth).Reverse(q.x, q.y, q.z, lat, lon, h);
    out = (backwards ? s.sourceOut : s.targetOut).transformPoint({lon, lat, h});
    out.z = in.z;
    return out;
}

CoordinateOperation::GridShift::GridShift(const CoordinateSystemDefinition& source,
                                          const CoordinateSystemDefinition& target, bool vertical)
    : source(source), target(target), vertical(vertical)
{
}

vector3<double>& CoordinateOperation::GridShift::transform(vector3<double>& out, const vector3<double>& in,
                                                           const Options& options) const
{
    if (vertical ? options.skipVerticalGrids : options.skipGeodeticGrids) {
        out = in;
        return out;
    }
    throw vertical_datum_missing(std::string(target.kind == CoordinateSystemKind::Vertical ? "Vertical datum missing: "
                                                                                           : "Geodetic grid missing: ") +
                                 source.name + " to " + target.name);
}

bool CoordinateOperation::GridShift::equals(const Transform& other) const
{
    const auto* g = dynamic_cast<const GridShift*>(&other);
    return g && g->vertical == vertical && CoordinateSystemDefinition::compare(g->source, source) == 0 &&
           CoordinateSystemDefinition::compare(g->target, target) == 0;
}

vector3<double>& CoordinateOperation::SurfaceTransform::transform(vector3<double>& out, const vector3<double>& in,
                                                                  const Options& options) const
{
    const double r = radius;
    const bool curved = surface == 1 || surface == 2;
    if (surface == 0) {
        out = in;
        return out;
    }
    if (options.direction != 1) {
        const double horizontal = std::hypot(in.x, in.y);
        if (surface == 1)
            out = {r * std::atan2(in.y, in.x), in.z, horizontal - r};
        else if (surface == 2)
            out = {r * std::atan2(in.y, in.x), r * std::atan2(in.z, horizontal),
                   std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z) - r};
        else
            out = in;
        if (interior) {
            out.x = -out.x;
            out.z = -out.z;
        }
        return out;
    }
    vector3<double> p = in;
    if (interior) {
        p.x = -p.x;
        p.z = -p.z;
    }
    if (!curved) {
        out = p;
        return out;
    }
    const double theta = p.x / r, rho = p.z + r;
    if (surface == 1)
        out = {rho * std::cos(theta), rho * std::sin(theta), p.y};
    else
        out = {rho * std::cos(theta) * std::cos(p.y / r), rho * std::sin(theta) * std::cos(p.y / r),
               rho * std::sin(p.y / r)};
    return out;
}

// ---------------------------------------------------------------------------
// The chain

CoordinateOperation::CoordinateOperation(const matrix4x4<double>& m) { appendMatrix(m); }

vector3<double>& CoordinateOperation::transform(vector3<double>& out, const vector3<double>& in,
                                                const Options& options) const
{
    vector3<double> p = in, next;
    const size_t n = steps_.size();
    for (size_t k = 0; k < n; ++k) {
        const Step& s = steps_[options.direction == 1 ? n - 1 - k : k];
        p = s.transform->transform(next, p, stepOptions(options, s.inverse));
    }
    out = p;
    return out;
}

vector3<double> CoordinateOperation::transform(const vector3<double>& in, bool inverse) const
{
    Options o;
    o.direction = inverse ? 1 : 0;
    vector3<double> out;
    return transform(out, in, o);
}

void CoordinateOperation::transformPoints(vector3<double>* points, size_t count, const Options& options) const
{
    constexpr size_t kBlock = 4096;
    const int64_t blocks = int64_t((count + kBlock - 1) / kBlock);
    parallelFor(0, blocks, [&](int64_t b) {
        const size_t end = std::min(count, size_t(b + 1) * kBlock);
        vector3<double> out;
        for (size_t i = size_t(b) * kBlock; i < end; ++i) points[i] = transform(out, points[i], options);
    });
}

void CoordinateOperation::transformXY(double& x, double& y, int32_t direction) const
{
    Options o;
    o.direction = direction;
    o.skipVerticalGrids = true;
    vector3<double> out;
    transform(out, {x, y, 0}, o);
    x = out.x;
    y = out.y;
}

matrix4x4<double> CoordinateOperation::linearization(const vector3<double>& point, const Options& options) const
{
    matrix3x3<double> j = matrix3x3<double>::identity();
    vector3<double> p = point;
    const size_t n = steps_.size();
    for (size_t k = 0; k < n; ++k) {
        const Step& s = steps_[options.direction == 1 ? n - 1 - k : k];
        matrix3x3<double> js;
        s.transform->transformWithJacobian(js, p, stepOptions(options, s.inverse));
        j = js * j;
    }
    return matrix4x4<double>::fromRotationTranslation(j, p - j * point);
}

void CoordinateOperation::appendStep(std::shared_ptr<const Transform> transform, bool inverse)
{
    steps_.push_back({std::move(transform), inverse});
}

void CoordinateOperation::appendSteps(const CoordinateOperation& other, bool reversed)
{
    if (!reversed) {
        steps_.insert(steps_.end(), other.steps_.begin(), other.steps_.end());
        return;
    }
    for (auto it = other.steps_.rbegin(); it != other.steps_.rend(); ++it) steps_.push_back({it->transform, !it->inverse});
}

void CoordinateOperation::appendMatrix(const matrix4x4<double>& m)
{
    if (m == matrix4x4<double>::identity()) return;
    if (!steps_.empty())
        if (const auto* affine = dynamic_cast<const AffineTransform*>(steps_.back().transform.get())) {
            const bool inverted = steps_.back().inverse;
            const matrix4x4<double> p = inverted ? affine->matrix * m.inverse() : m * affine->matrix;
            if (p == matrix4x4<double>::identity())
                steps_.pop_back();
            else
                steps_.back().transform = std::make_shared<AffineTransform>(p);
            return;
        }
    steps_.push_back({std::make_shared<AffineTransform>(m), false});
}

void CoordinateOperation::prependMatrix(const matrix4x4<double>& m)
{
    if (m == matrix4x4<double>::identity()) return;
    if (!steps_.empty())
        if (const auto* affine = dynamic_cast<const AffineTransform*>(steps_.front().transform.get())) {
            const bool inverted = steps_.front().inverse;
            const matrix4x4<double> p = inverted ? m.inverse() * affine->matrix : affine->matrix * m;
            if (p == matrix4x4<double>::identity())
                steps_.erase(steps_.begin());
            else
                steps_.front().transform = std::make_shared<AffineTransform>(p);
            return;
        }
    steps_.insert(steps_.begin(), {std::make_shared<AffineTransform>(m), false});
}

void CoordinateOperation::simplify()
{
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i + 1 < steps_.size(); ++i)
            if (steps_[i].inverse != steps_[i + 1].inverse && steps_[i].transform->equals(*steps_[i + 1].transform)) {
                steps_.erase(steps_.begin() + i, steps_.begin() + i + 2);
                changed = true;
                break;
            }
    }
}

bool CoordinateOperation::isAffine() const
{
    for (const Step& s : steps_)
        if (!dynamic_cast<const AffineTransform*>(s.transform.get())) return false;
    return true;
}

std::vector<CoordinateOperation::GridUse> CoordinateOperation::gridShifts() const
{
    std::vector<GridUse> uses;
    for (const Step& s : steps_)
        if (const auto* g = dynamic_cast<const GridShift*>(s.transform.get()))
            uses.push_back({g->source, g->target, g->vertical});
    return uses;
}

// ---------------------------------------------------------------------------
// The builder

matrix4x4<double> DatumTransformation::helmertMatrix() const
{
    const double d = 1 + scaleDifference / 1e6, k = std::atan2(0.0, -1.0) / 648000;
    const double rx = rotationX * k, ry = rotationY * k, rz = rotationZ * k;
    return {{d, -rz * d, ry * d, translationX, rz * d, d, -rx * d, translationY, -ry * d, rx * d, d, translationZ, 0,
             0, 0, 1}};
}

matrix4x4<double> CoordinateSystem::transformationMatrix() const
{
    if (!hasTransformation) throw unsupported_datum_transform();
    return transformation.helmertMatrix();
}

double CoordinateSystem::distance(const vector3<double>& a, const vector3<double>& b,
                                  const CoordinateOperationContext* context) const
{
    return CoordinateOperation::geocentricDistance(*this, a, b, context);
}

vector3<double> CoordinateSystem::axisScales(const vector3<double>& point) const
{
    return CoordinateOperation::axisScalesAt(*this, point);
}

vector2<double> CoordinateSystem::axisScalesXY(const vector2<double>& point) const
{
    const vector3<double> s = axisScales({point.x, point.y, 0});
    return {s.x, s.y};
}
double CoordinateOperation::unitFactor(const CoordinateSystemUnit& unit)
{
    const double u = unit.factor != 0 ? unit.factor : 1;
    if (unit.kind != UnitKind::Angular) return u;
    switch (unit.code) {
    case 9102: case 9107: case 9108: case 9110: case 9111: case 9115: case 9116: case 9117: case 9118: case 9119:
    case 9120: case 9122: return 1;
    default: return u / kDegree;
    }
}

struct CoordinateOperation::BaseDatumState {
    CoordinateSystemDatum datum;
    DatumTransformation towgs84;
    bool hasTowgs84 = false;
    bool isGeographic = false;
};

CoordinateOperation::BaseDatumState CoordinateOperation::appendToBase(const CoordinateSystem& root,
                                                                      const CoordinateSystemDefinition& node,
                                                                      const CoordinateSystemDefinition& vertical,
                                                                      bool keepGeographic)
{
    switch (node.kind) {
    case CoordinateSystemKind::None: throw std::runtime_error("Invalid coordinate system");
    case CoordinateSystemKind::Compound:
        return appendToBase(root, node.horizontalPart(), node.verticalPart(), keepGeographic);
    case CoordinateSystemKind::Geocentric:
    case CoordinateSystemKind::Local:
        if (node.projection.method == 1) {
            const double* p = node.projection.parameters + 10;
            const matrix4x4<double> a{{p[1], p[2], 0, p[0], p[4], p[5], 0, p[3], 0, 0, 1, 0, 0, 0, 0, 1}};
            appendMatrix(a.inverse());
            return appendToBase(root, node.base(), vertical, keepGeographic);
        }
        [[fallthrough]];
    case CoordinateSystemKind::Projected:
        if (node.kind != CoordinateSystemKind::Projected || node.projection.method == 2) {
            const double u = unitFactor(node.unit);
            matrix4x4<double> f = diagonal(1 / u, 1 / u, 1 / u);
            const bool topocentric = node.kind == CoordinateSystemKind::Projected;
            if (topocentric)
                f = f * topocentricMatrix(node.geodeticDatum().ellipsoid, node.projection.parameters[0],
                                          node.projection.parameters[1]);
            appendMatrix(f.inverse());
            BaseDatumState state;
            state.datum = topocentric ? node.base().datum : node.datum;
            state.towgs84 = root.transformation;
            state.hasTowgs84 = root.geodeticDatum().isWgs84() || root.hasTransformation;
            return state;
        }
        {
            const CoordinateSystemDefinition& base = node.base();
            const double o = unitFactor(node.unit);
            appendMatrix(diagonal(o, o, 1));
            const CoordinateSystemEllipsoid& e = base.datum.ellipsoid;
            const double angle = base.unit.factor / kDegree;
            double p[16];
            std::copy(node.projection.parameters, node.projection.parameters + 16, p);
            for (int slot : {0, 1, 6, 7, 8, 9}) p[slot] *= angle;
            p[4] *= node.unit.factor != 0 ? node.unit.factor : 1;
            p[5] *= node.unit.factor != 0 ? node.unit.factor : 1;
            appendStep(makeProjection(node.projection.method, e.semiMajorAxis, flatteningOf(e), p), true);
            const double b = unitFactor(base.unit);
            appendMatrix(diagonal(1 / b, 1 / b, vertical.isDefined() ? 1 : o));
            return appendToBase(root, base, vertical, keepGeographic);
        }
    case CoordinateSystemKind::Geographic:
    case CoordinateSystemKind::Geographic3D: {
        if (vertical.isDefined()) {
            const double v = unitFactor(vertical.unit);
            appendMatrix(diagonal(1, 1, v));
            if (root.hasVerticalDatumHeight) {
                if (root.verticalDatumHeight != 0) appendMatrix(translation(0, 0, root.verticalDatumHeight));
            } else {
                // No geoid grids are read yet: the step reports its missing grid when used.
                appendStep(std::make_shared<GridShift>(node, vertical, true), true);
            }
        }
        const double p = unitFactor(node.unit);
        appendMatrix(diagonal(p, p, 1));
        BaseDatumState state;
        state.datum = node.datum;
        state.towgs84 = root.transformation;
        state.hasTowgs84 = root.geodeticDatum().isWgs84() || root.hasTransformation;
        state.isGeographic = true;
        if (!keepGeographic) appendGeocentric(state);
        return state;
    }
    default: throw std::runtime_error("Unexpected coordinate system type");
    }
}

void CoordinateOperation::appendGeocentric(BaseDatumState& state)
{
    if (!state.isGeographic) return;
    appendMatrix(translation(state.datum.primeMeridian.longitude, 0, 0));
    appendStep(std::make_shared<GeocentricTransform>(state.datum.ellipsoid.semiMajorAxis,
                                                     flatteningOf(state.datum.ellipsoid)),
               false);
    state.isGeographic = false;
}

void CoordinateOperation::appendBetweenSystems(const CoordinateSystem& source, const CoordinateSystem& target)
{
    CoordinateOperation s, t;
    BaseDatumState ss = s.appendToBase(source, source.definition, CoordinateSystemDefinition::emptyNode(), true);
    BaseDatumState ts = t.appendToBase(target, target.definition, CoordinateSystemDefinition::emptyNode(), true);
    bool different = false;
    if (ss.isGeographic != ts.isGeographic) {
        (ss.isGeographic ? s : t).appendGeocentric(ss.isGeographic ? ss : ts);
        different = true;
    } else if (CoordinateSystemDatum::compare(ss.datum, ts.datum) != 0) {
        s.appendGeocentric(ss);
        t.appendGeocentric(ts);
        different = true;
    }
    appendSteps(s, false);
    if (different && !ss.datum.sameAs(ts.datum)) {
        if (!ss.hasTowgs84 || !ts.hasTowgs84) throw unsupported_datum_transform();
        appendMatrix(ts.towgs84.helmertMatrix().inverse() * ss.towgs84.helmertMatrix());
    }
    // The target's chain backwards; its first matrix may merge with ours.
    for (auto it = t.steps_.rbegin(); it != t.steps_.rend(); ++it) {
        const auto* affine = dynamic_cast<const AffineTransform*>(it->transform.get());
        if (affine)
            appendMatrix(it->inverse ? affine->matrix : affine->inverse);
        else
            steps_.push_back({it->transform, !it->inverse});
    }
}

CoordinateOperation::CoordinateOperation(const CoordinateSystem& source, const CoordinateSystem& target,
                                         const CoordinateOperationContext*)
{
    appendBetweenSystems(source, target);
    simplify();
}

double CoordinateOperation::geocentricDistance(const CoordinateSystem& system, const vector3<double>& p1,
                                               const vector3<double>& p2, const CoordinateOperationContext*)
{
    CoordinateOperation chain;
    chain.appendToBase(system, system.definition, CoordinateSystemDefinition::emptyNode(), false);
    const vector3<double> a = chain.transform(p1), b = chain.transform(p2), d = a - b;
    return std::sqrt(d.dot(d));
}

vector3<double> CoordinateOperation::axisScalesAt(const CoordinateSystem& system, const vector3<double>& point,
                                                  const CoordinateOperationContext*)
{
    CoordinateOperation chain;
    chain.appendToBase(system, system.definition, CoordinateSystemDefinition::emptyNode(), false);
    Options o;
    o.skipVerticalGrids = o.skipGeodeticGrids = true;
    const matrix4x4<double> l = chain.linearization(point, o);
    return l.scaleFactors();
}

} // namespace omb
