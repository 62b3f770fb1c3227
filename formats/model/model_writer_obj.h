#pragma once
// ModelWriterOBJ: writes a model as a Wavefront OBJ text file, a companion
// MTL material file and the texture page images: positions (with colours),
// normals, texture coordinates, faces grouped by page under one material
// per page, and polygons when the model was read from polygons that fan
// into its triangles.

#include <string>

#include "formats/model/model_writer.h"

namespace omb {

class ModelWriterOBJ : public ModelWriter {
public:
    int supportedFeatures() const override;
    bool write(const Model& model, const WriteTarget& target, const std::string& path,
               const ProgressCallback& progress) override;
};

} // namespace omb
