#include "document/mesh/texture.h"

#include "document/mesh/mesh_model.h"
#include "document/xml/elements.h"

namespace omb {

Texture::Texture(std::weak_ptr<MeshModel> owner, int key) : Object(kTypeIndex, key), owner_(std::move(owner)) {}

Texture::~Texture() = default;

std::string Texture::label() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return label_;
}

void Texture::setLabel(const std::string& label)
{
    std::lock_guard<std::mutex> lock(mutex());
    label_ = label;
}

std::vector<std::string> Texture::bands() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return bands_;
}

void Texture::setBands(const std::vector<std::string>& bands)
{
    std::vector<std::string> kept = withoutAlphaBands(bands);
    std::lock_guard<std::mutex> lock(mutex());
    bands_ = std::move(kept);
}

std::shared_ptr<Chunk> Texture::chunk() const
{
    const std::shared_ptr<MeshModel> model = owner();
    return model ? model->chunk() : nullptr;
}

Texture& Texture::operator=(const Texture& other)
{
    if (this == &other) return *this;
    copyMetaFrom(other);
    setLabel(other.label());
    type_ = other.type_;
    dataType_ = other.dataType_;
    setBands(other.bands());
    return *this;
}

Signal<const Texture*, const std::set<size_t>&>& Texture::pagesChanged()
{
    static Signal<const Texture*, const std::set<size_t>&> signal;
    return signal;
}

} // namespace omb
