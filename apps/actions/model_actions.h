#pragma once
// The action set of one mesh model: remove lighting from its texture and
// export it. The main window's set follows the active chunk's active model;
// the model list's context menu uses the same set for the row under the mouse.

#include <memory>

#include "apps/widgets/abstract_actions.h"

namespace omb {

class Chunk;
class MeshModel;

class ModelActions : public AbstractActions {
    Q_OBJECT
public:
    struct Target {
        std::weak_ptr<MeshModel> model;
        std::weak_ptr<Chunk> chunk;
    };

    explicit ModelActions(QObject* parent = nullptr);

    // Stores the target (the chunk of the model's frame when none is given)
    // and updates the actions at once.
    void setTarget(const Target& target);
    // The target model's key; -1 when there is none.
    int modelKey() const;

    void retranslate() override;
    void updateActions() override;

public slots:
    void onExportModel();
    void onRemoveLighting();

private:
    QAction* createBoundAction(void (ModelActions::*slot)(), const QString& settingsKey);

    Target target_;
};

} // namespace omb
