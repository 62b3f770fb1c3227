#pragma once
// Names of the table icons of the icon set, in load order; each is loaded
// from the file of that name followed by ".png".

namespace omb {

inline constexpr const char* kIconNames[] = {
    "about", "add", "add_chunk", "add_folder", "add_marker", "add_photos", "aligned_chunks", "arrow_anticlockwise",
    "arrow_clockwise", "arrow_down", "arrow_left", "arrow_right", "arrow_up", "basemap", "bin_empty", "brush_hide",
    "cameras", "camera_station", "cancel", "checkpoint", "checkpoint_disabled", "checkpoint_inactive",
    "checkpoint_pinned", "chunk", "chunks", "chunks_multiframe", "chunk_disabled", "chunk_enabled",
    "chunk_multiframe", "chunk_multiplane", "color_wheel", "connected", "console", "contours", "contrast",
    "contrast_decrease", "contrast_increase", "control_pause", "control_play", "control_stop", "convert", "crop",
    "cross", "cross_blue", "cross_cyan", "cross_yellow", "cut", "delete", "dense_classes", "dense_points",
    "dense_points_disabled", "dense_points_locked", "dense_points_locked_disabled", "depth_map", "details",
    "disable", "disconnected", "distance_define", "distance_measure", "dock_left", "dock_right", "dock_top",
    "dock_bottom", "draw_patch", "draw_point", "draw_polygon", "draw_polyline", "draw_rectangle", "edit",
    "elevation", "empty", "enable", "eraser", "error", "fiducial", "fiducial_pinned", "fiducial_inactive",
    "fiducial_tool", "filter_markers", "filter_pointer", "filter_points", "filter_selection", "filter_shapes",
    "find", "fit_view", "folder", "folder_closed", "folder_closed_disabled", "folder_open",
    "folder_opened_disabled", "grid", "help", "hillshading", "hourglass", "import_exif", "info",
    "intelligent_paint", "item_disabled", "laser_scans", "lasso", "layer_mask", "layer_raster",
    "layer_shaded_relief", "magic_wand", "magnifier", "marker", "marker_disabled", "marker_inactive",
    "marker_pinned", "marker_point", "marker_point_active", "marker_tool", "mask", "mesh", "mesh_disabled",
    "model_save", "new", "next", "object_move", "object_resize", "object_rotate", "open", "open_recent",
    "optimize", "ortho", "ortho_update", "page_copy", "palette", "palette_blue", "palette_cyan", "palette_yellow",
    "photos", "photo_disabled", "photo_enabled", "photo_locked", "pointer", "points", "points_variance", "prev",
    "profile", "redo", "refresh", "rename", "reset_filter", "reset_view", "rotate_left", "rotate_right", "ruler",
    "run_script", "save", "scalebar", "scalebar_add", "seamline", "selection_add", "selection_invert",
    "selection_propagate", "selection_rect", "selection_sub", "select_circle", "select_rect", "select_region",
    "sensor_cylindrical", "sensor_frame_auto", "sensor_frame_custom", "sensor_frame_missing", "sensor_spherical",
    "settings", "shade", "shapes", "shapes_add", "shapes_disabled", "station_closed", "station_closed_disabled",
    "station_opened", "station_opened_disabled", "table_edit", "table_errors", "table_estimated", "table_variance",
    "table_import", "table_open", "table_save", "tick", "tiled_model", "tiled_model_textured", "tiled_model_solid",
    "tiled_model_wireframe", "tiles_large", "tiles_medium", "tiles_small", "time", "time_add", "time_delete",
    "trackball", "trajectory", "uac", "undo", "update", "vertex", "vertex_active", "video", "view_shaded",
    "view_solid", "view_textured", "view_wireframe", "volume", "region", "region_move", "region_resize",
    "region_rotate", "workspace", "zoom_in", "zoom_out",
};

// Icons with an Off and an On picture: name, Off file, On file (without ".png").
inline constexpr const char* kTwoStateIcons[][3] = {
    {"folder_state", "folder_close", "folder_open"},
    {"folder_disabled_state", "folder_closed_disabled", "folder_opened_disabled"},
    {"station_state", "station_closed", "station_opened"},
    {"station_disabled_state", "station_closed_disabled", "station_opened_disabled"},
};

} // namespace omb
