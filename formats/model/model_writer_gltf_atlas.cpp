// Packing of equal-sized texture pages into atlases for glTF output.

#include <cstring>
#include <map>

#include "document/mesh/mesh.h"
#include "document/null_object.h"
#include "formats/model/model_writer_gltf.h"
#include "image/typed_image.h"

namespace omb {

Model ModelWriterGLTF::buildTextureAtlases(const Model& model) const
{
    const MeshPtr mesh = model.mesh();
    if (!mesh) throw null_mesh();
    std::set<int32_t> used;
    for (const MeshTexFace& t : mesh->texFaces) used.insert(t.page);
    if (used.size() <= 1) return model;

    std::map<int32_t, uint32_t> listIndex;
    std::vector<typed_image<uint8_t>> images;
    for (int32_t page : used) {
        if (page < 0) continue;
        const ImageBlob blob = model.textureImage(uint64_t(page), Model::DiffuseMap);
        if (blobIsEmpty(blob)) continue;
        listIndex[page] = uint32_t(images.size());
        images.emplace_back(decodeImageBlob(blob, ChannelLayout::fromPreset(ChannelLayout::PresetRGB), DataType8u));
    }
    if (images.size() <= 1) return model;
    const uint64_t w = images[0].width(), h = images[0].height();
    if (w == 0 || h == 0) return model;
    for (const auto& img : images)
        if (img.width() != w || img.height() != h) return model;
    const uint64_t tilesX = std::max<uint64_t>(1, 2048 / w), tilesY = std::max<uint64_t>(1, 2048 / h);
    if (tilesX == 1 && tilesY == 1) return model;

    const MeshPtr clone = mesh->clone();
    constexpr uint32_t kUnset = 0xFFFFFFFF;
    std::vector<uint32_t> owner(clone->texCoords.size(), kUnset);
    for (MeshTexFace& t : clone->texFaces) {
        const auto it = listIndex.find(t.page);
        if (it == listIndex.end()) return model;
        for (uint32_t c : t.t) {
            if (c >= owner.size()) return model;
            if (owner[c] == kUnset) owner[c] = it->second;
            if (owner[c] != it->second) return model;
        }
        t.page = int32_t(it->second);
    }

    struct Placement {
        uint32_t atlas;
        float su, ou, sv, ov;
    };
    std::vector<Placement> placement(images.size());
    Model result;
    uint32_t atlasPage = 0;
    size_t packed = 0;
    while (packed < images.size()) {
        const uint64_t rem = images.size() - packed;
        uint64_t cols = tilesX, rows = tilesY;
        uint64_t aw = cols * w, ah = rows * h;
        while (cols * rows > rem) {
            if (cols > 1 && (aw > ah || rows == 1)) {
                --cols;
                aw -= w;
            } else {
                --rows;
                ah -= h;
            }
        }
        for (const auto& pair : {std::pair<uint64_t, uint64_t>{1, 3}, {2, 4}}) {
            if (rem != pair.first * pair.second) continue;
            uint64_t l = std::max(pair.first, pair.second), m = std::min(pair.first, pair.second);
            if (w > h) std::swap(l, m);
            if (l <= tilesX && m <= tilesY) {
                cols = l;
                rows = m;
            }
        }
        typed_image<uint8_t> atlas(cols * w, rows * h, ChannelLayout::fromPreset(ChannelLayout::PresetRGB));
        for (uint64_t y = 0; y < atlas.height(); ++y) std::memset(atlas.row(y), 0, atlas.width() * 3);
        const float AW = float(atlas.width()), AH = float(atlas.height());
        for (uint64_t k = 0; k < cols * rows && packed < images.size(); ++k, ++packed) {
            const uint64_t x0 = (k % cols) * w, y0 = (k / cols) * h;
            const typed_image<uint8_t>& src = images[packed];
            for (uint64_t y = 0; y < h; ++y) std::memcpy(atlas.row(y0 + y) + x0 * 3, src.row(y), w * 3);
            placement[packed] = {atlasPage, float(w) / AW, float(x0) / AW, float(h) / AH,
                                 1.0f - (float(y0) + float(h)) / AH};
        }
        result.setTextureImage(atlasPage, encodeTexture(atlas), Model::DiffuseMap);
        ++atlasPage;
    }
    for (MeshTexFace& t : clone->texFaces) t.page = int32_t(placement[uint32_t(t.page)].atlas);
    for (size_t i = 0; i < owner.size(); ++i) {
        if (owner[i] == kUnset) continue;
        const Placement& p = placement[owner[i]];
        vector2<float>& c = clone->texCoords[i];
        c = {p.su * c.x + p.ou, p.sv * c.y + p.ov};
    }
    result.setMesh(clone);
    return result;
}

} // namespace omb
