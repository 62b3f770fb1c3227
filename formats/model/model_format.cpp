#include "formats/model/model_format.h"

#include "base/fs/path.h"

namespace omb {

namespace {

struct FormatEntry {
    const char* extension;
    const char* name;
};

constexpr FormatEntry kFormats[] = {
    {".obj", "Wavefront OBJ"}, {".3ds", "3DS"},         {".wrl", "VRML"},    {".ply", "PLY"},
    {".dae", "Collada"},       {".u3d", "U3D"},         {".pdf", "PDF"},     {".dxf", "DXF Polyline"},
    {".xml", "LandXML"},       {".fbx", "FBX"},         {".kmz", "Google Earth KMZ"},
    {".ctm", "CTM"},           {".stl", "STL"},         {".dxf", "DXF 3DFace"},
    {".tls", "TLS"},           {".glb", "Binary glTF"}, {".b3dm", "B3DM"},   {".abc", "Alembic"},
    {".osgb", "OSGB"},         {".osgt", "OSGT"},       {".x3d", "X3D"},     {".drc", "Draco"},
    {".3tz", "3TZ"},
};
constexpr int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);

} // namespace

ModelFormat modelFormatFromPath(const std::string& path)
{
    const std::string ext = fileExtensionLower(path);
    if (ext.empty()) return ModelFormat::ModelFormatNone;
    for (int i = 0; i < kFormatCount; ++i)
        if (ext == kFormats[i].extension) return ModelFormat(i + 1);
    return ModelFormat::ModelFormatNone;
}

std::string modelFormatExtension(int code)
{
    return code >= 1 && code <= kFormatCount ? kFormats[code - 1].extension : "";
}

std::string modelFormatName(int code)
{
    return code >= 1 && code <= kFormatCount ? kFormats[code - 1].name : "";
}

} // namespace omb
