// WKT1 names of projections and projection parameters.
#include "crs/wkt1.h"

#include "crs/projection_methods.h"

namespace omb {
namespace {

struct ProjectionName {
    const char* name;
    int32_t method;
    int32_t code;
    bool read;
    bool written;
    bool epsgParameterNames = false; // parameters written under their EPSG names
};

// Mercator (Spherical), Mercator (variant C) and the topocentric conversion
// have no OGC name; they are written under the names below with the method's
// EPSG code in an AUTHORITY, which is what the reader goes by, so that every
// system written reads back.
//
// Methods without an OGC name are written under the names that GDAL writes
// and reads (Polar Stereographic variant B shares its name with variant A and
// is told apart by its parameters; Krovak North Orientated shares Krovak's and
// is told apart by its axes). The older names stay readable.
constexpr ProjectionName kProjections[] = {
    {"Mercator_Auxiliary_Sphere", 3, 1024, true, true},
    {"Mercator_1SP", 4, 1026, false, true},
    {"Equirectangular", 5, 1028, true, true},
    {"Krovak_North_Orientated", 6, 1041, true, false},
    {"Krovak", 6, 1041, false, true},
    {"Mercator_2SP", 9, 1044, false, true},
    {"Local", 27, 1130, true, true},
    {"Lambert_Conformal_Conic_1SP", 10, 9801, true, true},
    {"Lambert_Conformal_Conic_2SP", 11, 9802, true, true},
    {"Mercator_1SP", 7, 9804, true, true},
    {"Mercator_2SP", 8, 9805, true, true},
    {"Cassini_Soldner", 12, 9806, true, true},
    {"Transverse_Mercator", 13, 9807, true, true},
    {"Transverse_Mercator_South_Orientated", 14, 9808, true, true},
    {"Oblique_Stereographic", 15, 9809, true, true},
    {"Polar_Stereographic", 16, 9810, true, true},
    {"New_Zealand_Map_Grid", 17, 9811, true, true},
    {"Hotine_Oblique_Mercator", 18, 9812, true, true},
    {"Oblique_Mercator", 19, 9815, true, false},
    {"Hotine_Oblique_Mercator_Azimuth_Center", 19, 9815, true, true},
    {"Krovak", 20, 9819, true, true},
    {"Lambert_Azimuthal_Equal_Area", 21, 9820, true, true},
    {"Albers_Conic_Equal_Area", 22, 9822, true, true},
    {"LambertConicConformalWest", 23, 9826, true, false},
    {"Lambert_Conic_Conformal_(West_Orientated)", 23, 9826, true, true, true},
    {"PolarStereographicB", 24, 9829, true, false},
    {"Polar_Stereographic", 24, 9829, false, true},
    {"PolarStereographicC", 25, 9830, true, false},
    {"Polar_Stereographic_(variant_C)", 25, 9830, true, true, true},
    {"Lambert_Cylindrical_Equal_Area", 26, 9835, true, false},
    {"Cylindrical_Equal_Area", 26, 9835, true, true},
    {"Geographic_Topocentric", 2, 9837, true, true},
};

struct ParameterName {
    const char* name;
    int slot;
    int32_t codes[3];
};

constexpr ParameterName kParameters[] = {
    {"latitude_of_origin", 0, {8801, 8821, 8832}},
    {"central_meridian", 1, {8802, 8822, 8833}},
    {"scale_factor", 3, {8805, 8815, 8819}},
    {"false_easting", 4, {8806, 8816, 8826}},
    {"false_northing", 5, {8807, 8817, 8827}},
    {"standard_parallel_1", 6, {8823}},
    {"standard_parallel_2", 7, {8824}},
    {"pseudo_standard_parallel_1", 6, {8818}},
    {"latitude_of_center", 0, {8811}},
    {"longitude_of_center", 1, {8812}},
    {"azimuth", 8, {1036, 8813}},
    {"rectified_grid_angle", 9, {8814}},
    {"recitified_grid_angle", 9, {}},
    {"latitude_of_true_scale", 6, {}},
    {"latitude_of_topocentric_origin", 0, {8834}},
    {"longitude_of_topocentric_origin", 1, {8835}},
    {"ellipsoidal_height_of_topocentric_origin", 2, {8836}},
};

} // namespace

std::string wkt1ProjectionName(int32_t epsgMethodCode)
{
    for (const auto& p : kProjections)
        if (p.written && p.code == epsgMethodCode) return p.name;
    return {};
}

int32_t wkt1ProjectionMethod(const std::string& name)
{
    for (const auto& p : kProjections)
        if (p.read && name == p.name) return p.method;
    return 0;
}

std::string wkt1ParameterName(int32_t epsgParameterCode)
{
    for (const auto& p : kParameters)
        for (int32_t c : p.codes)
            if (c != 0 && c == epsgParameterCode) return p.name;
    return {};
}

std::string wkt1ParameterName(int32_t epsgMethodCode, int32_t epsgParameterCode)
{
    for (const auto& p : kProjections)
        if (p.written && p.code == epsgMethodCode && p.epsgParameterNames) return epsgParameterName(epsgParameterCode);
    return wkt1ParameterName(epsgParameterCode);
}

int wkt1ParameterSlot(const std::string& lowerCaseName)
{
    for (const auto& p : kParameters)
        if (lowerCaseName == p.name) return p.slot;
    // The EPSG names, which GDAL writes for methods without OGC parameter names.
    return projectionParameterSlotIndex(epsgParameterCodeOfName(lowerCaseName));
}

} // namespace omb
