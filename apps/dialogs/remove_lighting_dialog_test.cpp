#include "apps/dialogs/remove_lighting_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include "apps/widgets/collapsible_group_box.h"
#include "document/chunk.h"
#include "document/workspace/workspace.h"

namespace omb {
namespace {

TEST(RemoveLightingDialog, PresetsBringBackTheOpeningValues)
{
    RemoveLightingDialog::Params params;
    params.mesh_noise_suppression = 2.0;
    params.ambient_occlusion_multiplier = 0.75;
    RemoveLightingDialog dialog;
    dialog.setParams(&params);
    dialog.show();
    EXPECT_EQ(dialog.comboBlur->currentText(), "Low");
    EXPECT_EQ(dialog.spinBoxNoiseSupressing->value(), 2.0);
    EXPECT_EQ(dialog.spinBoxAmbientOcclusion->value(), 0.75);
    EXPECT_FALSE(dialog.groupFrames->isVisible());
    EXPECT_FALSE(dialog.groupAdvanced->isChecked());

    dialog.spinBoxAmbientOcclusion->setValue(3.0);
    dialog.comboPresets->setCurrentIndex(1);
    EXPECT_EQ(dialog.comboBlur->currentText(), "None");
    EXPECT_EQ(dialog.spinBoxAmbientOcclusion->value(), 0.75);
    dialog.comboPresets->setCurrentIndex(0);
    EXPECT_EQ(dialog.comboBlur->currentText(), "Low");
}

TEST(RemoveLightingDialog, AcceptWritesTheRecordAndChoosesEveryFrame)
{
    std::shared_ptr<Workspace> doc = Workspace::create();
    std::shared_ptr<Chunk> chunk = doc->addChunk();
    RemoveLightingDialog::Params params;
    params.internal_blur = 3.0; // matches no item
    RemoveLightingDialog dialog;
    dialog.setParams(&params);
    dialog.setChunk(chunk.get());
    dialog.show();
    EXPECT_EQ(dialog.comboBlur->currentIndex(), -1);
    dialog.comboColorMode->setCurrentIndex(1);
    dialog.editAmbientOcclusionPath->setText("/data/ao map.png");
    dialog.spinBoxNoiseSupressing->setValue(0.5);
    dialog.accept();
    EXPECT_TRUE(params.color_mode);
    EXPECT_EQ(params.ambient_occlusion_path, "/data/ao map.png");
    EXPECT_EQ(params.internal_blur, 0.0);
    EXPECT_EQ(params.mesh_noise_suppression, 0.5);
    std::set<uint64_t> all;
    for (size_t i = 0; i < chunk->frameCount(); ++i) all.insert(i);
    EXPECT_EQ(dialog.selectedFrames(), all);
    EXPECT_FALSE(all.empty());
}

TEST(RemoveLightingDialog, RejectLeavesTheRecordAlone)
{
    RemoveLightingDialog::Params params;
    RemoveLightingDialog dialog;
    dialog.setParams(&params);
    dialog.show();
    dialog.comboColorMode->setCurrentIndex(1);
    dialog.reject();
    EXPECT_FALSE(params.color_mode);
    EXPECT_TRUE(dialog.selectedFrames().empty());
}

} // namespace
} // namespace omb
