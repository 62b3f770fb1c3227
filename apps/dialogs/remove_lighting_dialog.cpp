#include "apps/dialogs/remove_lighting_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

#include "apps/shell/file_dialogs.h"
#include "apps/shell/icons.h"
#include "apps/widgets/collapsible_group_box.h"
#include "apps/widgets/widget_utils.h"
#include "document/chunk.h"

namespace omb {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("RemoveLightingDialog", text); }

void selectData(QComboBox* combo, const QVariant& value)
{
    combo->setCurrentIndex(combo->findData(value));
}

QLabel* label(const char* name, const char* text)
{
    auto* l = new QLabel(tr(text));
    l->setObjectName(name);
    return l;
}

} // namespace

RemoveLightingDialog::RemoveLightingDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("RemoveLightingDialog");
    resize(490, 432);
    setWindowTitle(tr("Rozadu Dazidedu"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName("verticalLayout");

    auto* groupGeneral = new QGroupBox(tr("Parameters"), this);
    groupGeneral->setObjectName("groupGeneral");
    auto* grid = new QGridLayout(groupGeneral);
    grid->setObjectName("gridLayout");
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    comboColorMode = new QComboBox;
    comboColorMode->setObjectName("comboColorMode");
    comboColorMode->addItem(tr("Single color"), false);
    comboColorMode->addItem(tr("Multi color"), true);
    comboPresets = new QComboBox;
    comboPresets->setObjectName("comboPresets");
    comboPresets->addItem(tr("Default"), 0);
    comboPresets->addItem(tr("Aggressive (for rocks)"), 1);
    editAmbientOcclusionPath = new QLineEdit;
    editAmbientOcclusionPath->setObjectName("editAmbientOcclusionPath");
    buttonBrowseAmbientOcclusion = new QToolButton;
    buttonBrowseAmbientOcclusion->setObjectName("buttonBrowseAmbientOcclusion");
    buttonBrowseAmbientOcclusion->setText("...");
    buttonBrowseAmbientOcclusion->setToolTip(tr("Browse"));
    buttonBrowseAmbientOcclusion->setIcon(Icons::instance().icon("open"));
    auto* pathRow = new QHBoxLayout;
    pathRow->setObjectName("horizontalLayout");
    pathRow->addWidget(editAmbientOcclusionPath);
    pathRow->addWidget(buttonBrowseAmbientOcclusion);
    grid->addWidget(label("label_23", "Color mode:"), 0, 0);
    grid->addWidget(comboColorMode, 0, 1);
    grid->addWidget(label("label_2", "Presets:"), 1, 0);
    grid->addWidget(comboPresets, 1, 1);
    grid->addWidget(label("label", "Ambient occlusion map (optional):"), 2, 0);
    grid->addLayout(pathRow, 2, 1);
    verticalLayout->addWidget(groupGeneral);

    groupAdvanced = new CollapsibleGroupBox(tr("Advanced"), this);
    groupAdvanced->setObjectName("groupAdvanced");
    auto* grid2 = new QGridLayout(groupAdvanced);
    grid2->setObjectName("gridLayout_2");
    grid2->setColumnStretch(0, 2);
    grid2->setColumnStretch(1, 3);
    comboBlur = new QComboBox;
    comboBlur->setObjectName("comboBlur");
    comboBlur->addItem(tr("None"), 0.0f);
    comboBlur->addItem(tr("Low"), 1.5f);
    comboBlur->addItem(tr("Medium"), 2.5f);
    comboBlur->addItem(tr("High"), 4.0f);
    spinBoxNoiseSupressing = new QDoubleSpinBox;
    spinBoxNoiseSupressing->setObjectName("spinBoxNoiseSupressing");
    spinBoxNoiseSupressing->setDecimals(1);
    spinBoxNoiseSupressing->setRange(0, 4);
    spinBoxAmbientOcclusion = new QDoubleSpinBox;
    spinBoxAmbientOcclusion->setObjectName("spinBoxAmbientOcclusion");
    spinBoxAmbientOcclusion->setDecimals(2);
    spinBoxAmbientOcclusion->setRange(0.25, 4);
    spinBoxAmbientOcclusion->setSingleStep(0.25);
    spinBoxAmbientOcclusion->setValue(1.5);
    grid2->addWidget(label("label_4", "Internal blur:"), 0, 0);
    grid2->addWidget(comboBlur, 0, 1);
    grid2->addWidget(label("label_5", "Model noise suppression:"), 1, 0);
    grid2->addWidget(spinBoxNoiseSupressing, 1, 1);
    grid2->addWidget(label("label_3", "Ambient occlusion multiplier:"), 2, 0);
    grid2->addWidget(spinBoxAmbientOcclusion, 2, 1);
    groupAdvanced->setChecked(false);
    verticalLayout->addWidget(groupAdvanced);

    // Every frame is processed; the box stays hidden as long as a chunk
    // holds a single frame, which is all this program makes.
    groupFrames = new CollapsibleGroupBox("Frames", this);
    groupFrames->setObjectName("groupFrames");
    groupFrames->setChecked(true);
    groupFrames->hide();
    verticalLayout->addWidget(groupFrames);

    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName("buttonBox");
    buttonBox->setCenterButtons(true);
    verticalLayout->addWidget(buttonBox);

    setTabOrder(comboColorMode, comboPresets);
    setTabOrder(comboPresets, editAmbientOcclusionPath);
    setTabOrder(editAmbientOcclusionPath, buttonBrowseAmbientOcclusion);
    setTabOrder(buttonBrowseAmbientOcclusion, comboBlur);
    setTabOrder(comboBlur, spinBoxNoiseSupressing);
    setTabOrder(spinBoxNoiseSupressing, spinBoxAmbientOcclusion);
    setTabOrder(spinBoxAmbientOcclusion, buttonBox);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &RemoveLightingDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &RemoveLightingDialog::reject);
    connect(groupAdvanced, &QGroupBox::toggled, this, &RemoveLightingDialog::resizeToContents);
    connect(groupFrames, &QGroupBox::toggled, this, &RemoveLightingDialog::resizeToContents);
    connect(comboPresets, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RemoveLightingDialog::onPresetChanged);
    connect(buttonBrowseAmbientOcclusion, &QToolButton::clicked, this,
            &RemoveLightingDialog::onBrowseAmbientOcclusion);
}

void RemoveLightingDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (property("shown_").toBool()) return;
    setProperty("shown_", true);
    if (params_) selectData(comboColorMode, params_->color_mode);
    comboPresets->setCurrentIndex(comboPresets->findData(0));
    onPresetChanged();
    groupFrames->setVisible(false);
    resizeToContents();
}

void RemoveLightingDialog::onPresetChanged()
{
    if (!params_) return;
    const int preset = comboPresets->currentData().toInt();
    if (preset == 0) selectData(comboBlur, static_cast<float>(params_->internal_blur));
    else if (preset == 1) selectData(comboBlur, 0.0f);
    else return;
    spinBoxNoiseSupressing->setValue(params_->mesh_noise_suppression);
    spinBoxAmbientOcclusion->setValue(params_->ambient_occlusion_multiplier);
}

void RemoveLightingDialog::onBrowseAmbientOcclusion()
{
    QString path = FileDialogs::getOpenFileName(this, "Specify ambient occlusion map", QString(),
                                                FileDialogs::imageOpenFilter());
    if (!path.isEmpty()) editAmbientOcclusionPath->setText(path);
}

void RemoveLightingDialog::resizeToContents() { fitToContents(this, 2); }

void RemoveLightingDialog::accept()
{
    if (params_) {
        params_->color_mode = comboColorMode->currentData().toBool();
        params_->ambient_occlusion_path = editAmbientOcclusionPath->text().toUtf8().toStdString();
        params_->internal_blur = comboBlur->currentData().toDouble();
        params_->mesh_noise_suppression = spinBoxNoiseSupressing->value();
        params_->ambient_occlusion_multiplier = spinBoxAmbientOcclusion->value();
    }
    frames_.clear();
    const size_t count = chunk_ ? chunk_->frameCount() : 0;
    for (size_t i = 0; i < count; ++i) frames_.insert(i);
    QDialog::accept();
}

} // namespace omb
