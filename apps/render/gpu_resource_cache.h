#pragma once
// gl::ResourceCache: the process-wide cache of renderer resources that mirror
// CPU-side objects (an image's texture, a geometry's buffers). An owner asks
// for its resource every time it draws; the cache creates it through the
// calling renderer on first use, keeps it while the entry lives (at most
// 10000 entries, least recently used dropped first) and releases it through
// the renderer that made it when the entry goes. Owners remove their entries
// when their data go away; a destroyed renderer empties the whole cache.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "apps/render/renderer.h"

namespace omb::gl {

class ResourceCache {
public:
    enum ResourceKind : int32_t { Texture = 0, VertexBuffer = 1, IndexBuffer = 2 };

    // The one instance, made on first use and kept until the process ends.
    static ResourceCache* instance();

    // The texture of an owner, made from the image when missing or stale.
    Renderer::Texture* texture(Renderer* renderer, const void* owner, const any_image& image, int wrap, int filter);
    // The vertex buffer of an owner, made from the data when missing or stale.
    Renderer::VertexBuffer* vertexBuffer(Renderer* renderer, const void* owner, int format, size_t count,
                                         const void* data);
    // The 32-bit index buffer of an owner; with edges every triangle (a, b, c)
    // becomes the segments a-b, b-c, c-a (a trailing partial triangle dropped).
    Renderer::IndexBuffer* indexBuffer(Renderer* renderer, const void* owner, const std::vector<uint32_t>& indices,
                                       bool edges);
    void removeTexture(const void* owner) { remove(owner, Texture); }
    void removeVertexBuffer(const void* owner) { remove(owner, VertexBuffer); }
    void removeIndexBuffer(const void* owner) { remove(owner, IndexBuffer); }
    // Releases every entry of every renderer.
    void clear();
    // Drops entries unused for longer than the timeout (5 s), checked at most
    // once a second and only while 1000 or more entries are held.
    void expire();

    size_t size() const;
    static constexpr size_t kCapacity = 10000;

private:
    struct Resource {
        Renderer* renderer = nullptr;
        Renderer::Texture* texture = nullptr;
        Renderer::VertexBuffer* vertexBuffer = nullptr;
        Renderer::IndexBuffer* indexBuffer = nullptr;
        ~Resource();
    };
    using Key = std::pair<int32_t, uintptr_t>; // kind first, then owner
    struct Entry {
        std::shared_ptr<Resource> resource;
        double lastUse = 0;
        std::list<Key>::iterator place;
    };

    ResourceCache();
    std::shared_ptr<Resource> request(Renderer* renderer, const void* owner, ResourceKind kind);
    void remove(const void* owner, ResourceKind kind);
    double now() const;
    void expireLocked(double now);

    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
    std::list<Key> recency_; // least recently used first
    double timeout_ = 5.0;
    size_t expiryThreshold_ = 1000;
    double checkInterval_ = 1.0;
    double nextCheck_ = 0;
    bool expiryEnabled_ = false;
    int64_t startTicks_ = 0;
};

// An 8-bit RGBA image (top row first) drawn as a screen-aligned textured
// rectangle through the resource cache, which holds its texture.
class TextureImage {
public:
    TextureImage() = default;
    ~TextureImage();
    TextureImage(const TextureImage&) = delete;
    TextureImage& operator=(const TextureImage&) = delete;

    // Shares the pixels; another non-zero sample type throws std::bad_cast.
    void setImage(const any_image& image) { image_ = image; }
    const typed_image<uint8_t>& image() const { return image_; }
    void setWrap(int wrap) { wrap_ = wrap; }
    int wrap() const { return wrap_; }
    void setFilter(int filter) { filter_ = filter; }
    int filter() const { return filter_; }
    uint64_t width() const { return image_.width(); }
    uint64_t height() const { return image_.height(); }
    bool isEmpty() const { return image_.empty(); }

    Renderer::Texture* texture(Renderer* renderer);
    // The image part between two pixel points (origin bottom-left) onto the
    // screen rectangle between two points of 2D mode.
    void draw(Renderer* renderer, const vector2<double>& screenMin, const vector2<double>& screenMax,
              const vector2<double>& pixelMin, const vector2<double>& pixelMax);
    // At 1:1 pixel scale from the image's bottom-left pixel.
    void draw(Renderer* renderer, const vector2<double>& screenMin, const vector2<double>& screenMax);
    void draw(Renderer* renderer, const vector2<double>& position);

private:
    typed_image<uint8_t> image_;
    int wrap_ = Renderer::Repeat;
    int filter_ = Renderer::Linear;
};

} // namespace omb::gl
