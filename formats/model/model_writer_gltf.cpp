#include "formats/model/model_writer_gltf.h"

#include <cstring>
#include <iostream>
#include <limits>
#include <unordered_map>

#include "base/io/memory_buffer.h"
#include "crs/coordinate_transformer.h"
#include "document/mesh/mesh.h"
#include "document/null_object.h"
#include "formats/gltf/draco_geometry.h"
#include "formats/gltf/gltf_document.h"
#include "image/io/image_format.h"

namespace omb {

namespace {

Json::Value minMax(const float* data, size_t count, int components, bool max)
{
    Json::Value out(Json::arrayValue);
    for (int c = 0; c < components; ++c) {
        float v = max ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max();
        for (size_t i = 0; i < count; ++i) v = max ? std::max(v, data[i * components + c]) : std::min(v, data[i * components + c]);
        out.append(double(v));
    }
    return out;
}

Json::ArrayIndex lengthOf(const Json::Value& json, const char* key)
{
    return json.isMember(key) && json[key].isArray() ? json[key].size() : 0;
}

void ensureScene(Json::Value& json)
{
    if (!json.isMember("scenes") || json["scenes"].empty()) {
        json["scene"] = 0;
        Json::Value scene(Json::objectValue);
        scene["nodes"] = Json::Value(Json::arrayValue);
        json["scenes"] = Json::Value(Json::arrayValue);
        json["scenes"].append(scene);
    }
}

} // namespace

int ModelWriterGLTF::supportedFeatures() const
{
    return FeatureBinary | FeatureTexture | FeatureNormals | FeatureColors;
}

int ModelWriterGLTF::imageFormat() const
{
    switch (textureFormat) {
    case ImageFormatNone: return ImageFormatNone;
    case ImageFormatJPEG:
    case ImageFormatJP2: return ImageFormatJPEG;
    default: return ImageFormatPNG;
    }
}

ImageBlob ModelWriterGLTF::encodeTexture(const any_image& image) const
{
    MetadataMap options;
    const ImageFormat format = ImageFormat(imageFormat());
    if (format == ImageFormatJPEG) options[2] = Variant(int32_t(textureQuality));
    return blobFromImage(image, format, options);
}

bool ModelWriterGLTF::write(const Model& model, const WriteTarget& target, const std::string& path,
                            const ProgressCallback& progress)
{
    if (target.archive) {
        std::ostream& out = target.archive->openFile(path, true);
        return writeGlb(model, out, transformer, progress);
    }
    if (target.files) {
        omemorystream out;
        if (!writeGlb(model, out, transformer, progress)) return false;
        return addMemoryFile(*target.files, path, out.str());
    }
    utf8::ofstream out(path, std::ios::out | std::ios::binary);
    if (!writeGlb(model, out, transformer, progress)) return false;
    out.close();
    return !out.fail();
}

bool ModelWriterGLTF::writeGlb(const Model& model, std::ostream& out, const CoordinateTransformer* transform,
                               const ProgressCallback& progress)
{
    GltfDocument document;
    if (!buildDocument(model, document, transform, progress)) return false;
    if (!document.writeGlb(out)) return false;
    return !out.fail();
}

bool ModelWriterGLTF::buildDocument(const Model& source, GltfDocument& document,
                                    const CoordinateTransformer* transform, const ProgressCallback& /*progress*/)
{
    Json::Value& json = document.json;
    json["asset"]["version"] = "2.0";
    json["asset"]["generator"] = "Kovrant Prismalon";
    if (dracoCompression) {
        json["extensionsUsed"].append("KHR_draco_mesh_compression");
        json["extensionsRequired"].append("KHR_draco_mesh_compression");
    }
    if (unlitMaterials) json["extensionsUsed"].append("KHR_materials_unlit");

    const Model model = mergeTexturePages ? buildTextureAtlases(source) : source;
    const MeshPtr mesh = model.mesh();
    if (!mesh) throw null_mesh();

    std::set<int32_t> pages;
    if (saveUV && mesh->hasUV())
        for (const MeshTexFace& t : mesh->texFaces) pages.insert(t.page);
    if (pages.empty() && !mesh->faces.empty()) pages.insert(0);

    const float big = std::numeric_limits<float>::max();
    std::array<float, 6> box{big, big, big, -big, -big, -big};
    if (dracoCompression) {
        const bbox3<double> b = transform ? model.boundingBox(*transform) : model.boundingBox(matrix4x4<double>::identity());
        box = {float(b.min.x), float(b.min.y), float(b.min.z), float(b.max.x), float(b.max.y), float(b.max.z)};
    }

    int parent = -1;
    if (offset[0] != 0 || offset[1] != 0 || offset[2] != 0) {
        Json::Value node(Json::objectValue);
        for (double o : offset) node["translation"].append(o);
        ensureScene(json);
        parent = int(lengthOf(json, "nodes"));
        json["scenes"][0]["nodes"].append(parent);
        json["nodes"].append(node);
    }
    for (int32_t page : pages)
        if (!addPagePrimitive(model, page, document, parent, transform, box)) return false;
    return true;
}

bool ModelWriterGLTF::addPagePrimitive(const Model& model, int page, GltfDocument& document, int parentNode,
                                       const CoordinateTransformer* transform, const std::array<float, 6>& box)
{
    Json::Value& json = document.json;
    const Mesh& mesh = *model.mesh();
    const bool withUV = saveUV && mesh.hasUV();
    const bool withColors = saveColors && mesh.hasVertexColors() && !mesh.vertices.empty();
    const bool textured = textureFormat != 0 && withUV && model.hasTextureImage(uint64_t(page), Model::DiffuseMap);

    std::vector<vector3<uint8_t>> colors;
    if (withColors) colors = mesh.colorsRGB8();
    std::vector<vector3<float>> meshNormals;
    if (saveNormals) mesh.computeVertexNormals(meshNormals);

    // Weld the corners of the page's faces by (vertex, texture coordinate).
    std::unordered_map<uint64_t, uint32_t> weld;
    std::vector<std::pair<uint32_t, uint32_t>> sources;
    std::vector<uint32_t> indices;
    indices.reserve(mesh.faces.size() * 3);
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (withUV && mesh.texFaces[f].page != page) continue;
        for (int k = 0; k < 3; ++k) {
            const uint32_t v = mesh.faces[f].v[k];
            const uint32_t t = withUV ? mesh.texFaces[f].t[k] : 0;
            const uint64_t key = uint64_t(v) << 32 | t;
            const auto [it, inserted] = weld.try_emplace(key, uint32_t(sources.size()));
            if (inserted) sources.emplace_back(v, t);
            indices.push_back(it->second);
        }
    }
    const size_t n = sources.size();
    if (indices.empty() || n == 0) return false;

    std::vector<float> positions(3 * n), normals(saveNormals ? 3 * n : 0), uvs(withUV ? 2 * n : 0);
    std::vector<uint8_t> rgba(withColors ? 4 * n : 0);
    for (size_t i = 0; i < n; ++i) {
        const auto [v, t] = sources[i];
        const MeshVertex& mv = v < mesh.vertices.size() ? mesh.vertices[v] : MeshVertex{};
        vector3<double> p{mv.x, mv.y, mv.z};
        if (saveNormals) {
            vector3<double> nv{0, 0, 1};
            if (v < meshNormals.size()) nv = {meshNormals[v].x, meshNormals[v].y, meshNormals[v].z};
            if (transform) nv = transform->localFrameAt(p) * nv;
            normals[3 * i] = float(nv.x);
            normals[3 * i + 1] = float(nv.y);
            normals[3 * i + 2] = float(nv.z);
        }
        if (transform) {
            p = transform->transform(p);
            p = {p.x - offset[0], p.y - offset[1], p.z - offset[2]};
            positions[3 * i] = float(p.x);
            positions[3 * i + 1] = float(p.y);
            positions[3 * i + 2] = float(p.z);
        } else {
            positions[3 * i] = mv.x - float(offset[0]);
            positions[3 * i + 1] = mv.y - float(offset[1]);
            positions[3 * i + 2] = mv.z - float(offset[2]);
        }
        if (withUV) {
            const vector2<float> c = t < mesh.texCoords.size() ? mesh.texCoords[t] : vector2<float>{0, 0};
            uvs[2 * i] = c.x;
            uvs[2 * i + 1] = 1.0f - c.y;
        }
        if (withColors) {
            const vector3<uint8_t> c = v < colors.size() ? colors[v] : vector3<uint8_t>{0, 0, 0};
            rgba[4 * i] = c.x;
            rgba[4 * i + 1] = c.y;
            rgba[4 * i + 2] = c.z;
            rgba[4 * i + 3] = 0;
        }
    }

    std::string draco;
    Json::Value dracoAttributes(Json::objectValue);
    if (dracoCompression) {
        std::string error;
        if (!encodeDracoPrimitive(n, positions, normals, uvs, rgba, indices, box, dracoAttributes, draco, error)) {
            std::cerr << "Warning: " << error << std::endl;
            draco.clear();
        }
    }
    const bool compressed = !draco.empty();
    // Without Draco data every accessor has its own view.
    auto addView = [&](Json::Value& accessor, const void* data, uint64_t bytes, int target, uint64_t stride) {
        if (compressed) return;
        accessor["bufferView"] = document.addBufferView(data, bytes, target, stride);
        accessor["byteOffset"] = 0;
    };

    Json::Value primitive(Json::objectValue);
    primitive["mode"] = 4;
    auto addAccessor = [&](Json::Value accessor) {
        const Json::ArrayIndex index = lengthOf(json, "accessors");
        json["accessors"].append(accessor);
        return index;
    };

    uint32_t lo = 0xFFFFFFFF, hi = 0;
    for (uint32_t i : indices) {
        lo = std::min(lo, i);
        hi = std::max(hi, i);
    }
    const bool wide = hi >= 65535;
    {
        Json::Value a(Json::objectValue);
        if (wide) {
            addView(a, indices.data(), indices.size() * 4, 34963, 0);
        } else {
            const std::vector<uint16_t> narrow(indices.begin(), indices.end());
            addView(a, narrow.data(), narrow.size() * 2, 34963, 0);
        }
        a["componentType"] = wide ? 5125 : 5123;
        a["count"] = Json::UInt64(indices.size());
        a["type"] = "SCALAR";
        a["min"].append(Json::UInt(lo));
        a["max"].append(Json::UInt(hi));
        primitive["indices"] = addAccessor(a);
    }
    auto floatAccessor = [&](const std::vector<float>& data, int components, const char* type) {
        Json::Value a(Json::objectValue);
        addView(a, data.data(), data.size() * 4, 34962, 0);
        a["componentType"] = 5126;
        a["count"] = Json::UInt64(n);
        a["type"] = type;
        a["min"] = minMax(data.data(), n, components, false);
        a["max"] = minMax(data.data(), n, components, true);
        return addAccessor(a);
    };
    primitive["attributes"]["POSITION"] = floatAccessor(positions, 3, "VEC3");
    if (saveNormals) primitive["attributes"]["NORMAL"] = floatAccessor(normals, 3, "VEC3");
    if (withUV) primitive["attributes"]["TEXCOORD_0"] = floatAccessor(uvs, 2, "VEC2");
    if (withColors) {
        Json::Value a(Json::objectValue);
        addView(a, rgba.data(), rgba.size(), 34962, 4);
        a["componentType"] = 5121;
        a["normalized"] = true;
        a["count"] = Json::UInt64(n);
        a["type"] = "VEC3";
        for (int c = 0; c < 3; ++c) {
            uint8_t mn = 255, mx = 0;
            for (size_t i = 0; i < n; ++i) {
                mn = std::min(mn, rgba[4 * i + size_t(c)]);
                mx = std::max(mx, rgba[4 * i + size_t(c)]);
            }
            a["min"].append(int(mn));
            a["max"].append(int(mx));
        }
        primitive["attributes"]["COLOR_0"] = addAccessor(a);
    }
    if (compressed) {
        Json::Value& ext = primitive["extensions"]["KHR_draco_mesh_compression"];
        ext["bufferView"] = document.addBufferView(draco.data(), draco.size(), 0, 0);
        ext["attributes"] = dracoAttributes;
    }

    if (textured) {
        ImageBlob bytes = model.textureImage(uint64_t(page), Model::DiffuseMap);
        if (!blobIsEmpty(bytes)) {
            const ImageFormat format = ImageFormat(imageFormat());
            if (detectImageFormatOfBlob(bytes) != format) {
                const any_image rgb =
                    decodeImageBlob(bytes, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType8u);
                bytes = encodeTexture(rgb);
            }
            const std::string data = blobToString(bytes);
            Json::Value image(Json::objectValue);
            image["bufferView"] = document.addBufferView(data.data(), data.size(), 0, 0);
            image["mimeType"] = imageFormatMimeType(format);
            if (lengthOf(json, "samplers") == 0) {
                Json::Value sampler(Json::objectValue);
                if (samplerMinFilter) sampler["minFilter"] = samplerMinFilter;
                if (samplerMagFilter) sampler["magFilter"] = samplerMagFilter;
                if (samplerWrapS) sampler["wrapS"] = samplerWrapS;
                if (samplerWrapT) sampler["wrapT"] = samplerWrapT;
                json["samplers"].append(sampler);
            }
            Json::Value texture(Json::objectValue);
            texture["sampler"] = 0;
            texture["source"] = lengthOf(json, "images");
            Json::Value material(Json::objectValue);
            material["pbrMetallicRoughness"]["baseColorTexture"]["index"] = lengthOf(json, "textures");
            material["pbrMetallicRoughness"]["metallicFactor"] = 0.0;
            material["pbrMetallicRoughness"]["roughnessFactor"] = 1.0;
            if (unlitMaterials) material["extensions"]["KHR_materials_unlit"] = Json::Value(Json::objectValue);
            json["images"].append(image);
            json["textures"].append(texture);
            primitive["material"] = lengthOf(json, "materials");
            json["materials"].append(material);
        }
    }

    Json::Value meshObject(Json::objectValue);
    meshObject["primitives"].append(primitive);
    Json::Value node(Json::objectValue);
    node["mesh"] = lengthOf(json, "meshes");
    const Json::ArrayIndex nodeIndex = lengthOf(json, "nodes");
    if (parentNode < 0) {
        ensureScene(json);
        json["scenes"][0]["nodes"].append(nodeIndex);
    } else {
        json["nodes"][Json::ArrayIndex(parentNode)]["children"].append(nodeIndex);
    }
    json["nodes"].append(node);
    json["meshes"].append(meshObject);
    return true;
}

} // namespace omb
