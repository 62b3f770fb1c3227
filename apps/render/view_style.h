#pragma once
// The view style settings: colours, widths and sizes with which overlays,
// labels, legends and shapes are drawn in the 3D view. The application fills
// the process-wide record at start-up and on a theme change; the drawing
// routines only read it.

#include <cstdint>

#include "apps/render/renderer.h"

namespace omb {

// A colour stored in settings: red in the lowest byte, alpha in the highest.
constexpr Color4 colorFromSetting(uint32_t value)
{
    return {uint8_t(value & 0xff), uint8_t((value >> 8) & 0xff), uint8_t((value >> 16) & 0xff), uint8_t(value >> 24)};
}
constexpr uint32_t colorToSetting(const Color4& c)
{
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 24;
}

struct ViewStyle {
    Color4 textColor = colorFromSetting(0xff000000);           // "text_color"
    Color4 labelColor = colorFromSetting(0xff000000);
    TextOptions labelOptions{17, 0, colorFromSetting(0xffdcffff), colorFromSetting(0xff000000), true, -1};
    Color4 extra1 = colorFromSetting(0xffffffff);
    Color4 highlightColor = colorFromSetting(0xff4d50c0);
    int extra2 = 3;
    Color4 extra3 = colorFromSetting(0xff0da9f0);
    Color4 extra4 = colorFromSetting(0xff2121f0);
    int extra5 = 3;
    Color4 animationColor = colorFromSetting(0xff000000);      // "animation_color"
    Color4 extra6 = colorFromSetting(0xff2121f0);
    int animationLineWidth = 2;                                // "main/animation_line_width"
    Color4 gridColor = colorFromSetting(0xff000000);           // "grid_color"
    int gridAlpha = 32;                                        // "main/grid_alpha"
    double gridCellSize = 50.0;                                // "main/grid_cell_size"
    bool gridPixels = true;                                    // "main/grid_pixels"
    int gridLineCount = 40;                                    // "main/grid_line_count"
    int overlayLineWidth = 1;
    int gridPlane = 0;                                         // "main/grid_plane"
    Color4 drawingPlaneColor = colorFromSetting(0xffc04000);   // "drawing_plane_color"
    int drawingPlaneAlpha = 32;                                // "main/drawing_plane_alpha"
    Color4 bboxColor1 = colorFromSetting(0xff000000);          // "bbox_color1"
    Color4 bboxColor2 = colorFromSetting(0xff0000ff);          // "bbox_color2"
    int bboxAlpha = 32;                                        // "main/bbox_alpha"
    int extra7 = 1;
    Color4 pathColor = colorFromSetting(0xff0da9f0);
    int pathLineWidth = 3;
    Color4 selectionFill = colorFromSetting(0x808080b0);
    Color4 selectionFrame = colorFromSetting(0x808080cc);
    Color4 rulerColor = colorFromSetting(0xff0da9f0);
    int rulerLineWidth = 3;
    int axisLength = 40;
    Color4 trackballColor = colorFromSetting(0x40c0c0c0);
    int trackballLineWidth = 1;
    double displayScale = 1.0;                                 // below 1.5: normal-size icons
    int obscuredShapeAlpha = 127;                              // "main/obscured_shape_alpha"
};

const ViewStyle& viewStyle();
void setViewStyle(const ViewStyle& style);

} // namespace omb
