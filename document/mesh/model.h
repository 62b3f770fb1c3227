#pragma once
// Model: what a mesh model asset hands out and what model readers fill and
// writers read: one shared Mesh, the texture images of the model (encoded
// image files, one per texture type and page), and the face selection and
// filter of the asset. Texture pages stay encoded; copies of a model share
// the bytes of its images. A Model holds no lock: several threads may read
// one, a caller that changes one must not share it meanwhile.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "document/mesh/mesh.h"
#include "document/tie_points/range_set.h"
#include "image/io/image_format.h"
#include "image/typed_image.h"

namespace omb {

class Model {
public:
    // What a texture holds; the project documents name the codes "diffuse",
    // "normals", "occlusion", "delighting/shadow", "delighting/material" and
    // "displacement".
    enum TextureType : int32_t {
        DiffuseMap = 0,
        NormalMap = 1,
        OcclusionMap = 2,
        DelightingShadowMap = 3,
        DelightingMaterialMap = 4,
        DisplacementMap = 5,
    };
    using FaceSet = RangeSet<uint64_t>;
    using Pages = std::map<uint64_t, ImageBlob>;

    // A new empty mesh, no images, no selection or filter, face size 3.
    Model();

    // ---- mesh and plain fields ----
    MeshPtr mesh() const { return mesh_; }
    void setMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }
    void resetMesh() { mesh_ = std::make_shared<Mesh>(); }
    // Corner count of the polygons the mesh was triangulated from (fans from
    // the first corner); 3 for a mesh read as triangles.
    int32_t faceSize() const { return faceSize_; }
    void setFaceSize(int32_t size) { faceSize_ = size; }
    std::shared_ptr<const FaceSet> selectedFaces() const { return selectedFaces_; }
    void setSelectedFaces(std::shared_ptr<const FaceSet> faces) { selectedFaces_ = std::move(faces); }
    // The faces face picking considers; empty means every face.
    std::shared_ptr<const FaceSet> faceFilter() const { return faceFilter_; }
    void setFaceFilter(std::shared_ptr<const FaceSet> faces) { faceFilter_ = std::move(faces); }

    // ---- texture store (a type entry without pages counts as absent) ----
    // Stores (or replaces) the blob as that page of that type.
    void setTextureImage(uint64_t page, const ImageBlob& blob, TextureType type);
    // The stored blob (sharing its bytes); an empty blob when absent.
    ImageBlob textureImage(uint64_t page, TextureType type) const;
    bool hasTextureImage(uint64_t page, TextureType type) const;
    bool hasTexture(TextureType type) const;
    uint64_t texturePageCount(TextureType type) const;
    std::set<uint64_t> texturePages(TextureType type) const;
    std::set<TextureType> textureTypes() const;
    // Erases the page, then the type when it holds no page any more.
    void removeTextureImage(uint64_t page, TextureType type);

    // ---- whole-model operations ----
    // Merges other (its mesh transformed by m) with its pages renumbered
    // after every page this model uses or stores, so no stored page is
    // replaced. Throws null_mesh before any change when either mesh is missing.
    void append(const Model& other, const matrix4x4<float>& m);
    // New models with the extracted mesh and this model's face size; no images.
    std::shared_ptr<Model> extractRegion(const OrientedBox& box, double threshold) const;
    std::shared_ptr<Model> extractFaces(const std::vector<uint32_t>& faceIndices) const;
    // The faces of one page moved to page 0, with that page of every type as
    // page 0 (shared); face size 3.
    std::shared_ptr<Model> extractPage(uint64_t page) const;

    // ---- mesh operations on the held mesh (the store is not touched) ----
    void cropToRegion(const OrientedBox& box, double threshold) { mesh_->cropToRegion(box, threshold, false); }
    template <class Region, class Transformer>
    void cropToShapes(const Region& region, const Transformer& transformer, double threshold)
    {
        mesh_->cropToShapes(region, transformer, threshold);
    }
    void computeVertexNormals(std::vector<vector3<float>>& out) const { mesh_->computeVertexNormals(out); }
    bbox3<double> boundingBox(const matrix4x4<double>& m) const { return mesh_->boundingBox(m); }
    template <class Transformer>
    bbox3<double> boundingBox(const Transformer& transformer) const
    {
        return mesh_->boundingBox(transformer);
    }
    void repair() { mesh_->repair(); }
    std::vector<vector3<uint8_t>> colorsRGB8() const { return mesh_->colorsRGB8(); }

private:
    MeshPtr mesh_;
    std::map<TextureType, Pages> textures_;
    std::shared_ptr<const FaceSet> selectedFaces_;
    std::shared_ptr<const FaceSet> faceFilter_;
    int32_t faceSize_ = 3;
};

using ModelPtr = std::shared_ptr<Model>;

// Vertex and face counts of a shared mesh; 0 for an empty reference.
uint64_t meshVertexCount(const MeshPtr& mesh);
uint64_t meshFaceCount(const MeshPtr& mesh);

// The image as an encoded file: format None means TIFF, written in 256 x 256
// tiles with deflate and the predictor of the sample type (horizontal for
// unsigned integers, floating point for float types). Throws empty_image for
// an image without pixels and "Can't compress image" when encoding fails.
ImageBlob encodeImageBlob(const any_image& image, ImageFormat format);
// The blob decoded into the layout and converted to 8-bit samples; an empty
// blob gives an empty image.
typed_image<uint8_t> decodeImageBlobUInt8(const ImageBlob& blob, const ChannelLayout& layout);

} // namespace omb
