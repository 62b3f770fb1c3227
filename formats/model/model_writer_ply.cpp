#include "formats/model/model_writer_ply.h"

#include <Imath/half.h>

#include <cmath>
#include <cstring>
#include <locale>
#include <ostream>
#include <stdexcept>

#include "crs/coordinate_transformer.h"
#include "document/mesh/mesh.h"
#include "document/null_object.h"
#include "formats/ply/ply_reader.h"

namespace omb {

namespace {

// Binary records are assembled here and handed to the stream in large pieces.
class ChunkWriter {
public:
    explicit ChunkWriter(std::ostream& out) : out_(out) { buffer_.reserve(kChunk + 256); }
    ~ChunkWriter() { flush(); }

    template <class T>
    void put(const T& v)
    {
        const size_t at = buffer_.size();
        buffer_.resize(at + sizeof(T));
        std::memcpy(buffer_.data() + at, &v, sizeof(T));
    }
    void putBytes(const void* p, size_t n)
    {
        const size_t at = buffer_.size();
        buffer_.resize(at + n);
        std::memcpy(buffer_.data() + at, p, n);
    }
    void endRecord()
    {
        if (buffer_.size() >= kChunk) flush();
    }
    void flush()
    {
        if (!buffer_.empty()) out_.write(buffer_.data(), std::streamsize(buffer_.size()));
        buffer_.clear();
    }

private:
    static constexpr size_t kChunk = 1 << 20;
    std::ostream& out_;
    std::string buffer_;
};

void printSample(std::ostream& out, const ColorArray& colors, uint64_t i, uint64_t c)
{
    const uint8_t* p = colors.bytes.data() + i * colors.elementSize();
    switch (colors.dataType) {
    case DataType8i: out << int(reinterpret_cast<const int8_t*>(p)[c]); break;
    case DataType8u: out << int(p[c]); break;
    case DataType16i: out << reinterpret_cast<const int16_t*>(p)[c]; break;
    case DataType16u: out << reinterpret_cast<const uint16_t*>(p)[c]; break;
    case DataType16f: {
        Imath::half h;
        h.setBits(reinterpret_cast<const uint16_t*>(p)[c]);
        out << float(h);
        break;
    }
    case DataType32i: out << reinterpret_cast<const int32_t*>(p)[c]; break;
    case DataType32u: out << reinterpret_cast<const uint32_t*>(p)[c]; break;
    case DataType32f: out << reinterpret_cast<const float*>(p)[c]; break;
    case DataType64f: out << reinterpret_cast<const double*>(p)[c]; break;
    default: break;
    }
}

} // namespace

int ModelWriterPLY::supportedFeatures() const
{
    return FeatureText | FeatureBinary | FeatureTexture | FeatureNormals | FeatureColors | FeatureConfidence |
           FeatureUdim | FeatureColors8bit;
}

bool ModelWriterPLY::write(const Model& model, const WriteTarget& target, const std::string& path,
                           const ProgressCallback& progress)
{
    const double split = textureFormat != 0 && model.hasTexture(Model::DiffuseMap) ? 50 : 100;
    {
        const ProgressAdaptor meshProgress(progress, 0, split);
        if (!writeToTarget(target, path, binary,
                           [&](std::ostream& out) { return writeMesh(model, out, path, meshProgress); }))
            return false;
    }
    if (textureFormat != 0) {
        const ProgressAdaptor textureProgress(progress, split, 100);
        if (!writeTextures(model, target, path, textureProgress)) return false;
    }
    return true;
}

bool ModelWriterPLY::writeMesh(const Model& model, std::ostream& out, const std::string& path,
                               const ProgressCallback& progress)
{
    const MeshPtr meshPtr = model.mesh();
    if (!meshPtr) throw null_mesh();
    const Mesh& mesh = *meshPtr;
    const uint64_t V = mesh.vertices.size();
    const uint64_t F = mesh.faces.size();

    std::vector<vector3<float>> normals;
    if (saveNormals) mesh.computeVertexNormals(normals);
    ColorArray colors;
    bool withColors = saveColors && mesh.hasVertexColors();
    if (withColors) {
        if (colorsRgb8bit)
            colors.assignRgb8(mesh.colors().toRgb8());
        else
            colors = mesh.colors();
        if (colors.channels == 0 || colors.empty() || colors.size() != V) withColors = false;
    }
    const bool withConfidence = saveConfidence && mesh.hasVertexConfidence();
    const bool withCameras = saveFaceCameras && mesh.hasFaceCameras();
    const bool withUV = saveUV && mesh.hasUV();
    bool withPage = false;
    if (withUV)
        for (const MeshTexFace& t : mesh.texFaces)
            if (t.page != 0) {
                withPage = true;
                break;
            }

    out.imbue(std::locale::classic());
    const char* real = binary ? "float" : "double";
    out << "ply\n" << (binary ? "format binary_little_endian 1.0\n" : "format ascii 1.0\n");
    if (textureFormat != 0) {
        const std::set<uint64_t> pages = model.texturePages(Model::DiffuseMap);
        const uint64_t P = pages.empty() ? 0 : *pages.rbegin() + 1;
        for (uint64_t i = 0; i < P; ++i) {
            if (pages.count(i))
                out << "comment TextureFile " << fileName(textureFileName(path, i, Model::DiffuseMap)) << "\n";
            else
                out << "comment TextureFile\n";
        }
    }
    out << "element vertex " << V << "\n";
    out << "property " << real << " x\nproperty " << real << " y\nproperty " << real << " z\n";
    if (saveNormals) out << "property " << real << " nx\nproperty " << real << " ny\nproperty " << real << " nz\n";
    if (withColors) {
        const std::string typeName = plyTypeName(colors.dataType);
        if (typeName.empty()) throw std::runtime_error("Incorrect color type");
        for (uint64_t c = 0; c < colors.channels; ++c) {
            const char* name = int64_t(c) == colors.roles[ChannelRed]     ? "red"
                               : int64_t(c) == colors.roles[ChannelGreen] ? "green"
                               : int64_t(c) == colors.roles[ChannelBlue]  ? "blue"
                                                                          : "color";
            out << "property " << typeName << " " << name << "\n";
        }
    }
    if (withConfidence) out << "property " << real << " confidence\n";
    out << "element face " << F << "\n";
    out << "property list uchar int vertex_indices\n";
    if (withCameras) out << "property uint camera\n";
    if (withUV) out << "property list uchar float texcoord\n";
    if (withPage) out << "property int texnumber\n";
    out << "end_header\n";

    const double total = double(V + F);
    uint64_t items = 0;
    auto tick = [&] {
        ++items;
        if (items % 100 == 0) progress.progress(100.0 * double(items) / total);
    };
    auto normalOf = [&](uint64_t i) {
        vector3<double> n{normals[i].x, normals[i].y, normals[i].z};
        if (transformer) {
            const MeshVertex& v = mesh.vertices[i];
            n = transformer->localFrameAt({v.x, v.y, v.z}) * n;
        }
        const double len = n.norm();
        return len < 1e-20 ? vector3<double>{0, 0, 0} : n / len;
    };
    auto positionOf = [&](uint64_t i) {
        const MeshVertex& v = mesh.vertices[i];
        vector3<double> p{v.x, v.y, v.z};
        if (transformer) p = transformer->transform(p);
        return p;
    };
    auto texCoordOf = [&](const MeshTexFace& t, int k) {
        vector2<float> c = t.t[k] < mesh.texCoords.size() ? mesh.texCoords[t.t[k]] : vector2<float>{0, 0};
        if (saveUdim) {
            const auto [du, dv] = udimTile(t.page);
            c.x += float(du);
            c.y += float(dv);
        }
        return c;
    };

    if (binary) {
        ChunkWriter w(out);
        const uint64_t colorBytes = withColors ? colors.elementSize() : 0;
        for (uint64_t i = 0; i < V; ++i) {
            if (transformer) {
                const vector3<double> p = positionOf(i);
                w.put(float(p.x));
                w.put(float(p.y));
                w.put(float(p.z));
            } else {
                w.putBytes(&mesh.vertices[i], 12);
            }
            if (saveNormals) {
                const vector3<double> n = normalOf(i);
                w.put(float(n.x));
                w.put(float(n.y));
                w.put(float(n.z));
            }
            if (withColors) w.putBytes(colors.bytes.data() + i * colorBytes, colorBytes);
            if (withConfidence) w.put(mesh.vertices[i].confidence);
            w.endRecord();
            tick();
        }
        for (uint64_t j = 0; j < F; ++j) {
            w.put(uint8_t(3));
            w.putBytes(mesh.faces[j].v, 12);
            if (withCameras) w.put(mesh.faceCameras()[j]);
            if (withUV) {
                const MeshTexFace& t = mesh.texFaces[j];
                w.put(uint8_t(6));
                for (int k = 0; k < 3; ++k) {
                    const vector2<float> c = texCoordOf(t, k);
                    w.put(c.x);
                    w.put(c.y);
                }
            }
            if (withPage) w.put(mesh.texFaces[j].page);
            w.endRecord();
            tick();
        }
        return true;
    }

    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(6);
    for (uint64_t i = 0; i < V; ++i) {
        const vector3<double> p = positionOf(i);
        out.precision(precision);
        out << p.x << ' ' << p.y << ' ' << p.z;
        out.precision(6);
        if (saveNormals) {
            const vector3<double> n = normalOf(i);
            out << ' ' << n.x << ' ' << n.y << ' ' << n.z;
        }
        if (withColors)
            for (uint64_t c = 0; c < colors.channels; ++c) {
                out << ' ';
                printSample(out, colors, i, c);
            }
        if (withConfidence) out << ' ' << mesh.vertices[i].confidence;
        out << '\n';
        tick();
    }
    for (uint64_t j = 0; j < F; ++j) {
        const MeshFace& f = mesh.faces[j];
        out << "3 " << f.v[0] << ' ' << f.v[1] << ' ' << f.v[2];
        if (withCameras) out << ' ' << mesh.faceCameras()[j];
        if (withUV) {
            const MeshTexFace& t = mesh.texFaces[j];
            out << " 6";
            for (int k = 0; k < 3; ++k) {
                const vector2<float> c = texCoordOf(t, k);
                out << ' ' << c.x << ' ' << c.y;
            }
        }
        if (withPage) out << ' ' << mesh.texFaces[j].page;
        out << '\n';
        tick();
    }
    return true;
}

} // namespace omb
