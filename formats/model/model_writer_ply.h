#pragma once
// ModelWriterPLY: writes the mesh of a Model as PLY, binary little-endian or
// ascii, with the attributes the options ask for and the model has:
// positions, normals, colours in their own sample type, confidences, face
// cameras, per-face texture coordinates with pages, and one "comment
// TextureFile" line per diffuse page (a bare line for a page without image,
// so that later pages keep their numbers). It is also the storage format of
// the mesh of a mesh model.

#include <iosfwd>
#include <string>

#include "formats/model/model_writer.h"

namespace omb {

class ModelWriterPLY : public ModelWriter {
public:
    int supportedFeatures() const override;
    bool write(const Model& model, const WriteTarget& target, const std::string& path,
               const ProgressCallback& progress) override;

    // Header and body onto out; path names the texture files. Throws
    // null_mesh for a model without mesh and std::runtime_error "Incorrect
    // color type" for colours PLY has no type for.
    bool writeMesh(const Model& model, std::ostream& out, const std::string& path, const ProgressCallback& progress);
};

} // namespace omb
