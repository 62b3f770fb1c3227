#include "formats/model/mesh_entry_coding.h"

#include <memory>

#include "base/fs/path.h"
#include "document/mesh/mesh.h"
#include "document/mesh/mesh_entry_codec.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader_ply.h"
#include "formats/model/model_writer_ply.h"

namespace omb {

namespace {

class PlyMeshEntryCodec : public MeshEntryCodec {
public:
    bool readMesh(std::istream& in, const std::string& entryName, Mesh& mesh,
                  const ProgressCallback& progress) const override
    {
        // Draco entries need the Draco reader, which this build has not.
        if (int(modelFormatFromPath(entryName)) == 22) return false;
        ModelReaderPLY reader;
        return reader.parse(mesh, in, progress);
    }

    bool writeMesh(std::ostream& out, const Model& model, const MeshEntryWriteOptions& options) const override
    {
        ModelWriterPLY writer;
        writer.binary = true;
        writer.saveUV = options.texCoords;
        writer.saveNormals = options.normals;
        writer.saveColors = options.vertexColors;
        writer.saveConfidence = options.vertexConfidence;
        writer.saveFaceCameras = options.faceCameras;
        writer.textureFormat = 0;
        return writer.writeMesh(model, out, "mesh.ply", ProgressCallback()) && !out.fail();
    }
};

} // namespace

void installMeshEntryCoding()
{
    setMeshEntryCodec(std::make_shared<PlyMeshEntryCodec>());
}

} // namespace omb
