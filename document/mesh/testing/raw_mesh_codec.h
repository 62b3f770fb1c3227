#pragma once
// A mesh entry coder for tests of the model archive: the arrays of the mesh
// written raw behind a small header. It stands in for the PLY coder of the
// model formats, which the archive tests do not depend on.

#include <cstring>
#include <istream>
#include <ostream>
#include <string>

#include "document/mesh/mesh.h"
#include "document/mesh/mesh_entry_codec.h"
#include "document/mesh/model.h"

namespace omb::testing {

class RawMeshCodec : public MeshEntryCodec {
public:
    mutable int reads = 0;
    mutable int writes = 0;

    bool readMesh(std::istream& in, const std::string& /*entryName*/, Mesh& mesh,
                  const ProgressCallback& /*progress*/) const override
    {
        ++reads;
        char magic[8];
        uint64_t counts[6];
        if (!in.read(magic, 8) || std::memcmp(magic, "rawmesh1", 8) != 0) return false;
        if (!in.read(reinterpret_cast<char*>(counts), sizeof counts)) return false;
        mesh.vertices.resize(counts[0]);
        mesh.faces.resize(counts[1]);
        mesh.texCoords.resize(counts[2]);
        mesh.texFaces.resize(counts[3]);
        mesh.faceCameras().resize(counts[4]);
        mesh.colors().assignRgb8(std::vector<vector3<uint8_t>>(counts[5]));
        readAll(in, mesh.vertices);
        readAll(in, mesh.faces);
        readAll(in, mesh.texCoords);
        readAll(in, mesh.texFaces);
        readAll(in, mesh.faceCameras());
        readAll(in, mesh.colors().bytes);
        char confidence = 0;
        in.read(&confidence, 1);
        mesh.setHasVertexConfidence(confidence != 0);
        return bool(in);
    }

    bool writeMesh(std::ostream& out, const Model& model, const MeshEntryWriteOptions& options) const override
    {
        ++writes;
        const Mesh& m = *model.mesh();
        const uint64_t colours = options.vertexColors ? m.colors().size() : 0;
        const uint64_t counts[6] = {m.vertices.size(), m.faces.size(), m.texCoords.size(), m.texFaces.size(),
                                    options.faceCameras ? m.faceCameras().size() : 0, colours};
        out.write("rawmesh1", 8);
        out.write(reinterpret_cast<const char*>(counts), sizeof counts);
        writeAll(out, m.vertices);
        writeAll(out, m.faces);
        writeAll(out, m.texCoords);
        writeAll(out, m.texFaces);
        if (options.faceCameras) writeAll(out, m.faceCameras());
        if (colours) {
            const std::vector<vector3<uint8_t>> rgb = m.colorsRGB8();
            out.write(reinterpret_cast<const char*>(rgb.data()), std::streamsize(rgb.size() * 3));
        }
        const char confidence = options.vertexConfidence ? 1 : 0;
        out.write(&confidence, 1);
        return bool(out);
    }

private:
    template <class V>
    static void readAll(std::istream& in, V& v)
    {
        in.read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(v[0])));
    }
    template <class V>
    static void writeAll(std::ostream& out, const V& v)
    {
        out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(v[0])));
    }
};

} // namespace omb::testing
