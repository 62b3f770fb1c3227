#include "apps/commands/command_model.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QStringList>

#include "apps/shell/application_base.h"
#include "apps/shell/file_dialogs.h"
#include "apps/shell/preferences.h"
#include "apps/shell/settings_store.h"
#include "document/chunk.h"
#include "formats/model/model_format.h"
#include "formats/model/model_reader.h"
#include "formats/model/model_writer.h"

namespace omb {

namespace {

template <class Make>
QString modelFilter(Make make)
{
    QStringList entries;
    QStringList all;
    for (int code = 1; code <= 23; ++code) {
        if (!make(code)) continue;
        QString pattern = "*" + QString::fromStdString(modelFormatExtension(code));
        if (pattern == "*") continue;
        all << pattern;
        entries << QString("%1 (%2)").arg(QString::fromStdString(modelFormatName(code)), pattern);
    }
    entries.prepend(QCoreApplication::translate("Strings", "All Formats") + " (" + all.join(' ') + ")");
    return entries.join(";;");
}

} // namespace

QString modelOpenFilter()
{
    return modelFilter([](int code) { return createModelReader(code) != nullptr; });
}

QString modelSaveFilter()
{
    return modelFilter([](int code) { return createModelWriter(code) != nullptr; });
}

QString CommandImportModel::title() const
{
    return QCoreApplication::translate("ImportModelDialog", "Import Model");
}

bool CommandImportModel::showDialog(const std::shared_ptr<Chunk>&)
{
    QString path = FileDialogs::getOpenFileName(ApplicationBase::mainWindow(),
                                                QCoreApplication::translate("ImportModelDialog", "Import Model"),
                                                "import_model", modelOpenFilter());
    if (path.isEmpty()) return false;
    params().path = path.toUtf8().toStdString();
    params().format = ModelFormat::ModelFormatNone;
    return true;
}

QString CommandExportModel::title() const
{
    return QCoreApplication::translate("ExportModelDialog", "Export Model");
}

void CommandExportModel::prepareRun(SettingsStore&) { params().strip_extensions = preferences().stripCameraExt; }

bool CommandExportModel::isEnabled(const std::shared_ptr<Chunk>& chunk)
{
    return chunk && task_.canRunOnChunk(chunk);
}

bool CommandExportModel::showDialog(const std::shared_ptr<Chunk>& chunk)
{
    if (!isEnabled(chunk)) return false;
    QString path = FileDialogs::getSaveFileName(ApplicationBase::mainWindow(),
                                                QCoreApplication::translate("ExportModelDialog", "Export Model"),
                                                "export_model", modelSaveFilter());
    if (path.isEmpty()) return false;
    params().path = path.toUtf8().toStdString();
    params().format = ModelFormat::ModelFormatNone;
    return true;
}

} // namespace omb
