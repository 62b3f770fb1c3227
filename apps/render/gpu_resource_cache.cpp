#include "apps/render/gpu_resource_cache.h"

#include <chrono>

#include "apps/render/vertex_records.h"

namespace omb::gl {

ResourceCache::Resource::~Resource()
{
    if (!renderer) return;
    if (texture) renderer->releaseTexture(texture);
    if (vertexBuffer) renderer->releaseVertexBuffer(vertexBuffer);
    if (indexBuffer) renderer->releaseIndexBuffer(indexBuffer);
}

ResourceCache::ResourceCache()
    : startTicks_(std::chrono::steady_clock::now().time_since_epoch().count())
{
}

ResourceCache* ResourceCache::instance()
{
    static ResourceCache* cache = new ResourceCache;
    return cache;
}

double ResourceCache::now() const
{
    const int64_t ticks = std::chrono::steady_clock::now().time_since_epoch().count() - startTicks_;
    const double seconds = double(ticks) * std::chrono::steady_clock::period::num / std::chrono::steady_clock::period::den;
    return seconds < 0 ? 0 : seconds;
}

size_t ResourceCache::size() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

std::shared_ptr<ResourceCache::Resource> ResourceCache::request(Renderer* renderer, const void* owner, ResourceKind kind)
{
    const double time = now();
    const Key key{kind, reinterpret_cast<uintptr_t>(owner)};
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        recency_.splice(recency_.end(), recency_, it->second.place);
        it->second.lastUse = time;
        if (expiryEnabled_) expireLocked(time);
        return it->second.resource;
    }
    auto resource = std::make_shared<Resource>();
    resource->renderer = renderer;
    recency_.push_back(key);
    entries_[key] = Entry{resource, time, std::prev(recency_.end())};
    while (entries_.size() > kCapacity) {
        entries_.erase(recency_.front());
        recency_.pop_front();
    }
    if (expiryEnabled_) expireLocked(time);
    return resource;
}

Renderer::Texture* ResourceCache::texture(Renderer* renderer, const void* owner, const any_image& image, int wrap,
                                          int filter)
{
    std::shared_ptr<Resource> r = request(renderer, owner, Texture);
    if (r->texture && r->texture->handle == 0) {
        renderer->releaseTexture(r->texture);
        r->texture = nullptr;
    }
    if (!r->texture)
        r->texture = renderer->createTexture(image, Renderer::TextureWrap(wrap), Renderer::TextureFilter(filter));
    return r->texture;
}

Renderer::VertexBuffer* ResourceCache::vertexBuffer(Renderer* renderer, const void* owner, int format, size_t count,
                                                    const void* data)
{
    std::shared_ptr<Resource> r = request(renderer, owner, VertexBuffer);
    if (r->vertexBuffer && r->vertexBuffer->handle == 0 && !r->vertexBuffer->buffer) {
        renderer->releaseVertexBuffer(r->vertexBuffer);
        r->vertexBuffer = nullptr;
    }
    if (!r->vertexBuffer) r->vertexBuffer = renderer->createVertexBuffer(Renderer::VertexFormat(format), count, data);
    return r->vertexBuffer;
}

Renderer::IndexBuffer* ResourceCache::indexBuffer(Renderer* renderer, const void* owner,
                                                  const std::vector<uint32_t>& indices, bool edges)
{
    std::shared_ptr<Resource> r = request(renderer, owner, IndexBuffer);
    if (r->indexBuffer && r->indexBuffer->handle == 0 && !r->indexBuffer->buffer) {
        renderer->releaseIndexBuffer(r->indexBuffer);
        r->indexBuffer = nullptr;
    }
    if (!r->indexBuffer) {
        if (!edges) {
            r->indexBuffer = renderer->createIndexBuffer(Renderer::UInt32, indices.size(), indices.data());
        } else {
            const size_t t = indices.size() / 3;
            std::vector<uint32_t> lines;
            lines.reserve(6 * t);
            for (size_t i = 0; i < t; ++i) {
                const uint32_t a = indices[3 * i], b = indices[3 * i + 1], c = indices[3 * i + 2];
                lines.insert(lines.end(), {a, b, b, c, c, a});
            }
            r->indexBuffer = renderer->createIndexBuffer(Renderer::UInt32, lines.size(), lines.data());
        }
    }
    return r->indexBuffer;
}

void ResourceCache::remove(const void* owner, ResourceKind kind)
{
    std::shared_ptr<Resource> keep; // released after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(Key{kind, reinterpret_cast<uintptr_t>(owner)});
    if (it == entries_.end()) return;
    keep = it->second.resource;
    recency_.erase(it->second.place);
    entries_.erase(it);
}

void ResourceCache::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    recency_.clear();
}

void ResourceCache::expire()
{
    const double time = now();
    std::lock_guard<std::mutex> lock(mutex_);
    expireLocked(time);
}

void ResourceCache::expireLocked(double time)
{
    if (entries_.size() < expiryThreshold_ || time < nextCheck_) return;
    const std::vector<Key> snapshot(recency_.rbegin(), recency_.rend());
    for (const Key& key : snapshot) {
        auto it = entries_.find(key);
        if (it != entries_.end() && time > it->second.lastUse + timeout_) {
            recency_.erase(it->second.place);
            entries_.erase(it);
        }
    }
    nextCheck_ = time + checkInterval_;
}

// ---------------------------------------------------------------- TextureImage

TextureImage::~TextureImage() { ResourceCache::instance()->removeTexture(this); }

Renderer::Texture* TextureImage::texture(Renderer* renderer)
{
    return ResourceCache::instance()->texture(renderer, this, image_, wrap_, filter_);
}

void TextureImage::draw(Renderer* renderer, const vector2<double>& screenMin, const vector2<double>& screenMax,
                        const vector2<double>& pixelMin, const vector2<double>& pixelMax)
{
    render::VertexT2F_N3F_V3F v[4];
    const double w = double(width()), h = double(height());
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            auto& vertex = v[j + 2 * i];
            vertex = {};
            vertex.u = float((j ? pixelMax.x : pixelMin.x) / w);
            vertex.v = float(1 - (i ? pixelMax.y : pixelMin.y) / h);
            vertex.x = float(j ? screenMax.x : screenMin.x);
            vertex.y = float(i ? screenMax.y : screenMin.y);
        }
    static const uint32_t indices[6] = {0, 1, 3, 0, 3, 2};
    const Renderer::Material saved = renderer->material();
    Renderer::Material m;
    m.texture = texture(renderer);
    renderer->setMaterial(m);
    renderer->begin2D();
    renderer->setLighting(false);
    renderer->setBlending(true);
    renderer->drawIndexedPrimitives(Renderer::Triangles, 2, v, Renderer::T2F_N3F_V3F, indices, Renderer::UInt32, 0);
    renderer->end2D();
    renderer->setLighting(true);
    renderer->setBlending(false);
    renderer->setModelViewMatrix(matrix4x4<float>::identity());
    renderer->setMaterial(saved);
}

void TextureImage::draw(Renderer* renderer, const vector2<double>& screenMin, const vector2<double>& screenMax)
{
    draw(renderer, screenMin, screenMax, {0, 0}, {screenMax.x - screenMin.x, screenMax.y - screenMin.y});
}

void TextureImage::draw(Renderer* renderer, const vector2<double>& position)
{
    draw(renderer, position, {position.x + double(width()), position.y + double(height())});
}

} // namespace omb::gl
