#include "apps/actions/model_actions.h"

#include <QCoreApplication>

#include "apps/commands/command_model.h"
#include "apps/commands/command_remove_lighting.h"
#include "apps/widgets/messages.h"
#include "document/chunk.h"
#include "document/mesh/mesh_model.h"

namespace omb {

namespace {

QString tx(const char* text) { return QCoreApplication::translate("ModelActions", text); }

} // namespace

ModelActions::ModelActions(QObject* parent) : AbstractActions(parent)
{
    createBoundAction(&ModelActions::onExportModel, "model_export");
    createBoundAction(&ModelActions::onRemoveLighting, "model_remove_lighting");
}

QAction* ModelActions::createBoundAction(void (ModelActions::*slot)(), const QString& settingsKey)
{
    QAction* a = createAction(settingsKey);
    QObject::disconnect(a, nullptr, this, nullptr);
    connect(a, &QAction::triggered, this, [this, a, slot](bool) { runGuardedAction(a, [&] { (this->*slot)(); }); });
    a->setShortcutContext(Qt::WidgetShortcut);
    return a;
}

void ModelActions::setTarget(const Target& target)
{
    target_ = target;
    if (!target_.chunk.lock()) {
        if (std::shared_ptr<MeshModel> model = target_.model.lock()) target_.chunk = model->chunk();
    }
    updateActions();
}

int ModelActions::modelKey() const
{
    std::shared_ptr<MeshModel> model = target_.model.lock();
    return model ? model->key() : -1;
}

void ModelActions::retranslate()
{
    setActionTexts(action("model_export"), tx("Export Model..."), tx("Export 3D model"), QIcon());
    setActionTexts(action("model_remove_lighting"), tx("Rozadu Dazidedu..."), tx("Rozadu dazidedu from texture map"),
                   QIcon());
}

void ModelActions::updateActions()
{
    std::shared_ptr<MeshModel> model = target_.model.lock();
    std::shared_ptr<Chunk> chunk = target_.chunk.lock();
    action("model_export")->setEnabled(model && CommandExportModel().isEnabled(chunk));
    action("model_remove_lighting")->setEnabled(model && CommandRemoveLighting().isEnabled(chunk));
}

void ModelActions::onExportModel()
{
    std::shared_ptr<Chunk> chunk = target_.chunk.lock();
    if (!chunk) return;
    chunk->setActiveModel(modelKey());
    CommandExportModel command;
    runCommandOnChunk(command, chunk);
}

void ModelActions::onRemoveLighting()
{
    std::shared_ptr<Chunk> chunk = target_.chunk.lock();
    if (!chunk) return;
    chunk->setActiveModel(modelKey());
    CommandRemoveLighting command;
    runCommandOnChunk(command, chunk);
}

} // namespace omb
