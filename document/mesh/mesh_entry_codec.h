#pragma once
// The mesh coding of the model archive: how the mesh entry of "model.zip" is
// read (PLY, or Draco for an entry whose name ends in ".drc") and written
// (binary little-endian PLY). The model readers and writers implement it and
// install it at start-up; the archive code asks for it on every read and
// write and makes no assumption about the coder beyond this interface.

#include <iosfwd>
#include <memory>
#include <string>

#include "base/progress/progress_callback.h"

namespace omb {

class Mesh;
class Model;

// What the archive asks of the PLY writer besides the binary little-endian form.
struct MeshEntryWriteOptions {
    bool texCoords = true;
    bool normals = false;
    bool vertexColors = false;
    bool vertexConfidence = false;
    bool faceCameras = false;
};

class MeshEntryCodec {
public:
    virtual ~MeshEntryCodec() = default;
    // Reads the entry at the stream's position into mesh; the format follows
    // the entry name (".drc": Draco, anything else: PLY). False on failure.
    virtual bool readMesh(std::istream& in, const std::string& entryName, Mesh& mesh,
                          const ProgressCallback& progress) const = 0;
    // Writes the model's mesh as binary little-endian PLY; false on failure.
    virtual bool writeMesh(std::ostream& out, const Model& model, const MeshEntryWriteOptions& options) const = 0;
};

// Installs the codec (replacing any other); null removes it.
void setMeshEntryCodec(std::shared_ptr<const MeshEntryCodec> codec);
// The installed codec, or null while none is installed (reading a mesh then
// fails with "Can't read mesh", writing with "Can't write model: ...").
std::shared_ptr<const MeshEntryCodec> meshEntryCodec();

} // namespace omb
