#include "formats/model/model_reader_ply.h"

#include <Imath/half.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "base/failure.h"
#include "base/fs/relative_path.h"
#include "base/io/utf8_fstream.h"
#include "base/io/zip_reader.h"
#include "document/mesh/mesh.h"
#include "document/mesh/model.h"
#include "formats/model/texture_loading.h"
#include "formats/model/weld_vertices.h"
#include "formats/ply/ply_reader.h"

namespace omb {

namespace {

enum class VertexAction : uint8_t { Skip, Color, X, Y, Z, Confidence, U, V, Page };

struct VertexProperty {
    VertexAction action;
    uint32_t channel;
    const PlyProperty* property;
};

struct PageUV {
    int32_t page;
    float u, v;
};

// Half samples are stored as their 16 bits.
struct HalfSample {
    uint16_t bits;
};

template <class S>
S readSample(PlyReader& r, int type)
{
    if constexpr (std::is_same_v<S, HalfSample>)
        return HalfSample{Imath::half(r.read<float>(type)).bits()};
    else
        return r.read<S>(type);
}

[[noreturn]] void throwTruncated(const PlyElement& e, int64_t item)
{
    throw std::runtime_error("Invalid PLY file: the data end at item " + std::to_string(item) + " of the " +
                             std::to_string(e.count) + " of element \"" + e.name + "\"");
}

void checkPage(int64_t page, const char* what, int64_t item)
{
    if (page < 0 || page >= Mesh::kTexturePageLimit)
        throw std::runtime_error("Invalid PLY file: " + std::string(what) + " " + std::to_string(item) +
                                 " has texture page " + std::to_string(page));
}

// Arrays sized from header counts grow as items arrive when the stream
// cannot tell its size, so that a lying header cannot claim memory.
constexpr uint64_t kGrowthStep = uint64_t(1) << 20;

uint64_t grownSize(uint64_t current, uint64_t wanted, uint64_t total)
{
    if (wanted <= current) return current;
    return std::min(total, std::max(wanted, std::min(current * 2, current + 16 * kGrowthStep) + kGrowthStep));
}

class VertexReader {
public:
    VertexReader(PlyReader& r, const PlyElement& e, Mesh& mesh, ModelReader& reader, bool knownSize)
        : r_(r), e_(e), mesh_(mesh), reader_(reader), knownSize_(knownSize)
    {
    }

    std::vector<VertexProperty> props;
    uint64_t channels = 0;
    std::vector<PageUV>* perVertexUV = nullptr;

    template <class S>
    void run(const ProgressCallback& progress)
    {
        const uint64_t n = uint64_t(e_.count);
        const bool transform = reader_.needsTransform();
        ColorArray& colors = mesh_.colors();
        uint64_t allocated = knownSize_ ? n : 0;
        if (knownSize_) {
            mesh_.vertices.resize(n);
            if (channels) colors.resize(n);
            if (perVertexUV) perVertexUV->resize(n);
        }
        for (uint64_t i = 0; i < n; ++i) {
            if (i >= allocated) {
                allocated = grownSize(allocated, i + 1, n);
                mesh_.vertices.resize(allocated);
                if (channels) colors.resize(allocated);
                if (perVertexUV) perVertexUV->resize(allocated);
            }
            double x = 0, y = 0, z = 0;
            float confidence = 0, u = 0, v = 0;
            int32_t page = 0;
            S* color = channels ? colors.data<S>(i) : nullptr;
            for (const VertexProperty& vp : props) {
                const PlyProperty& p = *vp.property;
                if (vp.action == VertexAction::Skip) {
                    r_.skipProperty(p);
                    continue;
                }
                if (p.isList) {
                    r_.skipProperty(p);
                    if (vp.action == VertexAction::Color) color[vp.channel] = S{};
                    continue;
                }
                switch (vp.action) {
                case VertexAction::Color: color[vp.channel] = readSample<S>(r_, p.type); break;
                case VertexAction::X: x = r_.read<double>(p.type); break;
                case VertexAction::Y: y = r_.read<double>(p.type); break;
                case VertexAction::Z: z = r_.read<double>(p.type); break;
                case VertexAction::Confidence: confidence = r_.read<float>(p.type); break;
                case VertexAction::U: u = r_.read<float>(p.type); break;
                case VertexAction::V: v = r_.read<float>(p.type); break;
                case VertexAction::Page: page = r_.read<int32_t>(p.type); break;
                case VertexAction::Skip: break;
                }
            }
            if (r_.ranShort()) throwTruncated(e_, int64_t(i));
            if (perVertexUV) {
                checkPage(page, "vertex", int64_t(i));
                (*perVertexUV)[i] = {page, u, v};
            }
            MeshVertex& out = mesh_.vertices[i];
            if (transform) {
                vector3<double> p{x, y, z};
                reader_.transformVertex(p);
                x = p.x;
                y = p.y;
                z = p.z;
            }
            out.x = float(x);
            out.y = float(y);
            out.z = float(z);
            out.confidence = confidence;
            if ((i + 1) % 100 == 0) {
                progress.checkpoint();
                progress.progress(100.0 * double(i + 1) / double(n));
            }
        }
        mesh_.vertices.resize(n);
        if (channels) colors.resize(n);
        if (perVertexUV) perVertexUV->resize(n);
    }

private:
    PlyReader& r_;
    const PlyElement& e_;
    Mesh& mesh_;
    ModelReader& reader_;
    bool knownSize_;
};

int lastIndexOf(const PlyElement& e, std::initializer_list<const char*> names)
{
    int found = -1;
    for (size_t i = 0; i < e.properties.size(); ++i)
        for (const char* name : names)
            if (e.properties[i].name == name) found = int(i);
    return found;
}

void reportTextureError(const std::exception& e)
{
    std::cerr << "Error: " << e.what() << std::endl;
}

} // namespace

bool ModelReaderPLY::parse(Mesh& mesh, std::istream& stream, const ProgressCallback& progress)
{
    PlyReader r(stream);
    if (!r.readHeader()) return false;
    r.checkCounts();
    const bool knownSize = r.bodyBytesLeft() != std::numeric_limits<uint64_t>::max();

    int vertexElement = -1, faceElement = -1;
    for (size_t i = 0; i < r.elements.size(); ++i) {
        if (r.elements[i].name == "vertex") vertexElement = int(i);
        if (r.elements[i].name == "face") faceElement = int(i);
    }
    const uint64_t n = vertexElement >= 0 ? uint64_t(r.elements[size_t(vertexElement)].count) : 0;
    const uint64_t m = faceElement >= 0 ? uint64_t(r.elements[size_t(faceElement)].count) : 0;
    // Vertex items that take no bytes hold no position, whatever their count.
    if (n > 0 && r.minimumItemBytes(r.elements[size_t(vertexElement)]) == 0)
        throw std::runtime_error("Invalid PLY file: the " + std::to_string(n) +
                                 " items of element \"vertex\" hold no readable property");
    const double total = double(n + m);
    if (knownSize) {
        mesh.faces.reserve(std::min<uint64_t>(uint64_t(2.1 * double(n)), 3 * m + 16));
        mesh.vertices.resize(n);
    }

    std::vector<PageUV> perVertexUV;
    bool hasPerVertexUV = false, hasConfidence = false;
    bool hasTexcoords = false, hasCameras = false;
    std::vector<vector2<float>> faceTexCoords;
    std::vector<MeshTexFace> faceTexFaces;
    std::vector<uint32_t> faceCameras;
    uint64_t processed = 0;

    for (size_t ei = 0; ei < r.elements.size(); ++ei) {
        const PlyElement& e = r.elements[ei];
        // Items that take no bytes read nothing: nothing is there to skip,
        // whatever the count.
        if (r.minimumItemBytes(e) == 0) {
            processed += int(ei) == faceElement ? m : 0;
            continue;
        }
        if (int(ei) == vertexElement) {
            VertexReader vr(r, e, mesh, *this, knownSize);
            const int uIndex = lastIndexOf(e, {"u", "s", "texture_u", "texture_s"});
            const int vIndex = lastIndexOf(e, {"v", "t", "texture_v", "texture_t"});
            hasPerVertexUV = uIndex >= 0 && vIndex >= 0;
            int firstColorType = -1;
            ChannelLayout layout;
            for (size_t pi = 0; pi < e.properties.size(); ++pi) {
                const PlyProperty& p = e.properties[pi];
                VertexAction action = VertexAction::Skip;
                uint32_t channel = 0;
                if (isPlyColorRole(p.role)) {
                    if (firstColorType < 0) firstColorType = p.type;
                    channel = uint32_t(vr.channels++);
                    if (p.role == PlyRoleRed) layout.roles[ChannelRed] = channel;
                    if (p.role == PlyRoleGreen) layout.roles[ChannelGreen] = channel;
                    if (p.role == PlyRoleBlue) layout.roles[ChannelBlue] = channel;
                    if (p.role == PlyRoleNir) layout.roles[ChannelNearInfrared] = channel;
                    action = VertexAction::Color;
                } else if (p.role == PlyRoleX) {
                    action = VertexAction::X;
                } else if (p.role == PlyRoleY) {
                    action = VertexAction::Y;
                } else if (p.role == PlyRoleZ) {
                    action = VertexAction::Z;
                } else if (p.role == PlyRoleConfidence) {
                    action = VertexAction::Confidence;
                    hasConfidence = true;
                } else if (hasPerVertexUV && int(pi) == uIndex) {
                    action = VertexAction::U;
                } else if (hasPerVertexUV && int(pi) == vIndex) {
                    action = VertexAction::V;
                } else if (p.name == "texnumber") {
                    action = VertexAction::Page;
                }
                vr.props.push_back({action, channel, &p});
            }
            if (hasPerVertexUV) vr.perVertexUV = &perVertexUV;
            DataType colorType = DataType8i;
            if (vr.channels) {
                layout.count = vr.channels;
                colorType = dataTypeFromPlyType(firstColorType);
                if (colorType == DataTypeUndefined) colorType = DataType8i;
                mesh.colors().create(knownSize ? n : 0, layout, colorType);
            }
            const ProgressAdaptor vertexProgress(progress, 0, total > 0 ? 100.0 * double(n) / total : 0);
            switch (colorType) {
            case DataType8u: vr.run<uint8_t>(vertexProgress); break;
            case DataType16i: vr.run<int16_t>(vertexProgress); break;
            case DataType16u: vr.run<uint16_t>(vertexProgress); break;
            case DataType16f: vr.run<HalfSample>(vertexProgress); break;
            case DataType32i: vr.run<int32_t>(vertexProgress); break;
            case DataType32u: vr.run<uint32_t>(vertexProgress); break;
            case DataType32f: vr.run<float>(vertexProgress); break;
            case DataType64f: vr.run<double>(vertexProgress); break;
            default: vr.run<int8_t>(vertexProgress); break;
            }
            processed += n;
        } else if (int(ei) == faceElement) {
            const int viIndex = lastIndexOf(e, {"vertex_indices", "vertex_index"});
            const int camIndex = lastIndexOf(e, {"camera"});
            const int tcIndex = lastIndexOf(e, {"texcoord"});
            const int pageIndex = lastIndexOf(e, {"texnumber"});
            hasTexcoords = tcIndex >= 0;
            hasCameras = camIndex >= 0;
            std::vector<int32_t> corners;
            std::vector<float> tcs;
            const uint64_t vertexCount = mesh.vertices.size();
            for (int64_t fi = 0; fi < e.count; ++fi) {
                corners.clear();
                tcs.clear();
                int32_t page = 0;
                uint32_t camera = std::numeric_limits<uint32_t>::max();
                for (size_t pi = 0; pi < e.properties.size(); ++pi) {
                    const PlyProperty& p = e.properties[pi];
                    const int index = int(pi);
                    if (index == viIndex && p.isList) {
                        const int32_t count = r.readListLength(p);
                        for (int32_t k = 0; k < count && !r.ranShort(); ++k)
                            corners.push_back(r.read<int32_t>(p.type));
                    } else if (index == tcIndex && p.isList) {
                        const int32_t count = r.readListLength(p);
                        for (int32_t k = 0; k < count && !r.ranShort(); ++k) tcs.push_back(r.read<float>(p.type));
                    } else if (index == pageIndex && !p.isList) {
                        page = r.read<int32_t>(p.type);
                    } else if (index == camIndex && !p.isList) {
                        camera = r.read<uint32_t>(p.type);
                    } else {
                        r.skipProperty(p);
                        if (index == pageIndex) page = 0;
                        if (index == camIndex) camera = 0;
                    }
                }
                if (r.ranShort()) throwTruncated(e, fi);
                const size_t k = corners.size();
                if (!(hasTexcoords && tcs.size() != 2 * k) && k >= 3) {
                    for (size_t c = 0; c < k; ++c)
                        if (corners[c] < 0 || uint64_t(corners[c]) >= vertexCount)
                            throw std::runtime_error("Invalid PLY file: face " + std::to_string(fi) +
                                                     " uses vertex " + std::to_string(corners[c]) + " of " +
                                                     std::to_string(vertexCount));
                    if (hasTexcoords) checkPage(page, "face", fi);
                    for (size_t j = 1; j + 1 < k; ++j) {
                        mesh.faces.push_back({{uint32_t(corners[0]), uint32_t(corners[j]), uint32_t(corners[j + 1])}});
                        if (hasCameras) faceCameras.push_back(camera);
                        if (hasTexcoords) {
                            const uint32_t t = uint32_t(faceTexCoords.size());
                            for (size_t c : {size_t(0), j, j + 1}) faceTexCoords.push_back({tcs[2 * c], tcs[2 * c + 1]});
                            faceTexFaces.push_back({{t, t + 1, t + 2}, page});
                        }
                    }
                }
                ++processed;
                if (processed % 100 == 0) {
                    progress.checkpoint();
                    progress.progress(100.0 * double(processed) / total);
                }
            }
        } else {
            for (int64_t i = 0; i < e.count; ++i) {
                for (const PlyProperty& p : e.properties) r.skipProperty(p);
                if (r.ranShort()) throwTruncated(e, i);
                if ((i + 1) % 4096 == 0) progress.checkpoint();
            }
        }
    }

    if (hasPerVertexUV) {
        mesh.texFaces.resize(mesh.faces.size());
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const MeshFace& face = mesh.faces[f];
            mesh.texFaces[f] = {{face.v[0], face.v[1], face.v[2]}, perVertexUV[face.v[0]].page};
        }
        mesh.texCoords.resize(perVertexUV.size());
        for (size_t i = 0; i < perVertexUV.size(); ++i) mesh.texCoords[i] = {perVertexUV[i].u, perVertexUV[i].v};
        weldVertices(mesh);
    }
    if (hasTexcoords) {
        mesh.texCoords = std::move(faceTexCoords);
        mesh.texFaces = std::move(faceTexFaces);
        mergeDuplicateTexCoords(mesh);
    }
    if (hasCameras) {
        mesh.faceCameras() = std::move(faceCameras);
        OMB_CHECK(mesh.faceCameras().size() == mesh.faces.size(), "ply face cameras");
    }
    mesh.setHasVertexConfidence(vertexElement >= 0 && hasConfidence);
    textureFiles = r.textureFiles;
    return true;
}

bool ModelReaderPLY::readModel(Model& model, std::istream& stream, const ProgressCallback& progress)
{
    auto mesh = std::make_shared<Mesh>();
    if (!parse(*mesh, stream, progress)) return false;
    model.setMesh(std::move(mesh));
    return true;
}

bool ModelReaderPLY::readEntry(Model& model, ZipReader& archive, const std::string& entry,
                               const ProgressCallback& progress)
{
    archive.openFile(entry);
    if (!readModel(model, archive, progress)) return false;
    for (size_t i = 0; i < textureFiles.size(); ++i) {
        if (textureFiles[i].empty()) continue;
        try {
            loadTextureFromArchive(model, Model::DiffuseMap, i, archive, resolveReferencedPath(textureFiles[i], entry));
        } catch (const std::exception& e) {
            reportTextureError(e);
        }
    }
    return true;
}

bool ModelReaderPLY::read(Model& model, const std::string& path, const ProgressCallback& progress)
{
    {
        utf8::ifstream in(path.c_str(), std::ios::in | std::ios::binary);
        if (!readModel(model, in, progress)) return false;
    }
    for (size_t i = 0; i < textureFiles.size(); ++i) {
        if (textureFiles[i].empty()) continue;
        try {
            loadTextureFile(model, Model::DiffuseMap, i, makeAbsoluteLocation(textureFiles[i], path, false));
        } catch (const std::exception& e) {
            reportTextureError(e);
        }
    }
    return true;
}

} // namespace omb
