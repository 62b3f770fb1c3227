#include "document/asset.h"

#include "document/asset_base.h"
#include "document/frame.h"
#include "base/fs/file_ops.h"
#include "base/fs/path.h"
#include "base/fs/relative_path.h"
#include "base/failure.h"
#include "base/mutex_pool.h"
#include "image/io/image_format.h"

namespace omb {

Asset::Asset(int typeIndex) : FrameObject(typeIndex)
{
    SignalsBlockedScope quiet(*this);
    stampOriginalInfo();
}

Asset::~Asset() = default;

void Asset::setModified(bool modified, int /*changes*/) { modified_.store(modified); }

void Asset::load(const ProgressCallback& /*progress*/) {}

void Asset::save() {}

std::shared_ptr<Asset> Asset::copy(const std::shared_ptr<Frame>& /*target*/, int /*key*/,
                                   const ProgressCallback& /*progress*/)
{
    return nullptr;
}

std::shared_ptr<Asset> Asset::copyTransformed(const std::shared_ptr<Frame>& target, int key,
                                              const CameraKeyMap* keyMap, const matrix4x4<double>& transform,
                                              const ProgressCallback& progress)
{
    std::shared_ptr<Asset> result = copy(target, key, progress);
    if (!result) return result;
    if (keyMap) result->remapKeys(*keyMap);
    const matrix4x4<double> identity = matrix4x4<double>::identity();
    for (int i = 0; i < 16; ++i) {
        if (!(transform.m[i] == identity.m[i])) {
            result->transform(transform);
            break;
        }
    }
    return result;
}

uint64_t Asset::memoryUsage() const { return 0; }

uint64_t Asset::unsavedSize() const { return 0; }

std::set<std::string> Asset::files() const
{
    const std::string path = storagePath();
    if (path.empty()) return {};
    return {path};
}

void Asset::removeKeys(const std::set<int>& /*cameraKeys*/, const ProgressCallback& /*progress*/) {}

void Asset::remapKeys(const CameraKeyMap& /*keyMap*/) {}

void Asset::transform(const matrix4x4<double>& /*transform*/) {}

bool Asset::isValid() const { return true; }

bool Asset::hasSelection() const { return false; }

std::string Asset::storagePath() const
{
    std::lock_guard<std::mutex> lock(mutex());
    return storagePath_;
}

void Asset::setStoragePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex());
    storagePath_ = path;
}

std::string Asset::storageFolder() const { return parentDirectory(storagePath()); }

std::shared_ptr<AssetBase> Asset::assetBase() const { return std::static_pointer_cast<AssetBase>(chunkObject()); }

bool Asset::matches(int flags) const
{
    if (auto base = assetBase(); base && !base->matches(flags)) return false;
    if ((flags & 0x20) && !isValid()) return false;
    if (flags & 0x40) return hasSelection();
    return true;
}

bool Asset::isActive() const
{
    auto base = assetBase();
    return base && base->isActive();
}

bool Asset::isLaserScan() const
{
    auto base = assetBase();
    return base && base->isLaserScan();
}

void Asset::setLaserScan(bool laserScan)
{
    if (auto base = assetBase()) base->setLaserScan(laserScan);
}

CameraImages::CameraImages(int typeIndex, const char* kind) : Asset(typeIndex), kind_(kind)
{
    setLoaded(true);
    Asset::setModified(true, 0);
}

CameraImages::~CameraImages() = default;

std::vector<int> CameraImages::cameraKeys() const
{
    std::lock_guard<std::mutex> lock(mutex());
    std::vector<int> keys;
    for (const auto& [key, blob] : blobs_) keys.push_back(key);
    return keys;
}

ImageBlob CameraImages::image(int cameraKey) const
{
    std::lock_guard<std::mutex> lock(mutex());
    const auto it = blobs_.find(cameraKey);
    return it == blobs_.end() ? ImageBlob{} : ImageBlob{it->second};
}

void CameraImages::setImage(int cameraKey, const ImageBlob& blob)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        if (blobIsEmpty(blob)) blobs_.erase(cameraKey);
        else blobs_[cameraKey] = blob.buffer;
    }
    setModified(true, 0);
}

void CameraImages::save()
{
    std::lock_guard<std::mutex> lock(mutex());
    if (blobs_.empty()) return;
    printWarningText(std::string("the ") + kind_ + " of " + std::to_string(blobs_.size()) +
                     " cameras are left out: a project folder does not store them");
}

std::shared_ptr<Asset> CameraImages::copy(const std::shared_ptr<Frame>& target, int key,
                                          const ProgressCallback& /*progress*/)
{
    if (!target) return nullptr;
    std::shared_ptr<CameraImages> result = emptyLike();
    {
        std::lock_guard<std::mutex> lock(mutex());
        result->blobs_ = blobs_;
    }
    result->copyMetaFrom(*this);
    if (key < 0) target->addAsset(typeIndex(), result);
    else target->setAsset(typeIndex(), key, result);
    return result;
}

void CameraImages::removeKeys(const std::set<int>& cameraKeys, const ProgressCallback& /*progress*/)
{
    size_t removed = 0;
    {
        std::lock_guard<std::mutex> lock(mutex());
        for (int key : cameraKeys) removed += blobs_.erase(key);
    }
    if (removed) setModified(true, 0);
}

void CameraImages::remapKeys(const CameraKeyMap& keyMap)
{
    {
        std::lock_guard<std::mutex> lock(mutex());
        std::map<int, shared_memory_buffer> remapped;
        for (const auto& [key, blob] : blobs_) {
            const auto it = keyMap.find(key);
            if (it != keyMap.end()) remapped[it->second] = blob;
        }
        blobs_.swap(remapped);
    }
    setModified(true, 0);
}

uint64_t CameraImages::memoryUsage() const
{
    std::lock_guard<std::mutex> lock(mutex());
    uint64_t total = 0;
    for (const auto& [key, blob] : blobs_) total += blob.size();
    return total;
}

Thumbnails::Thumbnails() : CameraImages(kTypeIndex, "thumbnails") {}

Thumbnails::~Thumbnails() = default;

ImageBlob Thumbnails::thumbnail(int cameraKey) const { return image(cameraKey); }

void Thumbnails::setThumbnail(int cameraKey, const ImageBlob& blob) { setImage(cameraKey, blob); }

std::shared_ptr<CameraImages> Thumbnails::emptyLike() const { return std::make_shared<Thumbnails>(); }

Images::Images() : CameraImages(kTypeIndex, "stored images") {}

Images::~Images() = default;

std::shared_ptr<CameraImages> Images::emptyLike() const { return std::make_shared<Images>(); }

} // namespace omb
