#include "apps/actions/chunk_actions.h"

#include <QCoreApplication>

#include "apps/commands/command_model.h"
#include "apps/shell/icons.h"
#include "apps/widgets/messages.h"
#include "document/chunk.h"

namespace omb {

namespace {

QString tx(const char* text) { return QCoreApplication::translate("ChunkActions", text); }

} // namespace

ChunkActions::ChunkActions(QObject* parent) : AbstractActions(parent)
{
    struct Row {
        const char* key;
        void (ChunkActions::*slot)();
    };
    for (const Row& row : {Row{"chunk_export_model", &ChunkActions::onExportModel},
                           Row{"chunk_import_model", &ChunkActions::onImportModel}}) {
        QAction* a = createAction(row.key);
        auto slot = row.slot;
        connect(a, &QAction::triggered, this, [this, a, slot](bool) { runGuardedAction(a, [&] { (this->*slot)(); }); });
        a->setShortcutContext(Qt::WidgetShortcut);
    }
}

void ChunkActions::setTarget(const std::weak_ptr<Chunk>& chunk)
{
    chunk_ = chunk;
    updateActions();
}

void ChunkActions::retranslate()
{
    Icons& icons = Icons::instance();
    setActionTexts(action("chunk_export_model"), tx("Export Model..."), tx("Export 3D model"),
                   icons.icon("model_save"));
    setActionTexts(action("chunk_import_model"), tx("Import Model..."),
                   tx("Import edited model from the external program"), icons.icon("add"));
}

void ChunkActions::updateActions()
{
    std::shared_ptr<Chunk> chunk = chunk_.lock();
    action("chunk_export_model")->setEnabled(CommandExportModel().isEnabled(chunk));
    action("chunk_import_model")->setEnabled(chunk != nullptr);
}

void ChunkActions::onExportModel()
{
    if (std::shared_ptr<Chunk> chunk = chunk_.lock()) {
        CommandExportModel command;
        runCommandOnChunk(command, chunk);
    }
}

void ChunkActions::onImportModel()
{
    if (std::shared_ptr<Chunk> chunk = chunk_.lock()) {
        CommandImportModel command;
        runCommandOnChunk(command, chunk);
    }
}

} // namespace omb
