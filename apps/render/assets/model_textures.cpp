// The texture pass of the model renderer: texture pages decoded in parallel,
// converted for display and uploaded into texture-cache entries.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <typeinfo>

#include "apps/render/assets/model_renderer.h"
#include "base/failure.h"
#include "base/parallelism.h"
#include "document/chunk.h"
#include "document/mesh/mesh_model.h"
#include "document/mesh/texture.h"
#include "image/convert.h"
#include "image/io/image_format.h"

namespace omb {

namespace {

// The page as an 8-bit image for display, its alpha channel kept.
any_image displayConversion(const any_image& page)
{
    if (page.dataType() == DataType8u) return page;
    ChannelLayout layout = page.channelLayout();
    return image_convert(page, layout, DataType8u);
}

// Names the image's channels from the texture's band names when they fit.
void applyBands(any_image& image, const std::vector<std::string>& bands)
{
    if (bands.empty()) return;
    ChannelLayout layout(bands.size());
    for (size_t i = 0; i < bands.size(); ++i) {
        const std::string& b = bands[i];
        if (b == "Red" || b == "red" || b == "R") layout.roles[ChannelRed] = int64_t(i);
        else if (b == "Green" || b == "green" || b == "G") layout.roles[ChannelGreen] = int64_t(i);
        else if (b == "Blue" || b == "blue" || b == "B") layout.roles[ChannelBlue] = int64_t(i);
    }
    if (image.hasRole(ChannelAlpha) && layout.count + 1 == image.channels()) layout.addAlpha();
    if (layout.count == image.channels()) image.setChannelLayout(layout);
}

} // namespace

any_image ModelRenderer::displacementToDisplay(const any_image& page)
{
    const typed_image<float> d(page); // std::bad_cast for another sample type
    if (d.channels() != 2) throw std::runtime_error("Unexpected displacement map channel num");
    typed_image<uint8_t> out(d.width(), d.height(), ChannelLayout::fromPreset(ChannelLayout::PresetRGBA));
    for (uint64_t y = 0; y < out.height(); ++y) std::fill(out.row(y), out.row(y) + out.width() * 4, uint8_t(128));
    uint64_t count = 0;
    double sum = 0;
    float largest = 0;
    for (uint64_t y = 0; y < d.height(); ++y)
        for (uint64_t x = 0; x < d.width(); ++x)
            if (d.at(x, y, 1) != 0) {
                const float v = std::abs(d.at(x, y, 0));
                ++count;
                sum += v;
                largest = std::max(largest, v);
            }
    const float mean4 = float(sum / double(std::max<uint64_t>(count, 1)) * 4);
    const float scale = std::min(mean4, largest);
    const float factor = scale > 0 ? 1 / scale : 1;
    for (uint64_t y = 0; y < d.height(); ++y)
        for (uint64_t x = 0; x < d.width(); ++x) {
            if (d.at(x, y, 1) != 0) {
                const float f = factor * d.at(x, y, 0) * 128 + 128;
                const double r = std::trunc(double(f) + 0.5);
                const uint8_t v = uint8_t(std::clamp(r, 0.0, 255.0));
                out.at(x, y, 0) = out.at(x, y, 1) = out.at(x, y, 2) = v;
                out.at(x, y, 3) = 255;
            } else {
                out.at(x, y, 3) = 0;
            }
        }
    return out;
}

uint64_t ModelRenderer::loadTexturePages(const std::shared_ptr<Texture>& texture, TexturePages& pages)
{
    if (!texture) return 0;
    const std::shared_ptr<MeshModel> model = texture->owner();
    const std::shared_ptr<Chunk> chunk = texture->chunk();
    if (!model || !chunk) return 0;
    const std::set<size_t> indexSet = model->pageIndexesByKey(texture->key());
    const std::vector<size_t> indexes(indexSet.begin(), indexSet.end());
    std::vector<any_image> slots(indexes.size());
    bool missing = false;
    for (size_t p : indexes)
        if (!pages.count(p)) {
            missing = true;
            break;
        }
    if (!missing) return 0;
    renderer_->collectGarbage();
    const int type = textureType_;
    const std::vector<std::string> bands = texture->bands();
    const int key = texture->key();
    ExceptionSlot slot;
#pragma omp parallel for schedule(dynamic, 1) if (threadParallelism())
    for (int64_t i = 0; i < int64_t(indexes.size()); ++i) {
        if (slot.failed || pages.count(indexes[size_t(i)])) continue;
        try {
            const ImageBlob bytes = model->pageImageByKey(key, indexes[size_t(i)], false);
            if (blobIsEmpty(bytes)) continue;
            any_image image = decodeImageBlob(bytes);
            if (image.empty()) continue;
            if (type == Model::DiffuseMap) applyBands(image, bands);
            if (type == Model::DisplacementMap) image = displacementToDisplay(image);
            else image = displayConversion(image);
            slots[size_t(i)] = image;
        } catch (...) {
            slot.capture(std::current_exception());
        }
    }
    slot.rethrowIfSet();
    uint64_t prepared = 0;
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (slots[i].empty()) continue;
        const typed_image<uint8_t> image(slots[i]);
        prepared += image.height() * image.rowLength();
        Renderer::Texture* handle =
            renderer_->createTextureFromImage(image, Renderer::Repeat, Renderer::TextureFilter(textureFilter_));
        if (handle) pages.emplace(indexes[i], handle);
        else std::cout << "Can't load texture" << std::endl;
    }
    return prepared;
}

void ModelRenderer::updateTextures(const std::shared_ptr<MeshModel>& model)
{
    if (!model) return;
    const std::shared_ptr<Chunk> chunk = model->chunk();
    if (!chunk || !chunk->activeFrame()) return;
    const std::shared_ptr<Texture> texture = model->texture(Model::TextureType(textureType_));
    const bool custom = viewMode == CustomImage;
    if (!texture && !custom) return;
    TexturesCacheKey key;
    if (custom) key.customImage = true;
    else key.texture = texture;
    const uint64_t limit = textureCache_->sizeForFraction(renderer_->availableVideoMemory(), 0.3);
    if (!textureEntry_) textureEntry_ = textureCache_->get(key);
    if (textureEntry_ && textureEntry_->key == key) {
        if (!custom) {
            loadTexturePages(texture, textureEntry_->value);
            textureEntry_ = textureCache_->getOrInsert(key, textureEntry_, limit);
            return;
        }
        if (customImageUploaded_) {
            textureEntry_ = textureCache_->getOrInsert(key, textureEntry_, limit);
            return;
        }
    }
    TexturePages pages;
    textureEntry_.reset();
    uint64_t size = 0;
    if (custom) {
        size = customImage_.rowLength() * customImage_.sampleSize() * customImage_.height();
        Renderer::Texture* handle = renderer_->createTextureFromImage(customImage_, Renderer::Repeat, Renderer::Linear);
        pages[0] = handle;
        if (!handle) std::cerr << "Can't load texture" << std::endl;
        customImageUploaded_ = true;
    } else {
        size = loadTexturePages(texture, pages);
    }
    auto item = std::make_shared<TextureCache::Item>(key, pages, size, TexturesCacheDeleter{renderer_});
    textureEntry_ = textureCache_->getOrInsert(key, item, limit);
}

void ModelRenderer::dropTexturePages(const Texture* texture, const std::set<size_t>& pages, TextureCache* cache,
                                     Renderer* renderer)
{
    if (!texture || !cache) return;
    const std::shared_ptr<const Object> self = texture->weak_from_this().lock();
    if (!self) return;
    TexturesCacheKey key;
    key.texture = std::const_pointer_cast<Texture>(std::static_pointer_cast<const Texture>(self));
    const TextureEntry entry = cache->get(key);
    if (!entry) return;
    for (size_t page : pages) {
        auto it = entry->value.find(page);
        if (it == entry->value.end()) continue;
        renderer->releaseTexture(it->second);
        entry->value.erase(it);
    }
}

} // namespace omb
