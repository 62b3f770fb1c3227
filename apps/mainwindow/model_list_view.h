#pragma once
// The main window's list of the active chunk's models, one row per model
// with its size: the place where the user picks a model and opens its
// context menu until the 3D view shows models.

#include <QTreeWidget>

#include <memory>

namespace omb {

class Chunk;
class MeshModel;
class ModelActions;

class ModelListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit ModelListView(QWidget* parent = nullptr);

    // Rebuilds the rows from the chunk (empty for null).
    void refresh(const std::shared_ptr<Chunk>& chunk);
    // The model of a row; empty when it is gone.
    std::shared_ptr<MeshModel> modelAt(QTreeWidgetItem* item) const;
    void retranslate();
    // The actions of the context menu; their target is the row under the mouse.
    ModelActions* actions() const { return actions_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ModelActions* actions_;
    std::weak_ptr<Chunk> chunk_;
};

} // namespace omb
