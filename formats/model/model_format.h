#pragma once
// The codes of the mesh formats shared by the model readers and writers,
// with their extensions and display names.

#include <cstdint>
#include <string>

namespace omb {

enum ModelFormat : int32_t {
    ModelFormatNone = 0,
    ModelFormatOBJ = 1,
    ModelFormat3DS = 2,
    ModelFormatVRML = 3,
    ModelFormatPLY = 4,
    ModelFormatCOLLADA = 5,
    ModelFormatU3D = 6,
    ModelFormatPDF = 7,
    ModelFormatDXF = 8,
    ModelFormatLandXML = 9,
    ModelFormatFBX = 10,
    ModelFormatKMZ = 11,
    ModelFormatCTM = 12,
    ModelFormatSTL = 13,
    ModelFormatDXF_3DF = 14,
    ModelFormatTLS = 15,
    ModelFormatGLTF = 16,
    ModelFormatB3DM = 17,
    ModelFormatABC = 18,
    ModelFormatOSGB = 19,
    ModelFormatOSGT = 20,
    ModelFormatX3D = 21,
    ModelFormatDRC = 22,
    ModelFormat3TZ = 23,
};

// The first code whose extension equals the path's lower-cased last
// extension (".dxf" gives 8, never 14); 0 when none does.
ModelFormat modelFormatFromPath(const std::string& path);
// ".obj", ... with the dot; "" for codes outside 1..23.
std::string modelFormatExtension(int code);
// "Wavefront OBJ", ...; "" for codes outside 1..23.
std::string modelFormatName(int code);

} // namespace omb
