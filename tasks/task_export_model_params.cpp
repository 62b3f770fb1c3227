#include "tasks/task_export_model_params.h"

namespace omb {

void TaskExportModelParams::code(TaskParamMap& map, const CodingMode& mode)
{
    const TaskExportModelParams d;
    map.codeString("path", path, d.path, mode, "Path to output model.");
    map.codeBool("binary", binary, d.binary, mode, "Enables/disables binary encoding (if supported by format).");
    map.codeInt("precision", precision, d.precision, mode,
                "Number of digits after the decimal point (for text formats).");
    map.codeEnum("texture_format", texture_format, d.texture_format, mode, "Texture format.");
    map.codeBool("save_texture", save_texture, d.save_texture, mode, "Enables/disables texture export.");
    map.codeBool("save_uv", save_uv, d.save_uv, mode, "Enables/disables uv coordinates export.");
    map.codeBool("save_normals", save_normals, d.save_normals, mode, "Enables/disables export of vertex normals.");
    map.codeBool("save_colors", save_colors, d.save_colors, mode, "Enables/disables export of vertex colors.");
    map.codeBool("save_confidence", save_confidence, d.save_confidence, mode,
                 "Enables/disables export of vertex confidence.");
    map.codeBool("save_cameras", save_cameras, d.save_cameras, mode, "Enables/disables camera export.");
    map.codeBool("save_markers", save_markers, d.save_markers, mode, "Enables/disables marker export.");
    map.codeBool("save_udim", save_udim, d.save_udim, mode, "Enables/disables UDIM texture layout.");
    map.codeBool("save_alpha", save_alpha, d.save_alpha, mode, "Enables/disables alpha channel export.");
    map.codeBool("embed_texture", embed_texture, d.embed_texture, mode,
                 "Embeds texture inside the model file (if supported by format).");
    map.codeBool("strip_extensions", strip_extensions, d.strip_extensions, mode,
                 "Strips camera label extensions during export.");
    map.codeEnum("raster_transform", raster_transform, d.raster_transform, mode, "Raster band transformation.");
    map.codeBool("colors_rgb_8bit", colors_rgb_8bit, d.colors_rgb_8bit, mode, "Convert colors to 8 bit RGB.");
    map.codeBool("gltf_y_up", gltf_y_up, d.gltf_y_up, mode, "Enables/disables y-up axes notation used in glTF.");
    map.codeText("comment", comment, d.comment, mode, "Optional comment (if supported by selected format).");
    map.codeBool("save_comment", save_comment, d.save_comment, mode, "Enables/disables comment export.");
    map.codeEnum("format", format, d.format, mode, "Export format.");
    map.codeCoordinateSystem("crs", crs, d.crs, mode, "Output coordinate system.");
    map.codeVector3d("shift", shift, d.shift, mode, "Optional shift to be applied to vertex coordinates.");
    map.codeBool("clip_to_boundary", clip_to_boundary, d.clip_to_boundary, mode, "Clip model to boundary shapes.");
    map.codeBool("clip_to_region", clip_to_region, d.clip_to_region, mode, "Clip model to chunk region.");
    map.codeBool("clip_to_block", clip_to_block, d.clip_to_block, mode, "Clip model to block region.");
    map.codeDouble("block_margin", block_margin, d.block_margin, mode, "Block margin (m).");
    map.codeBool("save_metadata_xml", save_metadata_xml, d.save_metadata_xml, mode, "Save metadata.xml file.");
    map.codeUInt("model", model, d.model, mode, "Model key to export.");
    map.codeViewpoint("viewpoint", viewpoint, d.viewpoint, mode, "Default view.");
    map.codeBool("save_world", save_world, d.save_world, mode, nullptr);
}

} // namespace omb
