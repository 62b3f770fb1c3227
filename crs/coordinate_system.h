#pragma once
// The coordinate reference system value of the whole program: a tree of
// definition nodes (the system, the system it is converted from, the parts of
// a compound system), each with datum, projection and unit records, plus the
// datum transformation to WGS 84. Records either come from the built-in
// catalogue (their tableIndex is the row) or are read from a text form and
// completed against the catalogue.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/geom/matrix.h"
#include "base/geom/vector.h"

namespace omb {

class CoordinateOperationContext;

namespace UnitKind {
enum : int32_t { None = 0, Linear = 1, Angular = 2, Scale = 3, Time = 4 };
}
namespace DatumKind {
enum : int32_t { None = 0, Geodetic = 1, Vertical = 2, Local = 3 };
}
namespace CoordinateSystemKind {
enum : int32_t { None = 0, Geographic = 1, Geographic3D = 2, Geocentric = 3, Projected = 4, Vertical = 5, Compound = 6, Local = 7 };
}

// The head of every record. `authority` is "EPSG::<code>" or "ESRI::<code>"
// (empty when the entity has no identifier); when either of two records
// carries one, the identifier texts alone decide their order and equality.
struct CoordinateSystemEntity {
    std::string name;
    bool deprecated = false;
    int32_t tableIndex = -1; // row in the entity's catalogue table, -1 when not from the catalogue
    std::string authority;
    int32_t code = 0;

    const std::string& authorityText() const { return authority; }
    bool isDeprecated() const { return deprecated; }
    // The name, followed by " (<authority>)" when there is an identifier.
    std::string displayName() const;
    // `authority` becomes the text and `code` the code it names (0 for none).
    void setAuthority(const std::string& text);
    // `code` becomes the code and `authority` its identifier text.
    void setCode(int32_t code);
};

struct CoordinateSystemUnit : CoordinateSystemEntity {
    int32_t kind = UnitKind::None;
    double factor = 0; // metres, radians, unity or seconds per unit

    CoordinateSystemUnit() = default;
    // A unit of kind None outside the catalogue.
    CoordinateSystemUnit(const std::string& name, double factor);
    // The unit of a catalogue row; the empty unit beyond the table.
    explicit CoordinateSystemUnit(int32_t row);

    static int compare(const CoordinateSystemUnit& a, const CoordinateSystemUnit& b);
    bool operator==(const CoordinateSystemUnit& o) const { return compare(*this, o) == 0; }
    static CoordinateSystemUnit fromCode(int32_t code);
    bool setFromCode(int32_t code);
    // The catalogue unit of a positive code, else (factor not 0) a unit of
    // that kind and factor outside the catalogue; false when neither.
    bool setFromCodeOrFactor(int32_t kind, double factor, int32_t code);
    // Completes a unit read from text: the first catalogue unit of the same
    // name (any case; "meter" reads as "metre") and factor within 1e-7.
    void identify();
    // "m", "ft", "deg"...; empty for units without a symbol.
    std::string abbreviation() const;
    bool isMetre() const { return code == 9001; }
    double inverseFactor() const { return factor != 0 ? 1.0 / factor : 0.0; }
};

struct CoordinateSystemEllipsoid : CoordinateSystemEntity {
    double semiMajorAxis = 0;     // metres
    double inverseFlattening = 0; // 0 for a sphere

    CoordinateSystemEllipsoid() = default;
    explicit CoordinateSystemEllipsoid(int32_t row);
    static int compare(const CoordinateSystemEllipsoid& a, const CoordinateSystemEllipsoid& b);
    double semiMinorAxis() const;
    bool setFromCode(int32_t code);
    void identify();
};

struct CoordinateSystemPrimeMeridian : CoordinateSystemEntity {
    double longitude = 0; // degrees east of Greenwich

    CoordinateSystemPrimeMeridian() = default;
    explicit CoordinateSystemPrimeMeridian(int32_t row);
    static int compare(const CoordinateSystemPrimeMeridian& a, const CoordinateSystemPrimeMeridian& b);
    bool setFromCode(int32_t code);
    void identify();
};

struct CoordinateSystemDatum : CoordinateSystemEntity {
    int32_t kind = DatumKind::None;
    CoordinateSystemEllipsoid ellipsoid;         // geodetic datums only
    CoordinateSystemPrimeMeridian primeMeridian; // geodetic datums only

    CoordinateSystemDatum() = default;
    explicit CoordinateSystemDatum(int32_t row);
    static int compare(const CoordinateSystemDatum& a, const CoordinateSystemDatum& b);
    bool operator==(const CoordinateSystemDatum& o) const { return compare(*this, o) == 0; }
    bool setFromCode(int32_t code);
    void identify();
    // The catalogue's WGS 84 datum (code 6326).
    bool isWgs84() const;
    // Equal datums; the ellipsoidal and spherical Mars 2000 datums count as one.
    bool sameAs(const CoordinateSystemDatum& other) const;
};

// Slots: 0 latitude of origin, 1 longitude of origin, 2 ellipsoidal height of
// a topocentric origin, 3 scale factor, 4 false easting, 5 false northing,
// 6 and 7 first and second standard parallel, 8 azimuth, 9 angle to the skew
// grid, 10 to 15 affine A0, A1, A2, B0, B1, B2. In a definition node angles
// are in the angular unit of its base and lengths in its own linear unit.
struct CoordinateSystemProjection : CoordinateSystemEntity {
    int32_t method = 0; // 0 none, 1 affine, 2 topocentric, 3 to 27 map projections
    double parameters[16] = {};

    CoordinateSystemProjection() = default;
    // The projection of a conversion row, in radians and metres.
    explicit CoordinateSystemProjection(int32_t row);
    static int compare(const CoordinateSystemProjection& a, const CoordinateSystemProjection& b);
    bool isDefined() const { return method != 0; }
    // Every parameter of this method agrees within the relative tolerance of
    // the other's value (exactly when the tolerance is 0).
    bool parametersEqual(const CoordinateSystemProjection& other, double tolerance) const;
};

// The seven Helmert values from the system's datum to WGS 84, in TOWGS84 order.
struct DatumTransformation : CoordinateSystemEntity {
    double translationX = 0, translationY = 0, translationZ = 0; // metres
    double rotationX = 0, rotationY = 0, rotationZ = 0;          // arc-seconds
    double scaleDifference = 0;                                  // parts per million

    DatumTransformation() = default;
    explicit DatumTransformation(int32_t row);
    // By identifier when either has one; otherwise row, name and values (NaN never equal).
    bool operator==(const DatumTransformation& o) const;
    // The small-angle position-vector Helmert matrix in geocentric metres.
    matrix4x4<double> helmertMatrix() const;
};

// One node of a definition tree. The child nodes are owned and copied deeply;
// an absent child reads as the shared empty node.
class CoordinateSystemDefinition : public CoordinateSystemEntity {
public:
    int32_t kind = CoordinateSystemKind::None;
    CoordinateSystemDatum datum;
    CoordinateSystemProjection projection;
    CoordinateSystemUnit unit; // angular for geographic nodes, linear otherwise

    CoordinateSystemDefinition() = default;
    // The node of a catalogue system row (empty beyond the table); throws
    // std::runtime_error "Missing conversion" for a projected row without one.
    explicit CoordinateSystemDefinition(int32_t row);
    CoordinateSystemDefinition(const CoordinateSystemDefinition& other);
    CoordinateSystemDefinition(CoordinateSystemDefinition&& other) noexcept = default;
    CoordinateSystemDefinition& operator=(const CoordinateSystemDefinition& other);
    CoordinateSystemDefinition& operator=(CoordinateSystemDefinition&& other) noexcept = default;
    ~CoordinateSystemDefinition();

    static const CoordinateSystemDefinition& emptyNode();

    const CoordinateSystemDefinition& base() const { return base_ ? *base_ : emptyNode(); }
    const CoordinateSystemDefinition& horizontalPart() const { return horizontal_ ? *horizontal_ : emptyNode(); }
    const CoordinateSystemDefinition& verticalPart() const { return vertical_ ? *vertical_ : emptyNode(); }
    // Replace a child by a copy of the node (which may lie inside that child).
    void setBase(const CoordinateSystemDefinition& node);
    void setHorizontal(const CoordinateSystemDefinition& node);
    void setVertical(const CoordinateSystemDefinition& node);

    // -1, 0 or 1; the order that sorts systems and equality (0) of systems.
    static int compare(const CoordinateSystemDefinition& a, const CoordinateSystemDefinition& b);

    // The node of the first catalogue row with the code; false (unchanged) when none.
    bool setFromCode(int32_t code);
    // Completes a node read from text against the catalogue.
    void identify();

    bool isDefined() const { return kind != CoordinateSystemKind::None; }
    bool isGeographic() const { return kind == CoordinateSystemKind::Geographic; }
    bool isVertical() const { return kind == CoordinateSystemKind::Vertical; }
    bool isHorizontal() const;
    bool isProjected() const;
    bool isTopocentric() const;
    // The node reached through horizontal parts and bases of projected and
    // fitted local nodes, whose datum answers every datum question.
    const CoordinateSystemDefinition& geodeticBase() const;
    const CoordinateSystemDatum& geodeticDatum() const { return geodeticBase().datum; }
    // The unit of heights: metres for a geographic 2D node, the vertical
    // part's for a compound node, the node's own unit otherwise.
    CoordinateSystemUnit verticalUnit() const;

private:
    std::unique_ptr<CoordinateSystemDefinition> base_;
    std::unique_ptr<CoordinateSystemDefinition> horizontal_;
    std::unique_ptr<CoordinateSystemDefinition> vertical_;
};

class CoordinateSystem {
public:
    CoordinateSystemDefinition definition;
    DatumTransformation transformation; // from the system's datum to WGS 84
    bool hasTransformation = false;
    double verticalDatumHeight = 0; // fixed height of a WKT1 VERT_DATUM HEIGHT
    bool hasVerticalDatumHeight = false;
    bool registered = false; // a copy held in the list of user systems

    CoordinateSystem() = default;
    // The catalogue system of the code; empty for 0, negative or unknown codes.
    explicit CoordinateSystem(int code);
    // The system of a text (see init); a rejected text leaves it as init leaves it.
    explicit CoordinateSystem(const std::string& text);
    // A copy of the tree, identified against the catalogue, with its default
    // datum transformation.
    explicit CoordinateSystem(const CoordinateSystemDefinition& definition);

    static int compare(const CoordinateSystem& a, const CoordinateSystem& b);
    bool operator==(const CoordinateSystem& o) const { return compare(*this, o) == 0; }
    bool operator<(const CoordinateSystem& o) const { return compare(*this, o) < 0; }

    void setDatumTransformation(const DatumTransformation& t);
    void setVerticalDatumHeight(double height);
    // Appends a registered copy to the user systems; an undefined system is ignored.
    void registerUserSystem() const;

    // Sets the system from "LOCAL", "EPSG:<code>", "ESRI:<code>", a compound
    // pair of codes joined by "+", a PROJ.4 text or WKT. False when the text
    // is not recognised; the system is then unchanged.
    bool init(const std::string& text);
    bool initFromAuthorityText(const std::string& text);
    bool initFromWkt(const std::string& text);
    bool initFromProj4(const std::string& text);
    // Reads a system from a text file; throws file_io_error "Can't open file: <path>"
    // or std::runtime_error "Unsupported coordinate system".
    void loadFromFile(const std::string& path);
    bool setFromTableRow(int32_t row);
    bool setFromCode(int32_t code);
    static CoordinateSystem fromCode(int32_t code);
    // Assigns the definition, identifies it and chooses the default transformation.
    bool setDefinition(const CoordinateSystemDefinition& definition);
    // Resets the transformation to the catalogue's best one for the datum;
    // returns hasTransformation.
    bool chooseDefaultTransformation();

    bool isDefined() const { return definition.isDefined(); }
    bool isCompound() const { return definition.kind == CoordinateSystemKind::Compound; }
    bool isGeocentric() const { return definition.kind == CoordinateSystemKind::Geocentric; }
    bool isGeographic3D() const { return definition.kind == CoordinateSystemKind::Geographic3D; }
    bool isGeographic() const;
    bool isProjected() const { return definition.isProjected(); }
    bool isSouthWestOrientated() const;
    bool hasLocalDatum() const;
    bool isOsgb36NationalGridOdnHeight() const { return definition.code == 7405; }
    bool isAmersfoortRdNewNapHeight() const { return definition.code == 7415; }
    bool isKnown() const { return registered || definition.tableIndex >= 0; }
    int32_t horizontalProjectionMethod() const;
    const CoordinateSystemDatum& geodeticDatum() const { return definition.geodeticDatum(); }
    // The datum is WGS 84, or the system carries a transformation to it.
    bool hasUsableTransformation() const;
    // Same geodetic datum, or both relate to WGS 84.
    bool sameDatumAs(const CoordinateSystem& other) const;

    CoordinateSystemUnit unit() const { return definition.unit; }
    CoordinateSystemUnit verticalUnit() const { return definition.verticalUnit(); }
    // Degree for geographic 2D systems, the horizontal part's for compound ones.
    CoordinateSystemUnit horizontalUnit() const;

    // One system per catalogue row, then the user systems.
    static std::vector<CoordinateSystem> allKnownSystems();

    // The Helmert matrix of the transformation to WGS 84; throws
    // unsupported_datum_transform when the system has none.
    matrix4x4<double> transformationMatrix() const;
    // Straight-line distance in metres between two points of the system, and
    // the metres that one unit along each axis spans at a point (the context
    // may be null).
    double distance(const vector3<double>& a, const vector3<double>& b,
                    const CoordinateOperationContext* context = nullptr) const;
    vector3<double> axisScales(const vector3<double>& point) const;
    vector2<double> axisScalesXY(const vector2<double>& point) const;

    // WKT1 text of the system; `writeHeight` keeps a vertical datum height.
    // Systems that WKT1 cannot express give the empty text.
    std::string toWkt(bool writeHeight = false) const;
};

// The process-wide list of user systems (filled once at start-up).
std::vector<CoordinateSystem>& userCoordinateSystems();

// Identifier texts: "EPSG::<code>" for 1024..32766 and 60000000..69999999,
// "ESRI::<code>" for 33000..199999, else empty.
bool isEpsgCode(int32_t code);
bool isEsriCode(int32_t code);
std::string authorityTextForCode(int32_t code);
// The code of "EPSG:<n>", "EPSG::<n>", "ESRI:<n>" or "ESRI::<n>" within its
// authority's range; 0 otherwise.
int32_t authorityCodeOfText(const std::string& text);
// authorityCodeOfText when the code is in an EPSG range, else 0.
int32_t epsgCodeOfText(const std::string& text);

// Shared well-known systems, built once on first use.
const CoordinateSystem& localCoordinateSystem();
const CoordinateSystem& etrs89CoordinateSystem();
const CoordinateSystem& etrs89NationalGridCoordinateSystem();
const CoordinateSystem& mars2000CoordinateSystem();

} // namespace omb
