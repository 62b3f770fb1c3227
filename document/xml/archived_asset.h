#pragma once
// ArchivedAsset: a frame asset whose kind has no data class in this program
// (masks, depth maps, point clouds, tiled models, ...). It keeps only the
// path of its archive, so that the project keeps naming the archive on save
// and the data is never lost; its archive is never rewritten.

#include <string>

#include "document/asset.h"

namespace omb {

class ArchivedAsset : public Asset {
public:
    ArchivedAsset(int typeIndex, const std::string& path, const std::string& secondPath = std::string());
    ~ArchivedAsset() override;
    // A second archive of the same asset (the contours of a shapes asset).
    std::string secondPath() const { return secondPath_; }
    std::set<std::string> files() const override;
    // Copies the archive files into a new folder of the target frame and
    // puts the copy there under key (the chunk's active record when -1).
    std::shared_ptr<Asset> copy(const std::shared_ptr<Frame>& target, int key,
                                const ProgressCallback& progress) override;

private:
    std::string secondPath_;
};

} // namespace omb
