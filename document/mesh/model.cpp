#include "document/mesh/model.h"

#include <algorithm>

#include "base/errors.h"
#include "document/null_object.h"
#include "image/convert.h"
#include "image/io/metadata.h"

namespace omb {

Model::Model() : mesh_(std::make_shared<Mesh>()) {}

void Model::setTextureImage(uint64_t page, const ImageBlob& blob, TextureType type)
{
    textures_[type][page] = blob;
}

ImageBlob Model::textureImage(uint64_t page, TextureType type) const
{
    const auto t = textures_.find(type);
    if (t == textures_.end()) return ImageBlob();
    const auto p = t->second.find(page);
    return p == t->second.end() ? ImageBlob() : p->second;
}

bool Model::hasTextureImage(uint64_t page, TextureType type) const
{
    const auto t = textures_.find(type);
    return t != textures_.end() && t->second.count(page) != 0;
}

bool Model::hasTexture(TextureType type) const { return texturePageCount(type) != 0; }

uint64_t Model::texturePageCount(TextureType type) const
{
    const auto t = textures_.find(type);
    return t == textures_.end() ? 0 : t->second.size();
}

std::set<uint64_t> Model::texturePages(TextureType type) const
{
    std::set<uint64_t> pages;
    const auto t = textures_.find(type);
    if (t != textures_.end())
        for (const auto& [page, blob] : t->second) pages.insert(page);
    return pages;
}

std::set<Model::TextureType> Model::textureTypes() const
{
    std::set<TextureType> types;
    for (const auto& [type, pages] : textures_)
        if (!pages.empty()) types.insert(type);
    return types;
}

void Model::removeTextureImage(uint64_t page, TextureType type)
{
    const auto t = textures_.find(type);
    if (t == textures_.end()) return;
    t->second.erase(page);
    if (t->second.empty()) textures_.erase(t);
}

void Model::append(const Model& other, const matrix4x4<float>& m)
{
    if (!mesh_ || !other.mesh_) throw null_mesh();
    // After every page the texture faces use and every page stored here, so
    // that the appended pages never take the place of pages of this model.
    uint64_t offset = 0;
    for (const MeshTexFace& t : mesh_->texFaces)
        offset = std::max<uint64_t>(offset, uint64_t(static_cast<uint32_t>(t.page)) + 1);
    for (const auto& [type, pages] : textures_)
        if (!pages.empty()) offset = std::max<uint64_t>(offset, pages.rbegin()->first + 1);
    mesh_->append(*other.mesh_, m, static_cast<uint32_t>(offset));
    for (TextureType type : other.textureTypes())
        for (const auto& [page, blob] : other.textures_.at(type)) setTextureImage(offset + page, blob, type);
}

std::shared_ptr<Model> Model::extractRegion(const OrientedBox& box, double threshold) const
{
    auto result = std::make_shared<Model>();
    result->setMesh(mesh_->extractRegion(box, threshold));
    result->setFaceSize(faceSize_);
    return result;
}

std::shared_ptr<Model> Model::extractFaces(const std::vector<uint32_t>& faceIndices) const
{
    auto result = std::make_shared<Model>();
    result->setMesh(mesh_->extractFaces(faceIndices));
    result->setFaceSize(faceSize_);
    return result;
}

std::shared_ptr<Model> Model::extractPage(uint64_t page) const
{
    auto result = std::make_shared<Model>();
    result->setMesh(mesh_->extractPage(static_cast<int32_t>(page)));
    for (const auto& [type, pages] : textures_) {
        const auto p = pages.find(page);
        if (p != pages.end()) result->setTextureImage(0, p->second, type);
    }
    return result;
}

uint64_t meshVertexCount(const MeshPtr& mesh) { return mesh ? mesh->vertices.size() : 0; }

uint64_t meshFaceCount(const MeshPtr& mesh) { return mesh ? mesh->faces.size() : 0; }

ImageBlob encodeImageBlob(const any_image& image, ImageFormat format)
{
    if (image.width() * image.height() * image.channels() * image.sampleSize() == 0) throw empty_image();
    if (format == ImageFormatNone) format = ImageFormatTIFF;
    MetadataMap options;
    if (format == ImageFormatTIFF) {
        options[MetaTileWidth] = Variant(256);
        options[MetaTileLength] = Variant(256);
        options[MetaCompression] = Variant(8);
        switch (image.dataType()) {
        case DataType8u:
        case DataType16u:
        case DataType32u: options[MetaPredictor] = Variant(2); break;
        case DataType16f:
        case DataType32f:
        case DataType64f: options[MetaPredictor] = Variant(3); break;
        default: break;
        }
    }
    return blobFromImage(image, format, options);
}

typed_image<uint8_t> decodeImageBlobUInt8(const ImageBlob& blob, const ChannelLayout& layout)
{
    const any_image decoded = decodeImageBlob(blob, layout);
    if (decoded.empty()) return typed_image<uint8_t>();
    return typed_image<uint8_t>(image_convert(decoded, decoded.channelLayout(), DataType8u));
}

} // namespace omb
