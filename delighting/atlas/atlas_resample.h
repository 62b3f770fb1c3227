#pragma once
// Resizing a texture image laid out in a UV atlas without bleeding between
// charts: every chart texel of the result takes the whole pixel of the
// source chart texel nearest to it on the surface in 3D, every other texel is
// 0. Samples are copied bit for bit, whatever their type.

#include <cstdint>

#include "image/typed_image.h"

namespace omb {

class UVAtlasMaps;

// The entry of every stage: the source at width x height through the maps
// (which compute and cache the source and target position maps and the nn
// map between them). Equal sizes give a deep copy of the source, background
// included, without asking the maps for anything. Throws empty_image for a
// source without samples (before any map is computed) and "Unsupported data
// type: <name>" for a code outside 1 to 11. The result has the source's type,
// channel count and roles and pixels of its own.
any_image image_resample_atlas(const any_image& source, uint64_t width, uint64_t height, UVAtlasMaps& maps);

// The same with the maps given: the source's position map, the target's
// position map (its size is the result's) and the nn map between them. A
// target chart texel whose nn entry is -1 (no source chart texel) stays 0.
any_image image_resample_atlas_with_maps(const any_image& source, const typed_image<float>& sourcePositions,
                                         const typed_image<float>& targetPositions, const typed_image<int32_t>& nn);

// The per-type stage; the view's type is T.
template <class T>
typed_image<T> image_resample_atlas(const typed_image<T>& source, const typed_image<float>& sourcePositions,
                                    const typed_image<float>& targetPositions, const typed_image<int32_t>& nn);

#define OMB_EXTERN_RESAMPLE_ATLAS(T)                                                                                   \
    extern template typed_image<T> image_resample_atlas<T>(const typed_image<T>&, const typed_image<float>&,          \
                                                           const typed_image<float>&, const typed_image<int32_t>&);
OMB_FOR_EACH_PIXEL_TYPE(OMB_EXTERN_RESAMPLE_ATLAS)
#undef OMB_EXTERN_RESAMPLE_ATLAS

} // namespace omb
