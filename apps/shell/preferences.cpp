#include "apps/shell/preferences.h"

#include <QVariant>

#include "apps/panes/console_pane.h"
#include "apps/shell/application_base.h"
#include "apps/shell/settings_store.h"

namespace omb {

namespace {

Preferences& current()
{
    static Preferences p;
    return p;
}

// One key of the record: how it is read and written.
template <class Visitor>
void visitKeys(Visitor&& v, auto& p)
{
    v.text("main/language", p.language);
    v.logFlag("main/log_enable", p.logEnable);
    v.text("main/log_path", p.logPath);
    v.flag("main/check_updates", p.checkUpdates);
    v.flag("main/console/enable_rich_console", p.enableRichConsole);
    v.color("main/default_model_color", p.defaultModelColor);
    v.integer("main/project_compression", p.projectCompression);
    v.flag("main/project_keep_keypoints", p.projectKeepKeypoints);
    v.flag("main/project_keep_depth_maps", p.projectKeepDepthMaps);
    v.flag("main/project_absolute_paths", p.projectAbsolutePaths);
    v.flag("main/strip_camera_ext", p.stripCameraExt);
    v.flag("main/attach_markers", p.attachMarkers);
    v.flag("main/refine_markers", p.refineMarkers);
    v.flag("main/subdivide_tasks", p.subdivideTasks);
    v.flag("main/subdivide_match_photos", p.subdivideMatchPhotos);
    v.flag("main/subdivide_align_cameras", p.subdivideAlignCameras);
    v.flag("main/subdivide_build_depth_maps", p.subdivideBuildDepthMaps);
    v.flag("main/subdivide_build_point_cloud", p.subdivideBuildPointCloud);
    v.flag("main/subdivide_build_tiled_model", p.subdivideBuildTiledModel);
    v.flag("main/subdivide_build_dem", p.subdivideBuildDem);
    v.flag("main/subdivide_build_orthomosaic", p.subdivideBuildOrthomosaic);
    v.flag("main/load_xmp_calibration", p.loadXmpCalibration);
    v.flag("main/load_xmp_orientation", p.loadXmpOrientation);
    v.flag("main/load_xmp_accuracy", p.loadXmpAccuracy);
    v.flag("main/load_xmp_shutter", p.loadXmpShutter);
    v.flag("main/load_xmp_antenna", p.loadXmpAntenna);
    v.text("main/network/host", p.networkHost);
    v.integer("main/network/port", p.networkPort);
    v.text("main/network/root_path", p.networkRootPath);
    v.flag("main/network/enable", p.networkEnable);
    v.integer("main/network/workitem_size_cameras", p.workitemSizeCameras);
    v.integer("main/network/workitem_size_pairs", p.workitemSizePairs);
    v.integer("main/network/workitem_size_tiles", p.workitemSizeTiles);
    v.integer("main/network/max_workgroup_size", p.maxWorkgroupSize);
    v.flag("main/cloud/enable", p.cloudEnable);
    v.text("main/cloud/login", p.cloudLogin);
    v.boolFlag("main/navigation/stealth_mouse_enable", p.stealthMouseEnable);
    v.text("main/navigation/stealth_mouse_port", p.stealthMousePort);
    v.boolFlag("main/navigation/stealth_vmouse_enable", p.stealthVMouseEnable);
    v.text("main/navigation/stealth_vmouse_port", p.stealthVMousePort);
    v.boolFlag("main/navigation/space_mouse_enable", p.spaceMouseEnable);
    v.real("main/navigation/3d_mouse_sensitivity_translation", p.mouseSensitivityTranslation);
    v.real("main/navigation/3d_mouse_sensitivity_rotation", p.mouseSensitivityRotation);
    v.flag("main/navigation/3d_mouse_invert_tx", p.invertTx);
    v.flag("main/navigation/3d_mouse_invert_ty", p.invertTy);
    v.flag("main/navigation/3d_mouse_invert_tz", p.invertTz);
    v.flag("main/navigation/3d_mouse_invert_rx", p.invertRx);
    v.flag("main/navigation/3d_mouse_invert_ry", p.invertRy);
    v.flag("main/navigation/3d_mouse_invert_rz", p.invertRz);
}

struct Loader {
    SettingsStore& s;
    void text(const char* k, QString& f) { f = s.value(k, f).toString(); }
    void flag(const char* k, bool& f) { f = s.value(k, f).toBool(); }
    void boolFlag(const char* k, bool& f) { f = s.value(k, f).toBool(); }
    void logFlag(const char* k, bool& f) { f = s.value(k, f).toInt() != 0; }
    void integer(const char* k, int& f) { f = s.value(k, f).toInt(); }
    void real(const char* k, double& f) { f = s.value(k, f).toDouble(); }
    void color(const char* k, QColor& f)
    {
        QVariant v = s.value(k, f);
        if (v.userType() == QMetaType::QColor) f = v.value<QColor>();
        else f = v.convert(QMetaType::QColor) ? v.value<QColor>() : QColor();
    }
};

// Finds the value of one key in a record.
template <class T>
struct Finder {
    const char* key;
    T* out;
    template <class F>
    void assign(const char* k, const F& f)
    {
        if constexpr (std::is_same_v<F, T>)
            if (qstrcmp(k, key) == 0) *out = f;
    }
    void text(const char* k, const QString& f) { assign(k, f); }
    void flag(const char* k, const bool& f) { assign(k, f); }
    void logFlag(const char* k, const bool& f) { assign(k, f); }
    void boolFlag(const char* k, const bool& f) { assign(k, f); }
    void integer(const char* k, const int& f) { assign(k, f); }
    void real(const char* k, const double& f) { assign(k, f); }
    void color(const char* k, const QColor& f) { assign(k, f); }
};

// Writes each key with the value of a default record as its default.
struct Storer {
    SettingsStore& s;
    const Preferences defaults;
    void text(const char* k, const QString& f) { s.setValue(k, f, value<QString>(k)); }
    void flag(const char* k, const bool& f) { s.setValue(k, f ? 1 : 0, value<bool>(k) ? 1 : 0); }
    void logFlag(const char* k, const bool& f) { flag(k, f); }
    void boolFlag(const char* k, const bool& f) { s.setValue(k, f, value<bool>(k)); }
    void integer(const char* k, const int& f) { s.setValue(k, f, value<int>(k)); }
    void real(const char* k, const double& f) { s.setValue(k, f, value<double>(k)); }
    void color(const char* k, const QColor& f) { s.setValue(k, f, value<QColor>(k)); }

    template <class T>
    T value(const char* key) const
    {
        T result{};
        Finder<T> finder{key, &result};
        visitKeys(finder, defaults);
        return result;
    }
};

} // namespace

void Preferences::load(SettingsStore& store)
{
    Loader loader{store};
    visitKeys(loader, *this);
}

void Preferences::store(SettingsStore& store) const
{
    Storer storer{store, Preferences()};
    visitKeys(storer, *this);
}

void Preferences::apply() const
{
    Preferences previous = current();
    current() = *this;
    if (language != previous.language) ApplicationBase::setLanguage(language);
    if (ConsolePane* pane = ConsolePane::instance()) {
        if (enableRichConsole != previous.enableRichConsole) pane->createConsole();
        pane->updateLogPath();
    }
}

const Preferences& preferences() { return current(); }

} // namespace omb
