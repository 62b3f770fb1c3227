#pragma once
// The glTF extension "EXT_meshopt_compression" over a GltfDocument: every
// buffer view compressed with meshoptimizer's vertex codec before the GLB is
// written, and compressed views expanded back into buffer 0 after a GLB is
// read, so that the rest of a reader never sees the extension.

#include <cstdint>

namespace omb {

class GltfDocument;

// Compresses every buffer view in place ("ATTRIBUTES" mode); normals of
// signed byte or short accessors are pre-filtered octahedrally. The old body
// becomes the data-less fallback buffer 1. Throws std::runtime_error "Zero
// vertex size" for a view without stride, and "Invalid vertex size: <n>"
// for a stride that is not a multiple of 4 up to 256 (the codec's limits),
// before anything is changed.
void meshoptCompress(GltfDocument& document);

// Expands the compressed views when the document requires the extension;
// nothing otherwise. Every range is checked against the body and every
// decoder result is checked: a view whose compressed bytes lie outside the
// body, whose decoded size does not fit its view or is beyond what the codec
// can produce from its input, whose stride or count the codec cannot take,
// or whose data do not decode, throws std::runtime_error "Invalid glTF
// file: ..." naming the view.
void meshoptDecompress(GltfDocument& document);

// Rewrites count normals of 4 signed 8-bit (stride 4) or 16-bit (stride 8)
// components into the octahedral encoding; false, unchanged, for any other
// stride or a count of 0.
bool octahedralPrefilter(void* data, uint64_t count, uint64_t byteStride);

} // namespace omb
