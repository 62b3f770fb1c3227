#pragma once
// ModelReaderGLTF: binary glTF 2.0 (GLB). For every mesh primitive reachable
// from the node trees of every scene it reads the positions (through the
// node transforms), the first texture coordinate set and the triangles
// (lists and strips), and the base colour texture of the primitive's
// material as one diffuse page, kept encoded. Views compressed with
// EXT_meshopt_compression are expanded first; primitives compressed with
// KHR_draco_mesh_compression are decoded with Draco.
//
// Every exception of a read becomes a false result. A primitive whose data
// do not fit their views, whose indices name missing vertices, or whose
// mode is neither triangles nor a strip fails the read.

#include <iosfwd>
#include <string>

#include <json/value.h>

#include "base/geom/matrix.h"
#include "formats/model/model_reader.h"

namespace omb {

class GltfDocument;

class ModelReaderGLTF : public ModelReader {
public:
    bool readEntry(Model& model, ZipReader& archive, const std::string& entry,
                   const ProgressCallback& progress) override;
    bool read(Model& model, const std::string& path, const ProgressCallback& progress) override;
};

// The whole import of a GLB stream, appended to model; root maps the scene.
bool readGlbScene(ModelReader& reader, Model& model, std::istream& in, const matrix4x4<double>& root);
// One primitive into a fresh model, its positions mapped by the node matrix.
bool readGltfPrimitive(ModelReader& reader, Model& model, const GltfDocument& document, const Json::Value& primitive,
                       const matrix4x4<double>& node);
// The two numbers of a two-element array; (0, 0) for anything else.
vector2<double> readGltfVector2(const Json::Value& value);

} // namespace omb
