#include "apps/commands/command_remove_lighting.h"

#include <QCoreApplication>
#include <QMainWindow>

#include "apps/dialogs/remove_lighting_dialog.h"
#include "apps/shell/application_base.h"
#include "apps/shell/file_dialogs.h"
#include "apps/shell/settings_store.h"

namespace omb {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("RemoveLightingDialog", text); }

} // namespace

CommandRemoveLighting::CommandRemoveLighting(const CommandRemoveLighting& other)
    : AbstractCommand(other), task_(other.params()), frameKeys_(other.frameKeys_), general_(other.general_),
      colorMode_(other.colorMode_), occlusionMap_(other.occlusionMap_), advanced_(other.advanced_),
      blur_(other.blur_), noise_(other.noise_), multiplier_(other.multiplier_)
{
}

void CommandRemoveLighting::loadSettings()
{
    Params& p = params();
    p.ambient_occlusion_multiplier =
        ApplicationBase::settings().value("main/delighting_strength", p.ambient_occlusion_multiplier).toDouble();
}

void CommandRemoveLighting::saveSettings()
{
    ApplicationBase::settings().setValue("main/delighting_strength", params().ambient_occlusion_multiplier, QVariant());
}

QString CommandRemoveLighting::title() const { return tr("Rozadu Dazidedu"); }

std::vector<ParameterItem*> CommandRemoveLighting::parameterList()
{
    const Params& p = params();
    colorMode_.setLabel(tr("Color mode"));
    colorMode_.setValue(p.color_mode);
    occlusionMap_.setLabel(tr("Ambient occlusion map"));
    occlusionMap_.setOpenFile(QString(), FileDialogs::imageOpenFilter());
    occlusionMap_.setValue(QString::fromStdString(p.ambient_occlusion_path));
    blur_.setLabel(tr("Internal blur"));
    blur_.setValue(p.internal_blur);
    noise_.setLabel(tr("Model noise suppression"));
    noise_.setValue(p.mesh_noise_suppression);
    multiplier_.setLabel(tr("Ambient occlusion multiplier"));
    multiplier_.setValue(p.ambient_occlusion_multiplier);
    general_.setLabel(tr("General"));
    general_.children = {&colorMode_, &occlusionMap_};
    advanced_.setLabel(tr("Advanced"));
    advanced_.children = {&blur_, &noise_, &multiplier_};
    return {&general_, &advanced_};
}

void CommandRemoveLighting::applyParameterList()
{
    Params& p = params();
    p.color_mode = colorMode_.value.toBool();
    p.ambient_occlusion_path = occlusionMap_.value.toString().toUtf8().toStdString();
    p.internal_blur = blur_.value.toFloat();
    p.mesh_noise_suppression = noise_.value.toFloat();
    p.ambient_occlusion_multiplier = multiplier_.value.toFloat();
}

bool CommandRemoveLighting::isEnabled(const std::shared_ptr<Chunk>& chunk)
{
    if (!chunk) return false;
    TaskRemoveLighting probe{Params()};
    return probe.canRunOnChunk(chunk);
}

bool CommandRemoveLighting::showDialog(const std::shared_ptr<Chunk>& chunk)
{
    if (!isEnabled(chunk)) return false;
    loadSettings();
    RemoveLightingDialog dialog(ApplicationBase::mainWindow());
    dialog.setParams(&params());
    dialog.setChunk(chunk.get());
    if (dialog.exec() != QDialog::Accepted) return false;
    frameKeys_ = dialog.selectedFrames();
    saveSettings();
    return true;
}

} // namespace omb
