#pragma once
// Development of DNG raw pages (colour-filter mosaics and linear raw) into
// 16-bit sRGB: linearisation, black and white levels with per-row and
// per-column deltas, white-balance clipping, demosaicing, the camera matrices
// with Bradford adaptation, the hue/saturation map, the baseline exposure and
// the sRGB transfer curve. Internal to the TIFF reader.

#include <cstdint>
#include <string>
#include <vector>

#include "image/io/raw/demosaic.h"

typedef struct tiff TIFF;

namespace omb {

class TiffStreamClient;

struct DngProfile {
    uint32_t version = 0;  // DNGVersion, first byte most significant; 0: not a DNG page
    float blackLevel = 0;
    uint32_t whiteLevel = 0;
    uint16_t calibrationIlluminant2 = 0;
    float colorMatrix1[9] = {};
    float colorMatrix2[9] = {};
    float cameraCalibration1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float cameraCalibration2[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float forwardMatrix1[9] = {};
    float forwardMatrix2[9] = {};
    float analogBalance[3] = {1, 1, 1};
    float asShotNeutral[3] = {1, 1, 1};
    float baselineExposure = 0;
    cfaPattern pattern = 0;
    uint32_t width = 0, height = 0;
    uint32_t top = 0, left = 0, bottom = 0, right = 0;  // active area
    uint32_t cropX = 0, cropY = 0, cropWidth = 0, cropHeight = 0;
    std::vector<uint16_t> linearization;
    std::vector<float> blackDeltaH, blackDeltaV;
    uint32_t hueDivisions = 0, saturationDivisions = 0, valueDivisions = 0;
    std::vector<float> hueSatMap1, hueSatMap2;
};

// Reads DNGVersion and, on DNG pages, the camera profile.
void readDngProfile(TIFF* tif, DngProfile& profile);
// Reads the raw parameters of the current (raw) page. False, with one line
// "Invalid DNG: <reason>" on standard error, when the active area, the crop,
// the levels or the hue/saturation map do not fit the page.
bool readDngRawParameters(TIFF* tif, DngProfile& profile);
// Develops the raw page into three 16-bit samples per pixel (w x h pixels).
bool developDng(TIFF* tif, TiffStreamClient& client, const DngProfile& profile, std::vector<uint16_t>& developed);

} // namespace omb
