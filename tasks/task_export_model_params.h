#pragma once
// The parameter record of the model export: the output file (a file-name
// template), its format and options, the output coordinate system and
// shift, clipping, and the side files to write beside the model.

#include <cstdint>
#include <string>

#include "tasks/task_enums.h"
#include "tasks/task_params.h"

namespace omb {

class TaskExportModelParams : public AbstractTaskParams {
public:
    std::string path;
    bool binary = true;
    int32_t precision = 6;
    ImageFormat texture_format = ImageFormatJPEG;
    bool save_texture = true;
    bool save_uv = true;
    bool save_normals = true;
    bool save_colors = true;
    bool save_confidence = false;
    bool save_cameras = true;
    bool save_markers = true;
    bool save_udim = false;
    bool save_alpha = false;
    bool embed_texture = false;
    bool strip_extensions = false;
    RasterTransformType raster_transform = RasterTransformType::RasterTransformNone;
    bool colors_rgb_8bit = true;
    bool gltf_y_up = true;
    std::string comment;
    bool save_comment = true;
    // ModelFormatNone: the format follows the extension of path.
    ModelFormat format = ModelFormat::ModelFormatNone;
    CoordinateSystem crs{std::string("LOCAL")};
    vector3<double> shift{0, 0, 0};
    bool clip_to_boundary = true;
    bool clip_to_region = false;
    bool clip_to_block = false;
    double block_margin = 0.5; // metres
    bool save_metadata_xml = false;
    // 4294967295 (-1): the frame's active model.
    uint32_t model = 4294967295u;
    GLViewpoint viewpoint;
    bool save_world = false;

    // Not coded: set by the run, false when the writer dropped colour bands.
    bool allBandsWritten = true;

    std::string name() const override { return "ExportModel"; }
    TaskScope scope() const override { return TaskScope::Frame; }
    void code(TaskParamMap& map, const CodingMode& mode) override;
};

} // namespace omb
