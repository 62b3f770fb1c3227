#pragma once
// ModelWriterGLTF: writes a model as binary glTF 2.0 (GLB): one mesh with
// one triangle primitive per texture page, each textured page with its own
// image (embedded in the binary buffer), texture and material. Options
// merge equal-sized pages into atlases, declare unlit materials, set the
// sampler and subtract an offset that is written back as a translation node.
//
// Images are written as JPEG or PNG, the formats glTF names: a texture
// format glTF has no name for (or that cannot be encoded here) gives PNG
// (JPEG 2000 gives JPEG). Index lists are 16-bit only when the largest index
// is below 65535, the primitive-restart value.

#include <array>
#include <iosfwd>
#include <string>

#include <json/value.h>

#include "formats/model/model_writer.h"

namespace omb {

class GltfDocument;

class ModelWriterGLTF : public ModelWriter {
public:
    int supportedFeatures() const override;
    bool write(const Model& model, const WriteTarget& target, const std::string& path,
               const ProgressCallback& progress) override;

    void setOffset(const vector3<double>& o) { offset = {o.x, o.y, o.z}; }

    // Builds the document and writes it as GLB; true when both succeed and
    // the stream has not failed.
    bool writeGlb(const Model& model, std::ostream& out, const CoordinateTransformer* transform,
                  const ProgressCallback& progress);
    // Fills the document; throws null_mesh for a model without mesh.
    bool buildDocument(const Model& model, GltfDocument& document, const CoordinateTransformer* transform,
                       const ProgressCallback& progress);
    // The mesh, node and (when textured) image, texture and material of one
    // page; the node becomes a child of parentNode, or a root for -1.
    bool addPagePrimitive(const Model& model, int page, GltfDocument& document, int parentNode,
                          const CoordinateTransformer* transform, const std::array<float, 6>& dracoBox);
    // The image encoded in the glTF image format of textureFormat.
    ImageBlob encodeTexture(const any_image& image) const;
    // Equal-sized diffuse pages packed into atlases of at most 2048 pixels a
    // side with moved texture coordinates; an unsuitable model comes back
    // unchanged (sharing mesh and images).
    Model buildTextureAtlases(const Model& model) const;
    // The image format written into the document for textureFormat: JPEG,
    // PNG, or 0 when textureFormat is 0.
    int imageFormat() const;

    // Compress every primitive with Draco (a primitive whose encoding fails
    // is written uncompressed after a "Warning: " line).
    bool dracoCompression = false;
    bool mergeTexturePages = false;
    bool unlitMaterials = false;
    int samplerMinFilter = 9729;
    int samplerMagFilter = 0;
    int samplerWrapS = 0;
    int samplerWrapT = 0;
    std::array<double, 3> offset{0, 0, 0};
};

} // namespace omb
