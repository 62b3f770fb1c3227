#pragma once
// WKT1 in its OGC form and the dialect written by ESRI software: reading a
// node tree into a system, writing a system as a node tree, and the WKT1
// names of projections and parameters.

#include <cstdint>
#include <string>

#include "crs/coordinate_system.h"
#include "crs/wkt_node.h"

namespace omb {

// WKT1 name of the projection of an EPSG method code; empty when none.
std::string wkt1ProjectionName(int32_t epsgMethodCode);
// WKT1 name of an EPSG parameter code; empty when none.
std::string wkt1ParameterName(int32_t epsgParameterCode);
// The name a parameter is written under in a projection of the method: its
// EPSG name for the methods that have no OGC parameter names, else as above.
std::string wkt1ParameterName(int32_t epsgMethodCode, int32_t epsgParameterCode);
// The method number of a WKT1 projection name (exact case); 0 when unknown.
int32_t wkt1ProjectionMethod(const std::string& name);
// The slot of a lower-case WKT1 parameter name or EPSG parameter name; -1
// when it has none.
int wkt1ParameterSlot(const std::string& lowerCaseName);

// Reading. Each returns false for a text it cannot take; the four failures
// that name a cause also print one line on standard error. `target` is only
// written on success.
bool readWkt1(const WktNode& root, CoordinateSystem& target);
bool readWkt1Cs(const WktNode& node, CoordinateSystemDefinition& target);
bool readWkt1Datum(const WktNode& node, CoordinateSystemDatum& target);
bool readWkt1Ellipsoid(const WktNode& node, CoordinateSystemEllipsoid& target);
bool readWkt1PrimeMeridian(const WktNode& node, CoordinateSystemPrimeMeridian& target);
bool readWkt1Unit(const WktNode& node, CoordinateSystemUnit& target);
// "<authority>::<code>" of the node's first AUTHORITY child; empty when none.
std::string readWkt1Authority(const WktNode& node);
bool readWkt1Towgs84(const WktNode& root, double values[7]);
bool readWkt1VerticalHeight(const WktNode& root, double& height);
// The node has a PARAMETER of at least two children named `lowerCaseName` (any case).
bool hasWkt1Parameter(const WktNode& node, const std::string& lowerCaseName);

// Writing: the empty node for a system that cannot be written.
WktNode writeWkt1(const CoordinateSystem& system, bool writeHeight);
WktNode writeWkt1Cs(const CoordinateSystemDefinition& definition);
WktNode writeWkt1Datum(const CoordinateSystemDatum& datum, int32_t systemKind);
WktNode writeWkt1Ellipsoid(const CoordinateSystemEllipsoid& ellipsoid);
WktNode writeWkt1PrimeMeridian(const CoordinateSystemPrimeMeridian& meridian);
WktNode writeWkt1Unit(const CoordinateSystemUnit& unit);
WktNode writeWkt1Towgs84(const DatumTransformation& transformation);
WktNode writeWkt1Projection(int32_t method);
WktNode writeWkt1Parameter(const std::string& name, double value);
WktNode writeWkt1Authority(const std::string& identifier);
WktNode writeWkt1AuthorityWithCode(const std::string& authorityName, int32_t code);

// Readers of text forms that are not part of the program yet; they recognise nothing.
bool readProj4(const std::string& text, CoordinateSystem& target);
bool readWkt2(const WktNode& root, CoordinateSystem& target);

} // namespace omb
