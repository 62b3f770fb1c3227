#pragma once
// Texture: one texture of a mesh model (its diffuse colour, normal map,
// occlusion map, ...). The pages of a texture are stored by the model; a
// texture carries its label, type, sample type and band names. Textures are
// created only by their model (MeshModel::createTexture) and raise no change
// notification of their own: the model does.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/signal.h"
#include "base/values/data_type.h"
#include "document/mesh/model.h"
#include "document/object.h"

namespace omb {

class Chunk;
class MeshModel;

class Texture : public Object {
public:
    static constexpr int kTypeIndex = 24;

    ~Texture() override;

    // Under the texture mutex (shared by every texture).
    std::string label() const;
    void setLabel(const std::string& label);
    Model::TextureType type() const { return type_; }
    void setType(Model::TextureType type) { type_ = type; }
    DataType dataType() const { return dataType_; }
    void setDataType(DataType type) { dataType_ = type; }
    std::vector<std::string> bands() const;
    // Stores the names without those equal to "alpha" in any letter case.
    void setBands(const std::vector<std::string>& bands);

    // The owning model; empty once it is gone.
    std::shared_ptr<MeshModel> owner() const { return owner_.lock(); }
    // The chunk of the owning model's frame; empty when any of them is gone.
    std::shared_ptr<Chunk> chunk() const;

    // Copies metadata, label, type, data type and bands; key and owner stay.
    Texture& operator=(const Texture& other);

    // Raised after page images of a texture changed (not for blocked textures).
    static Signal<const Texture*, const std::set<size_t>&>& pagesChanged();

protected:
    // Only the model creates textures (MeshModel::createTexture).
    Texture(std::weak_ptr<MeshModel> owner, int key);

private:

    std::string label_; // guarded by mutex()
    Model::TextureType type_ = Model::DiffuseMap;
    DataType dataType_ = DataTypeUndefined;
    std::vector<std::string> bands_; // guarded by mutex()
    std::weak_ptr<MeshModel> owner_;
};

} // namespace omb
