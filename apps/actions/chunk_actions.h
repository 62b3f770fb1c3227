#pragma once
// The action set of one chunk that the main window offers: import a model
// into it and export its model. The main window's set follows the active chunk.

#include <memory>

#include "apps/widgets/abstract_actions.h"

namespace omb {

class Chunk;

class ChunkActions : public AbstractActions {
    Q_OBJECT
public:
    explicit ChunkActions(QObject* parent = nullptr);

    void setTarget(const std::weak_ptr<Chunk>& chunk);
    void retranslate() override;
    void updateActions() override;

public slots:
    void onExportModel();
    void onImportModel();

private:
    std::weak_ptr<Chunk> chunk_;
};

} // namespace omb
