#pragma once
// Coordinate operations: a chain of steps that carries 3D points from one
// coordinate system to another (unit and frame matrices, geographic and
// geocentric conversions, Helmert datum shifts, grid corrections, map
// projections), built from a pair of systems. A built chain is read-only and
// may be applied from many threads at once.
//
// Conventions: geographic points are (longitude, latitude, height) in degrees
// and metres, longitudes counted from the datum's own prime meridian;
// geocentric and projected coordinates are metres; projections keep z.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/geom/matrix.h"
#include "base/geom/vector.h"
#include "crs/coordinate_system.h"

namespace omb {

// Two datums with no known shift between them.
class unsupported_datum_transform : public std::runtime_error {
public:
    unsupported_datum_transform() : std::runtime_error("Unsupported datum transformation") {}
};

// A grid that an operation needs is not available.
class vertical_datum_missing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A point lies outside the grid an operation needs.
class vertical_datum_range : public std::runtime_error {
public:
    vertical_datum_range() : std::runtime_error("Vertical datum out of range") {}
};

class CoordinateOperationContext;

class CoordinateOperation {
public:
    struct Options {
        int32_t direction = 0; // 1 inverse; any other value forward
        bool skipVerticalGrids = false;
        bool skipGeodeticGrids = false;
    };

    // One step of the chain; immutable once built and shared between chains.
    class Transform {
    public:
        virtual ~Transform() = default;
        virtual vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const;
        // Transforms the point in place and gives the step's derivative there
        // (rows: output coordinates, columns: input coordinates).
        virtual matrix3x3<double>& transformWithJacobian(matrix3x3<double>& jacobian, vector3<double>& point,
                                                         const Options& options) const;
        virtual bool equals(const Transform& other) const;
    };

    // A map projection: geographic (degrees) forward to projected (metres).
    // Forward and reverse give the meridian convergence (degrees) and the
    // point scale where they can; a scale of 0 means unknown.
    class Projection : public Transform {
    public:
        Projection(double a, double f) : a(a), f(f) {}
        vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const override;
        matrix3x3<double>& transformWithJacobian(matrix3x3<double>& jacobian, vector3<double>& point,
                                                 const Options& options) const override;
        virtual void forward(double lat, double lon, double& x, double& y, double& convergence, double& scale) const;
        virtual void reverse(double x, double y, double& lat, double& lon, double& convergence, double& scale) const;

        const double a; // semi-major axis, metres
        const double f; // flattening
    };

    class AffineTransform : public Transform {
    public:
        explicit AffineTransform(const matrix4x4<double>& m);
        vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const override;
        matrix3x3<double>& transformWithJacobian(matrix3x3<double>& jacobian, vector3<double>& point,
                                                 const Options& options) const override;

        const matrix4x4<double> matrix;
        const matrix4x4<double> inverse;
    };

    // Geographic (longitude, latitude, height) to geocentric metres.
    class GeocentricTransform : public Transform {
    public:
        GeocentricTransform(double a, double f);
        ~GeocentricTransform() override;
        vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const override;
        matrix3x3<double>& transformWithJacobian(matrix3x3<double>& jacobian, vector3<double>& point,
                                                 const Options& options) const override;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };

    // A horizontal datum shift between two geographic systems through their
    // shifts to WGS 84; heights pass unchanged.
    class HelmertTransform : public Transform {
    public:
        HelmertTransform(const CoordinateSystemDefinition& source, const DatumTransformation& sourceTowgs84,
                         const CoordinateSystemDefinition& target, const DatumTransformation& targetTowgs84);
        ~HelmertTransform() override;
        vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const override;

    private:
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };

    // A correction by a geodetic grid (vertical: a geoid model) between two
    // systems. Grid files are not read yet: the step always lacks its grid,
    // so it fails when applied unless its kind of grid is skipped.
    class GridShift : public Transform {
    public:
        GridShift(const CoordinateSystemDefinition& source, const CoordinateSystemDefinition& target, bool vertical);
        vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const override;
        bool equals(const Transform& other) const override;

        const CoordinateSystemDefinition source;
        const CoordinateSystemDefinition target;
        const bool vertical;
    };

    // Local Cartesian coordinates to coordinates unrolled on a cylinder
    // around the z axis (1) or a sphere around the origin (2); 0 is the plane.
    class SurfaceTransform : public Transform {
    public:
        SurfaceTransform(int32_t surface, double radius, bool interior)
            : surface(surface), radius(radius), interior(interior)
        {
        }
        vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const override;

        const int32_t surface;
        const double radius;
        const bool interior;
    };

    // The map projections (coordinate_projections.h).
    class TransverseMercatorProjection;
    class LambertConformalConicProjection;
    class AlbersEqualAreaProjection;
    class CassiniSoldnerProjection;
    class PolarStereographicProjection;
    class EquidistantCylindrical;
    class LocalOrthographic;
    class PseudoMercatorProjection;
    class LambertAzimuthalEqualAreaProjection;

    struct Step {
        std::shared_ptr<const Transform> transform;
        bool inverse = false;
    };

    // The identity.
    CoordinateOperation() = default;
    // A chain holding the matrix (empty for the identity).
    explicit CoordinateOperation(const matrix4x4<double>& m);
    // The operation from one system to the other. Throws std::runtime_error
    // for an undefined system, a vertical system alone or a projection
    // method without an implementation, and unsupported_datum_transform for
    // datums without a known shift between them. The context may be null.
    CoordinateOperation(const CoordinateSystem& source, const CoordinateSystem& target,
                        const CoordinateOperationContext* context = nullptr);

    vector3<double>& transform(vector3<double>& out, const vector3<double>& in, const Options& options) const;
    vector3<double> transform(const vector3<double>& in, bool inverse = false) const;
    // Transforms the points in place on the thread team (results do not
    // depend on the team's size); the first failure is rethrown.
    void transformPoints(vector3<double>* points, size_t count, const Options& options) const;
    // The point (x, y, 0) through the chain without vertical grids.
    void transformXY(double& x, double& y, int32_t direction = 0) const;
    // The affine map equal to the chain at the point with its Jacobian there.
    matrix4x4<double> linearization(const vector3<double>& point, const Options& options) const;

    void appendStep(std::shared_ptr<const Transform> transform, bool inverse);
    // Appends the other chain's steps, run backwards when reversed is set.
    void appendSteps(const CoordinateOperation& other, bool reversed);
    // Matrix steps merge with a neighbouring matrix step; an identity product vanishes.
    void appendMatrix(const matrix4x4<double>& m);
    void prependMatrix(const matrix4x4<double>& m);
    // Removes adjacent pairs of steps that cancel.
    void simplify();

    bool isAffine() const;
    bool isEmpty() const { return steps_.empty(); }
    const std::vector<Step>& steps() const { return steps_; }

    struct GridUse {
        CoordinateSystemDefinition source;
        CoordinateSystemDefinition target;
        bool vertical = false;
    };
    // The grids the operation needs, in chain order.
    std::vector<GridUse> gridShifts() const;

    // Straight-line distance in metres between two points of the system.
    static double geocentricDistance(const CoordinateSystem& system, const vector3<double>& p1,
                                     const vector3<double>& p2, const CoordinateOperationContext* context = nullptr);
    // Metres per unit of each axis of the system at the point.
    static vector3<double> axisScalesAt(const CoordinateSystem& system, const vector3<double>& point,
                                        const CoordinateOperationContext* context = nullptr);
    // Degrees per unit of an angular unit (exactly 1 for the degree and its
    // sexagesimal forms); metres per unit of other units; 1 for a factor of 0.
    static double unitFactor(const CoordinateSystemUnit& unit);

private:
    struct BaseDatumState;
    BaseDatumState appendToBase(const CoordinateSystem& root, const CoordinateSystemDefinition& node,
                                const CoordinateSystemDefinition& vertical, bool keepGeographic);
    void appendGeocentric(BaseDatumState& state);
    void appendBetweenSystems(const CoordinateSystem& source, const CoordinateSystem& target);

    std::vector<Step> steps_;
};

} // namespace omb
