#include "crs/projection_methods.h"

#include <cmath>
#include <initializer_list>

#include "crs/coordinate_system.h"
#include "crs/text.h"

namespace omb {
namespace {

struct Method {
    int32_t number;
    int32_t code;
};

constexpr Method kMethods[] = {
    {1, 9624},  {2, 9837},  {3, 1024},  {4, 1026},  {5, 1028},  {6, 1041},  {7, 9804},  {8, 9805},  {9, 1044},
    {10, 9801}, {11, 9802}, {12, 9806}, {13, 9807}, {14, 9808}, {15, 9809}, {16, 9810}, {17, 9811}, {18, 9812},
    {19, 9815}, {20, 9819}, {21, 9820}, {22, 9822}, {23, 9826}, {24, 9829}, {25, 9830}, {26, 9835}, {27, 1130},
};

struct Name {
    int32_t code;
    const char* name;
};

// Ordered by code.
constexpr Name kMethodNames[] = {
    {1024, "Popular Visualisation Pseudo Mercator"},
    {1026, "Mercator (Spherical)"},
    {1028, "Equidistant Cylindrical"},
    {1041, "Krovak (North Orientated)"},
    {1044, "Mercator (variant C)"},
    {1130, "Local Orthographic"},
    {9624, "Affine parametric transformation"},
    {9801, "Lambert Conic Conformal (1SP)"},
    {9802, "Lambert Conic Conformal (2SP)"},
    {9804, "Mercator (variant A)"},
    {9805, "Mercator (variant B)"},
    {9806, "Cassini-Soldner"},
    {9807, "Transverse Mercator"},
    {9808, "Transverse Mercator (South Orientated)"},
    {9809, "Oblique Stereographic"},
    {9810, "Polar Stereographic (variant A)"},
    {9811, "New Zealand Map Grid"},
    {9812, "Hotine Oblique Mercator (variant A)"},
    {9815, "Hotine Oblique Mercator (variant B)"},
    {9819, "Krovak"},
    {9820, "Lambert Azimuthal Equal Area"},
    {9822, "Albers Equal Area"},
    {9826, "Lambert Conic Conformal (West Orientated)"},
    {9829, "Polar Stereographic (variant B)"},
    {9830, "Polar Stereographic (variant C)"},
    {9835, "Lambert Cylindrical Equal Area"},
    {9837, "Geographic/topocentric conversions"},
};

constexpr Name kParameterNames[] = {
    {1036, "Co-latitude of cone axis"},
    {8601, "Latitude offset"},
    {8602, "Longitude offset"},
    {8605, "X-axis translation"},
    {8606, "Y-axis translation"},
    {8607, "Z-axis translation"},
    {8608, "X-axis rotation"},
    {8609, "Y-axis rotation"},
    {8610, "Z-axis rotation"},
    {8611, "Scale difference"},
    {8617, "Ordinate 1 of evaluation point"},
    {8618, "Ordinate 2 of evaluation point"},
    {8623, "A0"},
    {8624, "A1"},
    {8625, "A2"},
    {8639, "B0"},
    {8640, "B1"},
    {8641, "B2"},
    {8667, "Ordinate 3 of evaluation point"},
    {8801, "Latitude of natural origin"},
    {8802, "Longitude of natural origin"},
    {8805, "Scale factor at natural origin"},
    {8806, "False easting"},
    {8807, "False northing"},
    {8811, "Latitude of projection centre"},
    {8812, "Longitude of projection centre"},
    {8813, "Azimuth of initial line"},
    {8814, "Angle from Rectified to Skew Grid"},
    {8815, "Scale factor on initial line"},
    {8816, "Easting at projection centre"},
    {8817, "Northing at projection centre"},
    {8818, "Latitude of pseudo standard parallel"},
    {8819, "Scale factor on pseudo standard parallel"},
    {8821, "Latitude of false origin"},
    {8822, "Longitude of false origin"},
    {8823, "Latitude of 1st standard parallel"},
    {8824, "Latitude of 2nd standard parallel"},
    {8826, "Easting at false origin"},
    {8827, "Northing at false origin"},
    {8832, "Latitude of standard parallel"},
    {8833, "Longitude of origin"},
    {8834, "Latitude of topocentric origin"},
    {8835, "Longitude of topocentric origin"},
    {8836, "Ellipsoidal height of topocentric origin"},
};

struct ParameterList {
    std::initializer_list<int32_t> methods;
    std::initializer_list<int> parameters;
};

const ParameterList kParameterLists[] = {
    {{1024, 1026, 9806, 9811, 9820}, {8801, 8802, 8806, 8807}},
    {{1028, 9805, 9835}, {8823, 8802, 8806, 8807}},
    {{1041, 9819}, {8811, 8833, 1036, 8818, 8819, 8806, 8807}},
    {{1044}, {8823, 8802, 8821, 8826, 8827}},
    {{1130}, {8811, 8812, 8813, 8815, 8816, 8817}},
    {{9624}, {8623, 8624, 8625, 8639, 8640, 8641}},
    {{9801, 9804, 9807, 9808, 9809, 9810, 9826}, {8801, 8802, 8805, 8806, 8807}},
    {{9802}, {8821, 8822, 8823, 8824, 8826, 8827}},
    {{9812}, {8811, 8812, 8813, 8814, 8815, 8806, 8807}},
    {{9815}, {8811, 8812, 8813, 8814, 8815, 8816, 8817}},
    {{9822}, {8823, 8824, 8821, 8822, 8826, 8827}},
    {{9829}, {8832, 8833, 8806, 8807}},
    {{9830}, {8832, 8833, 8826, 8827}},
    {{9837}, {8834, 8835, 8836}},
};

int slotOf(int32_t code)
{
    switch (code) {
    case 8801: case 8811: case 8821: case 8832: case 8834: return 0;
    case 8802: case 8812: case 8822: case 8833: case 8835: return 1;
    case 8836: return 2;
    case 8805: case 8815: case 8819: return 3;
    case 8806: case 8816: case 8826: return 4;
    case 8807: case 8817: case 8827: return 5;
    case 8818: case 8823: return 6;
    case 8824: return 7;
    case 1036: case 8813: return 8;
    case 8814: return 9;
    case 8623: return 10;
    case 8624: return 11;
    case 8625: return 12;
    case 8639: return 13;
    case 8640: return 14;
    case 8641: return 15;
    default: return -1;
    }
}

template <size_t N>
std::string nameOf(const Name (&table)[N], int32_t code)
{
    for (const Name& n : table)
        if (n.code == code) return n.name;
    return {};
}

template <size_t N>
int32_t codeOfName(const Name (&table)[N], const std::string& name)
{
    for (const Name& n : table)
        if (equalsIgnoringCase(n.name, name)) return n.code;
    return 0;
}

} // namespace

int32_t projectionMethodOfCode(int32_t epsgMethodCode)
{
    for (const Method& m : kMethods)
        if (m.code == epsgMethodCode) return m.number;
    return 0;
}

int32_t epsgMethodCodeOf(int32_t method)
{
    for (const Method& m : kMethods)
        if (m.number == method) return m.code;
    return 0;
}

std::string epsgMethodName(int32_t epsgMethodCode) { return nameOf(kMethodNames, epsgMethodCode); }
int32_t epsgMethodCodeOfName(const std::string& name) { return codeOfName(kMethodNames, name); }
std::string epsgParameterName(int32_t epsgParameterCode) { return nameOf(kParameterNames, epsgParameterCode); }
int32_t epsgParameterCodeOfName(const std::string& name) { return codeOfName(kParameterNames, name); }

void epsgMethodParameters(int32_t epsgMethodCode, std::vector<int>& codes)
{
    for (const ParameterList& list : kParameterLists)
        for (int32_t m : list.methods)
            if (m == epsgMethodCode) {
                codes.insert(codes.end(), list.parameters.begin(), list.parameters.end());
                return;
            }
}

int projectionParameterSlotIndex(int32_t epsgParameterCode) { return slotOf(epsgParameterCode); }

double& projectionParameterSlot(CoordinateSystemProjection& projection, int32_t epsgParameterCode)
{
    const int slot = slotOf(epsgParameterCode);
    if (slot >= 0) return projection.parameters[slot];
    thread_local double discarded;
    discarded = 0;
    return discarded;
}

double projectionParameterValue(const CoordinateSystemProjection& projection, int32_t epsgParameterCode)
{
    const int slot = slotOf(epsgParameterCode);
    return slot >= 0 ? projection.parameters[slot] : 0.0;
}

bool nearlyEqual(double a, double b, double tolerance)
{
    if (tolerance == 0) return a == b;
    return std::fabs(a - b) <= std::fabs(b) * tolerance;
}

bool CoordinateSystemProjection::parametersEqual(const CoordinateSystemProjection& other, double tolerance) const
{
    std::vector<int> codes;
    epsgMethodParameters(epsgMethodCodeOf(method), codes);
    for (int c : codes)
        if (!nearlyEqual(projectionParameterValue(*this, c), projectionParameterValue(other, c), tolerance))
            return false;
    return true;
}

} // namespace omb
