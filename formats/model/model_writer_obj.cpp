#include "formats/model/model_writer_obj.h"

#include <algorithm>
#include <charconv>
#include <locale>
#include <ostream>

#include "base/text.h"
#include "crs/coordinate_transformer.h"
#include "document/mesh/mesh.h"
#include "document/null_object.h"

namespace omb {

namespace {

std::string quoted(const std::string& name)
{
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') return "\"" + name + "\"";
    return name;
}

void putUnsigned(std::ostream& out, uint64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.write(buf, r.ptr - buf);
}

} // namespace

int ModelWriterOBJ::supportedFeatures() const
{
    return FeatureText | FeatureTexture | FeatureNormals | FeatureColors | FeatureComment | FeatureUdim |
           FeatureNormalMap | FeatureOcclusionMap;
}

bool ModelWriterOBJ::write(const Model& model, const WriteTarget& target, const std::string& path,
                           const ProgressCallback& progress)
{
    const MeshPtr meshPtr = model.mesh();
    if (!meshPtr) throw null_mesh();
    const Mesh& mesh = *meshPtr;

    const bool withUV = saveUV && mesh.hasUV();
    const bool withColors = saveColors && mesh.hasVertexColors() && !mesh.vertices.empty();
    const bool materials = withUV && textureFormat != 0;
    const uint32_t pageCount = withUV ? mesh.texturePageCount() : 1;
    const std::string mtlPath = pathWithoutExtension(path) + ".mtl";
    auto materialName = [&](uint64_t page) {
        std::string name = fileName(textureFileName(path, page, Model::DiffuseMap));
        if (name.empty()) return std::string("Solid");
        name = pathWithoutExtension(name);
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    };
    auto pageMaterial = [&](uint64_t page) {
        return materials && model.hasTextureImage(page, Model::DiffuseMap) ? materialName(page) : std::string("Solid");
    };

    const bool hasTextures = model.hasTexture(Model::DiffuseMap) || model.hasTexture(Model::NormalMap) ||
                             model.hasTexture(Model::OcclusionMap);
    const double split = textureFormat != 0 && hasTextures ? 50 : 100;
    const ProgressAdaptor objProgress(progress, 0, split);

    // Polygons when the triangles fan out of the model's polygons.
    int n = model.faceSize();
    if (n > 3 && !canWritePolygons(model, n)) {
        n = 3;
        polygonsKept = false;
    }
    if (n < 3) n = 3;
    const size_t group = size_t(n - 2);

    auto writeObj = [&](std::ostream& out) {
        if (out.fail()) return false;
        out.imbue(std::locale::classic());
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(6);
        for (const std::string& part : splitString(comment, "\n", true)) out << "# " << part << "\n" << std::flush;
        out << "mtllib " << quoted(fileName(mtlPath)) << "\n";
        if (pageCount == 1) out << "usemtl " << pageMaterial(0) << "\n";

        std::vector<vector3<float>> normals;
        if (saveNormals) mesh.computeVertexNormals(normals);
        const double total = double(mesh.vertices.size() + normals.size() + (withUV ? mesh.texCoords.size() : 0) +
                                    mesh.faces.size());
        uint64_t lines = 0;
        auto tick = [&] {
            if (++lines % 100 == 0) objProgress.progress(100.0 * double(lines) / total);
        };

        for (size_t i = 0; i < mesh.vertices.size(); ++i) {
            const MeshVertex& v = mesh.vertices[i];
            out.precision(precision);
            if (transformer) {
                const vector3<double> p = transformer->transform({v.x, v.y, v.z});
                out << "v " << p.x << ' ' << p.y << ' ' << p.z;
            } else {
                out << "v " << v.x << ' ' << v.y << ' ' << v.z;
            }
            out.precision(6);
            if (withColors) {
                const vector3<uint8_t> c = mesh.colors().rgb8(i);
                out << ' ' << double(c.x) / 255 << ' ' << double(c.y) / 255 << ' ' << double(c.z) / 255;
            }
            out << '\n';
            tick();
        }
        for (size_t i = 0; i < normals.size(); ++i) {
            vector3<double> nv{normals[i].x, normals[i].y, normals[i].z};
            if (transformer) {
                const MeshVertex& v = mesh.vertices[i];
                nv = transformer->localFrameAt({v.x, v.y, v.z}) * nv;
            }
            const double len = nv.norm();
            nv = len < 1e-20 ? vector3<double>{0, 0, 0} : nv / len;
            out << "vn " << nv.x << ' ' << nv.y << ' ' << nv.z << '\n';
            tick();
        }
        if (withUV) {
            std::vector<int32_t> coordPage;
            if (saveUdim) {
                coordPage.assign(mesh.texCoords.size(), 0);
                for (const MeshTexFace& t : mesh.texFaces)
                    for (uint32_t c : t.t)
                        if (c < coordPage.size()) coordPage[c] = t.page;
            }
            for (size_t i = 0; i < mesh.texCoords.size(); ++i) {
                vector2<float> c = mesh.texCoords[i];
                if (saveUdim) {
                    const auto [du, dv] = udimTile(coordPage[i]);
                    c.x += float(du);
                    c.y += float(dv);
                }
                out << "vt " << c.x << ' ' << c.y << '\n';
                tick();
            }
        }

        // Polygon groups by page, in face order within a page.
        const size_t faceCount = mesh.faces.size() - mesh.faces.size() % group;
        std::vector<std::vector<uint32_t>> byPage(pageCount);
        for (size_t s = 0; s < faceCount; s += group) {
            const int32_t page = withUV ? mesh.texFaces[s].page : 0;
            if (page >= 0 && uint32_t(page) < pageCount) byPage[size_t(page)].push_back(uint32_t(s));
        }
        for (uint32_t p = 0; p < pageCount; ++p) {
            if (pageCount > 1) out << "usemtl " << pageMaterial(p) << "\n";
            for (uint32_t s : byPage[p]) {
                out << 'f';
                for (int k = 0; k < n; ++k) {
                    const size_t t = k < 3 ? s : s + size_t(k) - 2;
                    const int c = k < 3 ? k : 2;
                    const uint64_t v = uint64_t(mesh.faces[t].v[c]) + 1;
                    out << ' ';
                    putUnsigned(out, v);
                    if (withUV) {
                        out << '/';
                        putUnsigned(out, uint64_t(mesh.texFaces[t].t[c]) + 1);
                    }
                    if (saveNormals) {
                        out << (withUV ? "/" : "//");
                        putUnsigned(out, v);
                    }
                }
                out << '\n';
                for (size_t j = 0; j < group; ++j) tick();
            }
        }
        return true;
    };

    auto writeMtl = [&](std::ostream& out) {
        if (out.fail()) return false;
        const char* body = "Ka 1.0 1.0 1.0\nKd 1.0 1.0 1.0\nKs 0.0 0.0 0.0\nd 1.0\nNs 0.0\nillum 0\n";
        out << "newmtl Solid\n" << body << "\n";
        if (textureFormat != 0) {
            std::set<uint64_t> pages;
            for (Model::TextureType type : {Model::DiffuseMap, Model::NormalMap, Model::OcclusionMap})
                for (uint64_t p : model.texturePages(type)) pages.insert(p);
            for (uint64_t p : pages) {
                out << "newmtl " << materialName(p) << "\n" << body;
                if (model.hasTextureImage(p, Model::DiffuseMap))
                    out << "map_Kd " << quoted(fileName(textureFileName(path, p, Model::DiffuseMap))) << "\n";
                if (model.hasTextureImage(p, Model::NormalMap))
                    out << "map_Bump " << quoted(fileName(textureFileName(path, p, Model::NormalMap))) << "\n";
                if (model.hasTextureImage(p, Model::OcclusionMap))
                    out << "map_ao " << quoted(fileName(textureFileName(path, p, Model::OcclusionMap))) << "\n";
                out << "\n";
            }
        }
        return true;
    };

    if (!writeToTarget(target, path, false, writeObj)) return false;
    if (!writeToTarget(target, mtlPath, false, writeMtl)) return false;
    if (textureFormat != 0) {
        const ProgressAdaptor textureProgress(progress, split, 100);
        if (!writeTextures(model, target, path, textureProgress)) return false;
    }
    return true;
}

} // namespace omb
