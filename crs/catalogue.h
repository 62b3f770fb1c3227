#pragma once
// The built-in catalogue of geodetic entities: constant tables of systems,
// axis systems, conversions, datums, ellipsoids, prime meridians, units,
// datum transformations to WGS 84, areas of use and alternative names. The
// EPSG rows are generated at build time from PROJ's EPSG database
// (`epsgVersion` names the release); the program's own local and planetary
// rows follow them. Records are built from row numbers on demand.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace omb {

struct DatumTransformation;

namespace catalogue {

// Catalogue kinds of `CrsRow::kind`; a definition's kind is this value plus 1.
enum CrsKind : int32_t {
    Geographic2D = 0,
    Geographic3D = 1,
    Geocentric = 2,
    Projected = 3,
    Vertical = 4,
    Compound = 5,
    Local = 6
};

struct CrsRow {
    const char* name;
    int32_t kind;       // CrsKind
    int32_t datum;      // datum row (-1 for compound)
    int32_t base;       // base system row of projected rows, else -1
    int32_t horizontal; // horizontal part of compound rows, else -1
    int32_t vertical;   // vertical part of compound rows, else -1
    int32_t conversion; // conversion row of projected rows, else -1
    int32_t axisSystem; // axis system row (-1 for compound)
    int32_t code;
    bool deprecated;
};

// Only the unit of the first axis is read: it is the unit of the system.
struct AxisSystemRow {
    int32_t code;
    int32_t axisUnits[3]; // unit rows, -1 where the system has fewer axes
};

// Catalogue method numbers 0 to 24 map to projection methods through
// `projectionMethodOfCatalogueMethod`.
struct ConversionRow {
    const char* name;
    int32_t method;
    // Latitude and longitude of origin, scale factor, false easting and
    // northing, first to fourth angle (standard parallels or pseudo standard
    // parallel; azimuth of the initial line, angle to the skew grid).
    double values[9];
    int32_t angularUnit; // unit row of the angles
    int32_t linearUnit;  // unit row of the false easting and northing
    int32_t code;
    bool deprecated;
};

struct DatumRow {
    const char* name;
    int32_t type; // 0 geodetic, 1 vertical, 2 local; the datum kind is type + 1
    int32_t ellipsoid;
    int32_t primeMeridian;
    int32_t code;
    bool deprecated;
};

struct EllipsoidRow {
    const char* name;
    double semiMajorAxis;     // metres
    double inverseFlattening; // 0 for a sphere
    int32_t code;
    bool deprecated;
};

struct PrimeMeridianRow {
    const char* name;
    double longitude; // degrees east of Greenwich
    int32_t code;
    bool deprecated;
};

// The unit's size in metres, radians, unity or seconds is numerator / denominator.
struct UnitRow {
    const char* name;
    double numerator;
    double denominator;
    int32_t type; // 0 length, 1 angle, 2 scale, 3 time; the unit kind is type + 1
    int32_t code;
    bool deprecated;
};

struct TransformationRow {
    const char* name;
    int32_t sourceDatum; // datum row
    int32_t area;        // area row, -1 when none
    double values[7];    // TOWGS84 order: metres, arc-seconds, parts per million
    double accuracy;     // metres, 0 when not stated
    int32_t code;
    bool deprecated;
};

struct AreaRow {
    const char* name;
    double east, west, south, north; // degrees
    int32_t code;
};

// Categories: 0 datum, 1 ellipsoid, 2 coordinate reference system.
struct AliasRow {
    const char* name;
    int32_t category;
    int32_t code;
};

extern const char* const epsgVersion;
extern const CrsRow crsTable[];
extern const int32_t crsTableSize;
extern const AxisSystemRow axisSystemTable[];
extern const int32_t axisSystemTableSize;
extern const ConversionRow conversionTable[];
extern const int32_t conversionTableSize;
extern const DatumRow datumTable[];
extern const int32_t datumTableSize;
extern const EllipsoidRow ellipsoidTable[];
extern const int32_t ellipsoidTableSize;
extern const PrimeMeridianRow primeMeridianTable[];
extern const int32_t primeMeridianTableSize;
extern const UnitRow unitTable[];
extern const int32_t unitTableSize;
extern const TransformationRow transformationTable[];
extern const int32_t transformationTableSize;
extern const AreaRow areaTable[];
extern const int32_t areaTableSize;
extern const AliasRow aliasTable[];
extern const int32_t aliasTableSize;

// The projection method of a catalogue method number; 0 for numbers outside 0..24.
int32_t projectionMethodOfCatalogueMethod(int32_t method);

// The unit row of the first axis of a system row's axis system; -1 when none.
int32_t unitRowOfSystemRow(int32_t row);

} // namespace catalogue

// Names ordered without regard to ASCII case, a proper prefix first.
bool aliasNameLess(const std::string& a, const std::string& b);
// The alternative names sorted by `aliasNameLess`, built once on first use.
const std::vector<catalogue::AliasRow>& aliasIndex();

// Candidate transformation of a datum, ranked by `transformationRankLess`:
// current before deprecated, then the larger area of use, then the better
// accuracy (0 counts as 1e10), then the higher row.
struct TransformationCandidate {
    int32_t row;
    bool deprecated;
    double area;
    double accuracy;
};
bool transformationRankLess(const TransformationCandidate& a, const TransformationCandidate& b);

// Row searches by code: the first row carrying the code, -1 when the code is
// 0 or negative or no row carries it.
int32_t systemRowOfCode(int32_t code);
int32_t conversionRowOfCode(int32_t code);
int32_t datumRowOfCode(int32_t code);
int32_t ellipsoidRowOfCode(int32_t code);
int32_t primeMeridianRowOfCode(int32_t code);
int32_t unitRowOfCode(int32_t code);

// Every code that the alternative names give for the name in the category
// (0 datum, 1 ellipsoid, 2 system), matching whole names without regard to case.
std::set<int32_t> codesOfName(int32_t category, const std::string& name);

// The best catalogue transformation of the datum to WGS 84 into `out`; false
// (out untouched) when the datum has none.
bool findDefaultTransformation(int32_t datumCode, DatumTransformation& out);
// Every catalogue transformation of the datum to WGS 84, in table order.
std::vector<DatumTransformation> datumTransformationsOf(int32_t datumCode);

} // namespace omb
