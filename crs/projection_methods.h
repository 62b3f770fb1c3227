#pragma once
// The projection methods of the model (numbers 1 to 27) with their EPSG
// method codes and names, the EPSG parameters of each method in the order
// they are written, compared and described, and the slot of each parameter.

#include <cstdint>
#include <string>
#include <vector>

namespace omb {

struct CoordinateSystemProjection;

// The method number of an EPSG method code; 0 when the code has none.
int32_t projectionMethodOfCode(int32_t epsgMethodCode);
// The EPSG code of a method number; 0 outside 1..27.
int32_t epsgMethodCodeOf(int32_t method);
std::string epsgMethodName(int32_t epsgMethodCode);
// The code whose name equals the text without regard to ASCII case; 0 when none.
int32_t epsgMethodCodeOfName(const std::string& name);
std::string epsgParameterName(int32_t epsgParameterCode);
int32_t epsgParameterCodeOfName(const std::string& name);
// Appends the method's parameter codes, in order (nothing for other codes).
void epsgMethodParameters(int32_t epsgMethodCode, std::vector<int>& codes);

// The slot index (0..15) of a parameter code; -1 when it has none.
int projectionParameterSlotIndex(int32_t epsgParameterCode);
// The slot of a parameter code. For a code without a slot a scratch value is
// returned, so that a write through it changes no projection.
double& projectionParameterSlot(CoordinateSystemProjection& projection, int32_t epsgParameterCode);
// The slot's value; 0 for a code without a slot.
double projectionParameterValue(const CoordinateSystemProjection& projection, int32_t epsgParameterCode);

// |a − b| <= |b|·tolerance, or a == b when the tolerance is 0.
bool nearlyEqual(double a, double b, double tolerance);

} // namespace omb
