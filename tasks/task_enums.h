#pragma once
// Enumerations of task parameters and file formats that travel in task
// parameter records (ImageFormat is the image files' own). Stored forms (metadata, document XML) carry their
// integer values; the name tables serve display only.

#include <cstdint>

#include "image/io/image_format.h"
#include "tasks/custom_types.h"

namespace omb {

enum class BlendingMode : int32_t {
    AverageBlending = 0,
    MinBlending = 1,
    MaxBlending = 2,
    MosaicBlending = 3,
    DisabledBlending = 4,
    NaturalBlending = 5,
};

enum class CamerasFormat : int32_t {
    CamerasFormatXML = 1,
    CamerasFormatCHAN = 2,
    CamerasFormatBoujou = 3,
    CamerasFormatBundler = 4,
    CamerasFormatOPK = 5,
    CamerasFormatPATB = 6,
    CamerasFormatBINGO = 7,
    CamerasFormatORIMA = 8,
    CamerasFormatAeroSys = 9,
    CamerasFormatInpho = 10,
    CamerasFormatSummit = 11,
    CamerasFormatRZML = 12,
    CamerasFormatFBX = 13,
    CamerasFormatABC = 14,
    CamerasFormatNVM = 15,
    CamerasFormatBlocksExchange = 16,
    CamerasFormatVisionMap = 17,
    CamerasFormatColmap = 21,
};

enum class DataSource : int32_t {
    TiePoints = 0,
    PointCloud = 1,
    Model = 2,
    TiledModel = 3,
    Elevation = 4,
    Orthomosaic = 5,
    DepthMaps = 6,
    Images = 7,
    Trajectory = 8,
    LaserScans = 9,
    DepthMapsAndLaserScans = 10,
    Masks = 11,
    BlockModel = 12,
};

enum class EulerAngles : int32_t {
    YawPitchRoll = 1,
    OmegaPhiKappa = 2,
    PhiOmegaKappa = 3,
    AlphaNuKappa = 4,
};

enum class InterpolationMode : int32_t { Disabled = 0, Enabled = 1, Extrapolated = 2 };

enum class ModelFormat : int32_t {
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
    ModelFormat3TZ = 23,
};

enum class PointCloudFormat : int32_t {
    PointCloudFormatNone = 0,
    PointCloudFormatOBJ = 1,
    PointCloudFormatPLY = 2,
    PointCloudFormatXYZ = 4,
    PointCloudFormatLAS = 5,
    PointCloudFormatExpe = 6,
    PointCloudFormatU3D = 7,
    PointCloudFormatPDF = 8,
    PointCloudFormatE57 = 9,
    PointCloudFormatOC3 = 10,
    PointCloudFormatPotree = 11,
    PointCloudFormatLAZ = 12,
    PointCloudFormatCL3 = 13,
    PointCloudFormatPTS = 14,
    PointCloudFormatDXF = 15,
    PointCloudFormatCesium = 16,
    PointCloudFormatPCD = 17,
    PointCloudFormatPTX = 18,
    PointCloudFormatSLPK = 19,
    PointCloudFormatCOPC = 20,
    PointCloudFormatCSV = 21,
};

enum class RasterFormat : int32_t {
    RasterFormatNone = 0,
    RasterFormatTiles = 1,
    RasterFormatKMZ = 2,
    RasterFormatXYZ = 3,
    RasterFormatMBTiles = 4,
    RasterFormatWW = 5,
    RasterFormatTMS = 6,
    RasterFormatGeoPackage = 7,
};

enum class RasterTransformType : int32_t {
    RasterTransformNone = 0,
    RasterTransformValue = 1,
    RasterTransformPalette = 2,
};

enum class ReferenceFormat : int32_t {
    ReferenceFormatNone = 0,
    ReferenceFormatXML = 1,
    ReferenceFormatTEL = 2,
    ReferenceFormatCSV = 3,
    ReferenceFormatMavinci = 4,
    ReferenceFormatBramor = 5,
    ReferenceFormatAPM = 6,
};

enum class ReferenceItems : int32_t {
    ReferenceItemsCameras = 1,
    ReferenceItemsMarkers = 2,
    ReferenceItemsScalebars = 4,
};

enum class RefineSeamlinesMode : int32_t { Disabled = 0, General = 1, RoofEdges = 2 };

enum class ServiceType : int32_t {
    Sketchfab = 0,
    Mapbox = 1,
    FourDMapper = 2,
    KovrantCloud = 3,
    Pointscene = 4,
    Pointbox = 6,
    Picterra = 7,
    Cesium = 8,
    Nira = 9,
};

enum class ShapesFormat : int32_t {
    ShapesFormatNone = 0,
    ShapesFormatSHP = 1,
    ShapesFormatKML = 2,
    ShapesFormatDXF = 3,
};

enum class TiledModelFormat : int32_t {
    TiledModelFormatNone = 0,
    TiledModelFormatTLS = 1,
    TiledModelFormatLOD = 2,
    TiledModelFormatZIP = 3,
    TiledModelFormatCesium = 4,
    TiledModelFormatSLPK = 5,
    TiledModelFormatOSGB = 6,
    TiledModelFormatOSGT = 7,
    TiledModelFormat3MX = 8,
};

enum class TrajectoryFormat : int32_t {
    TrajectoryFormatNone = 0,
    TrajectoryFormatCSV = 1,
    TrajectoryFormatSBET = 2,
    TrajectoryFormatSOL = 3,
    TrajectoryFormatTRJ = 4,
};

namespace prescription {
enum class ClassificationMethod : int32_t {
    EqualIntervalsClassification = 0,
    JenksNaturalBreaksClassification = 1,
};
} // namespace prescription

#define OMB_TASK_ENUM(E)                                                                                               \
    template <>                                                                                                        \
    const EnumName* enumNames<E>();                                                                                    \
    template <>                                                                                                        \
    struct VariantCustomType<E> : VariantEnumType<E> {};

OMB_TASK_ENUM(BlendingMode)
OMB_TASK_ENUM(CamerasFormat)
OMB_TASK_ENUM(DataSource)
OMB_TASK_ENUM(EulerAngles)
OMB_TASK_ENUM(InterpolationMode)
OMB_TASK_ENUM(ModelFormat)
OMB_TASK_ENUM(PointCloudFormat)
OMB_TASK_ENUM(RasterFormat)
OMB_TASK_ENUM(RasterTransformType)
OMB_TASK_ENUM(ReferenceFormat)
OMB_TASK_ENUM(ReferenceItems)
OMB_TASK_ENUM(RefineSeamlinesMode)
OMB_TASK_ENUM(ServiceType)
OMB_TASK_ENUM(ShapesFormat)
OMB_TASK_ENUM(TiledModelFormat)
OMB_TASK_ENUM(TrajectoryFormat)
OMB_TASK_ENUM(prescription::ClassificationMethod)

#undef OMB_TASK_ENUM

} // namespace omb
