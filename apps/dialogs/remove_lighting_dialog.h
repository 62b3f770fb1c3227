#pragma once
// The dialog that collects the parameters of the automatic remove-lighting
// operation. It edits the command's parameter record in place when it is
// accepted and chooses the frames to process (every frame of the chunk).

#include <QDialog>

#include <cstdint>
#include <set>

#include "delighting/task_remove_lighting.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QToolButton;

namespace omb {

class Chunk;
class CollapsibleGroupBox;

class RemoveLightingDialog : public QDialog {
    Q_OBJECT
public:
    using Params = TaskRemoveLighting::Params;

    explicit RemoveLightingDialog(QWidget* parent = nullptr);

    // Neither is owned; both must outlive the dialog's use.
    void setParams(Params* params) { params_ = params; }
    void setChunk(Chunk* chunk) { chunk_ = chunk; }
    // The frame indexes chosen on acceptance.
    const std::set<uint64_t>& selectedFrames() const { return frames_; }

    QComboBox* comboColorMode = nullptr;
    QComboBox* comboPresets = nullptr;
    QLineEdit* editAmbientOcclusionPath = nullptr;
    QToolButton* buttonBrowseAmbientOcclusion = nullptr;
    CollapsibleGroupBox* groupAdvanced = nullptr;
    QComboBox* comboBlur = nullptr;
    QDoubleSpinBox* spinBoxNoiseSupressing = nullptr;
    QDoubleSpinBox* spinBoxAmbientOcclusion = nullptr;
    CollapsibleGroupBox* groupFrames = nullptr;

public slots:
    void resizeToContents();
    void onPresetChanged();
    void onBrowseAmbientOcclusion();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Params* params_ = nullptr;
    Chunk* chunk_ = nullptr;
    std::set<uint64_t> frames_;
};

} // namespace omb
