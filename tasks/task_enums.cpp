#include "tasks/task_enums.h"

namespace omb {

#define OMB_ENUM_NAMES(E, ...)                                                                                         \
    template <>                                                                                                        \
    const EnumName* enumNames<E>()                                                                                     \
    {                                                                                                                  \
        static const EnumName rows[] = {__VA_ARGS__, {0, nullptr}};                                                    \
        return rows;                                                                                                   \
    }

// Rows in display order, which is not always the order of the values.
OMB_ENUM_NAMES(BlendingMode, {0, "AverageBlending"}, {3, "MosaicBlending"}, {1, "MinBlending"}, {2, "MaxBlending"},
               {4, "DisabledBlending"}, {5, "NaturalBlending"})
OMB_ENUM_NAMES(CamerasFormat, {1, "CamerasFormatXML"}, {2, "CamerasFormatCHAN"}, {3, "CamerasFormatBoujou"},
               {4, "CamerasFormatBundler"}, {5, "CamerasFormatOPK"}, {6, "CamerasFormatPATB"},
               {7, "CamerasFormatBINGO"}, {8, "CamerasFormatORIMA"}, {9, "CamerasFormatAeroSys"},
               {10, "CamerasFormatInpho"}, {11, "CamerasFormatSummit"}, {16, "CamerasFormatBlocksExchange"},
               {12, "CamerasFormatRZML"}, {17, "CamerasFormatVisionMap"}, {14, "CamerasFormatABC"},
               {15, "CamerasFormatNVM"}, {13, "CamerasFormatFBX"}, {21, "CamerasFormatColmap"})
OMB_ENUM_NAMES(DataSource, {0, "Tie points"}, {1, "Point cloud"}, {2, "Model"}, {3, "Tiled model"}, {4, "DEM"},
               {5, "Orthomosaic"}, {6, "Depth maps"}, {7, "Images"}, {8, "Trajectory"}, {9, "Laser scans"},
               {10, "Depth maps + Laser scans"}, {11, "Masks"}, {12, "Block model"})
OMB_ENUM_NAMES(EulerAngles, {1, "Yaw, Pitch, Roll"}, {2, "Omega, Phi, Kappa"}, {3, "Phi, Omega, Kappa"},
               {4, "Alpha, Nu, Kappa"})
OMB_ENUM_NAMES(InterpolationMode, {0, "Disabled"}, {1, "Enabled"}, {2, "Extrapolated"})
OMB_ENUM_NAMES(ModelFormat, {0, "ModelFormatNone"}, {1, "ModelFormatOBJ"}, {2, "ModelFormat3DS"},
               {3, "ModelFormatVRML"}, {4, "ModelFormatPLY"}, {5, "ModelFormatCOLLADA"}, {6, "ModelFormatU3D"},
               {7, "ModelFormatPDF"}, {8, "ModelFormatDXF"}, {10, "ModelFormatFBX"}, {11, "ModelFormatKMZ"},
               {12, "ModelFormatCTM"}, {13, "ModelFormatSTL"}, {14, "ModelFormatDXF_3DF"}, {15, "ModelFormatTLS"},
               {16, "ModelFormatGLTF"}, {17, "ModelFormatB3DM"}, {18, "ModelFormatABC"}, {19, "ModelFormatOSGB"},
               {20, "ModelFormatOSGT"}, {21, "ModelFormatX3D"}, {9, "ModelFormatLandXML"}, {23, "ModelFormat3TZ"})
OMB_ENUM_NAMES(PointCloudFormat, {0, "PointCloudFormatNone"}, {1, "PointCloudFormatOBJ"}, {2, "PointCloudFormatPLY"},
               {4, "PointCloudFormatXYZ"}, {5, "PointCloudFormatLAS"}, {6, "PointCloudFormatExpe"},
               {7, "PointCloudFormatU3D"}, {8, "PointCloudFormatPDF"}, {9, "PointCloudFormatE57"},
               {10, "PointCloudFormatOC3"}, {11, "PointCloudFormatPotree"}, {12, "PointCloudFormatLAZ"},
               {13, "PointCloudFormatCL3"}, {14, "PointCloudFormatPTS"}, {18, "PointCloudFormatPTX"},
               {15, "PointCloudFormatDXF"}, {16, "PointCloudFormatCesium"}, {17, "PointCloudFormatPCD"},
               {19, "PointCloudFormatSLPK"}, {20, "PointCloudFormatCOPC"}, {21, "PointCloudFormatCSV"})
OMB_ENUM_NAMES(RasterFormat, {0, "RasterFormatNone"}, {1, "RasterFormatTiles"}, {2, "RasterFormatKMZ"},
               {3, "RasterFormatXYZ"}, {4, "RasterFormatMBTiles"}, {5, "RasterFormatWW"}, {6, "RasterFormatTMS"},
               {7, "RasterFormatGeoPackage"})
OMB_ENUM_NAMES(RasterTransformType, {0, "RasterTransformNone"}, {1, "RasterTransformValue"},
               {2, "RasterTransformPalette"})
OMB_ENUM_NAMES(ReferenceFormat, {0, "ReferenceFormatNone"}, {1, "ReferenceFormatXML"}, {2, "ReferenceFormatTEL"},
               {3, "ReferenceFormatCSV"}, {4, "ReferenceFormatMavinci"}, {5, "ReferenceFormatBramor"},
               {6, "ReferenceFormatAPM"})
OMB_ENUM_NAMES(ReferenceItems, {1, "ReferenceItemsCameras"}, {2, "ReferenceItemsMarkers"},
               {4, "ReferenceItemsScalebars"})
OMB_ENUM_NAMES(RefineSeamlinesMode, {0, "Disabled"}, {1, "General"}, {2, "RoofEdges"})
OMB_ENUM_NAMES(ServiceType, {0, "Sketchfab"}, {1, "Mapbox"}, {2, "4DMapper"}, {3, "KovrantCloud"}, {4, "Pointscene"},
               {6, "Pointbox"}, {7, "Picterra"}, {8, "Cesium"}, {9, "Nira"})
OMB_ENUM_NAMES(ShapesFormat, {0, "ShapesFormatNone"}, {1, "ShapesFormatSHP"}, {2, "ShapesFormatKML"},
               {3, "ShapesFormatDXF"})
OMB_ENUM_NAMES(TiledModelFormat, {0, "TiledModelFormatNone"}, {1, "TiledModelFormatTLS"}, {2, "TiledModelFormatLOD"},
               {3, "TiledModelFormatZIP"}, {4, "TiledModelFormatCesium"}, {5, "TiledModelFormatSLPK"},
               {6, "TiledModelFormatOSGB"}, {7, "TiledModelFormatOSGT"}, {8, "TiledModelFormat3MX"})
OMB_ENUM_NAMES(TrajectoryFormat, {0, "TrajectoryFormatNone"}, {1, "TrajectoryFormatCSV"}, {2, "TrajectoryFormatSBET"},
               {3, "TrajectoryFormatSOL"}, {4, "TrajectoryFormatTRJ"})
OMB_ENUM_NAMES(prescription::ClassificationMethod, {0, "EqualIntervalsClassification"},
               {1, "JenksNaturalBreaksClassification"})

#undef OMB_ENUM_NAMES

} // namespace omb
