#pragma once
// Element forms of camera calibrations: the "calibration" element, sensor
// type texts, parameter names of lists and masks, the "covariance" element,
// per-band "vignetting" and the "min"/"max" value range.

#include <cfloat>
#include <string>
#include <vector>

#include "base/xml/xml_element.h"
#include "document/calibration.h"
#include "document/xml/document_context.h"

namespace omb {

// "frame" (codes 0 and 1), "fisheye", "equidistant_fisheye", "spherical",
// "transverse_spherical", "cylindrical", "transverse_cylindrical", "rpc",
// "equisolid_fisheye" (10); empty for 9 and other codes.
std::string sensorTypeToString(int32_t type);
// Exact match; "frame" gives 1. False (code unchanged) for other texts.
bool sensorTypeFromString(const std::string& text, int32_t& type);

// Never fails: a missing element gives the default calibration, unknown
// type texts read as frame, unparsable numbers as the text conversion gives them.
Calibration readCalibration(const XmlElement* element);
// Appends "calibration" in the form of the format version (the older
// "fx"/"fy" form before 1.4.0); nothing for a missing parent.
XmlElement* writeCalibration(XmlElement* parent, const Calibration& calibration, const DocumentVersion& version);

// Names separated by blanks; false when a word is not a parameter name.
bool parseCalibrationParams(const std::string& text, std::vector<int32_t>& params);
bool parseCalibrationParamMask(const std::string& text, int32_t& mask);
std::string formatCalibrationParams(const std::vector<int32_t>& params);
std::string formatCalibrationParamMask(int32_t mask);

// A covariance of the wrong size is cut or filled with zeros, with the line
// "Warning: wrong covariance matrix size" on the error stream.
CalibrationCovariance readCalibrationCovariance(const XmlElement* element);
XmlElement* writeCalibrationCovariance(XmlElement* parent, const CalibrationCovariance& covariance);

Vignetting readVignetting(const XmlElement* element);
// Nothing for a missing parent or a vignetting without record.
XmlElement* writeVignetting(XmlElement* parent, const Vignetting& vignetting);
// One "coeff" child unless the value is 0 (a NaN is written).
void writeVignettingCoeff(XmlElement& element, int i, int j, double value);

struct ValueRange {
    double min = DBL_MAX;
    double max = -DBL_MAX;
    friend bool operator==(const ValueRange&, const ValueRange&) = default;
};
ValueRange readRange(const XmlElement* element);
// Appends "min" and "max" to the element; nothing for a missing element.
void writeRange(XmlElement* element, const ValueRange& range);

} // namespace omb
