#pragma once
// ModelReaderPLY: reads a PLY mesh into a Model: positions, colours in their
// own sample type, confidences, triangles (polygons cut into fans), texture
// coordinates per vertex or per face with their pages, face cameras, and the
// textures of the "comment TextureFile" lines as diffuse pages. It also
// reads the stored mesh of a mesh model.
//
// The file is checked as it is read: element counts must fit into the bytes
// of the body, every corner must name an existing vertex and every page lie
// in [0, Mesh::kTexturePageLimit); a body that ends early fails the read.
// These raise std::runtime_error texts beginning "Invalid PLY file".

#include <iosfwd>
#include <string>
#include <vector>

#include "formats/model/model_reader.h"

namespace omb {

class Mesh;

class ModelReaderPLY : public ModelReader {
public:
    // Textures are entries of the archive named relative to the entry.
    bool readEntry(Model& model, ZipReader& archive, const std::string& entry,
                   const ProgressCallback& progress) override;
    bool read(Model& model, const std::string& path, const ProgressCallback& progress) override;

    // Parses into a new mesh that becomes the model's on success; on failure
    // the model keeps its mesh.
    bool readModel(Model& model, std::istream& stream, const ProgressCallback& progress);
    // Header and body into mesh (which starts empty); false when the header
    // is not a PLY header.
    bool parse(Mesh& mesh, std::istream& stream, const ProgressCallback& progress);

    // The texture file names of the last successful parse: name n is diffuse
    // page n; an empty name stands for a page without a file.
    std::vector<std::string> textureFiles;
};

} // namespace omb
