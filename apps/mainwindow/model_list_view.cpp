#include "apps/mainwindow/model_list_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>

#include "apps/actions/model_actions.h"
#include "document/asset_base.h"
#include "document/chunk.h"
#include "document/frame.h"
#include "document/mesh/mesh_model.h"

namespace omb {

namespace {

constexpr int kFrameRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;

} // namespace

ModelListView::ModelListView(QWidget* parent) : QTreeWidget(parent), actions_(new ModelActions(this))
{
    actions_->setParentWidget(this, Qt::WidgetShortcut);
    setObjectName("ModelList");
    setColumnCount(4);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    retranslate();
}

void ModelListView::retranslate()
{
    setHeaderLabels({tr("Model"), tr("Faces"), tr("Vertices"), tr("Texture pages")});
    actions_->retranslate();
}

void ModelListView::refresh(const std::shared_ptr<Chunk>& chunk)
{
    chunk_ = chunk;
    clear();
    if (!chunk) return;
    const int activeKey = chunk->activeAssetKey(MeshModel::kTypeIndex);
    QLocale locale;
    int frameIndex = 0;
    for (const std::shared_ptr<Frame>& frame : chunk->frames()) {
        for (const std::shared_ptr<Asset>& asset : frame->assets(MeshModel::kTypeIndex, 0)) {
            auto model = std::dynamic_pointer_cast<MeshModel>(asset);
            if (!model) continue;
            std::shared_ptr<AssetBase> record = model->assetBase();
            QString label = record ? QString::fromStdString(record->label()) : QString();
            if (label.isEmpty()) label = tr("3D Model");
            MeshModel::Statistics stats = model->statistics();
            auto* item = new QTreeWidgetItem(this);
            item->setText(0, label);
            item->setText(1, locale.toString(static_cast<qulonglong>(stats.faceCount)));
            item->setText(2, locale.toString(static_cast<qulonglong>(stats.vertexCount)));
            item->setText(3, locale.toString(static_cast<qulonglong>(model->pageCount(Model::DiffuseMap))));
            for (int c = 1; c < 4; ++c) item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            item->setData(0, kFrameRole, frameIndex);
            item->setData(0, kKeyRole, model->key());
            if (model->key() == activeKey) {
                QFont bold = item->font(0);
                bold.setBold(true);
                item->setFont(0, bold);
            }
        }
        ++frameIndex;
    }
    for (int c = 1; c < 4; ++c) resizeColumnToContents(c);
}

std::shared_ptr<MeshModel> ModelListView::modelAt(QTreeWidgetItem* item) const
{
    std::shared_ptr<Chunk> chunk = chunk_.lock();
    if (!item || !chunk) return nullptr;
    const auto frames = chunk->frames();
    const int index = item->data(0, kFrameRole).toInt();
    if (index < 0 || index >= static_cast<int>(frames.size())) return nullptr;
    return std::dynamic_pointer_cast<MeshModel>(frames[index]->asset(MeshModel::kTypeIndex, item->data(0, kKeyRole).toInt()));
}

void ModelListView::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
    if (event->reason() == QContextMenuEvent::Keyboard) item = currentItem();
    std::shared_ptr<MeshModel> model = modelAt(item);
    if (!model || !actions_) return;
    setCurrentItem(item);
    actions_->setTarget({model, chunk_});
    QMenu menu(this);
    menu.addAction(actions_->action("model_remove_lighting"));
    menu.addSeparator();
    menu.addAction(actions_->action("model_export"));
    menu.exec(event->globalPos());
}

} // namespace omb
