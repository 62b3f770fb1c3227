#pragma once
// The automatic de-lighting engine end to end: from the context's input pages
// to one de-lit page per input page.
//
// Both flows find the dominant colour of the model, build the latlong lighting
// map, divide the lighting out texel by texel with highlight correction,
// correct ambient occlusion when an occlusion image is present, and put the
// fine detail of the input back onto a mesh-blurred result. The single-colour
// flow de-lights red, green and blue together; the multi-colour flow
// de-lights saturation and value and keeps the input's hue.
//
// A page that no texture face draws to passes through unchanged (the output
// shares the input page's pixels).

#include "delighting/engine/delighting_context.h"

namespace omb {

// Each constructs out empty, fills it and returns it. They advance the
// context's progress total (105 for multi-colour, 100 for single-colour
// with every optional stage) and leave its stage weight at their last stage's.
PageImages& delightMultiColor(DelightingContext& ctx, PageImages& out);
PageImages& delightSingleColor(DelightingContext& ctx, PageImages& out);

} // namespace omb
