#include "apps/panes/main_actions.h"

#include <QCoreApplication>

#include "apps/shell/application_base.h"
#include "apps/shell/icons.h"

namespace omb {

namespace {

struct ActionRow {
    const char* key;
    const char* text;
    const char* tip;
    const char* icon;
    bool checkable;
    const char* shortcut;
};

const ActionRow kRows[] = {
    {"file_new", "&New", "Create a new file", "new", false, nullptr},
    {"file_open", "&Open...", "Open an existing file", "open", false, nullptr},
    {"file_save", "&Save", "Save the document to disk", "save", false, nullptr},
    {"file_save_as", "Save &As...", "Save the document under a new name", nullptr, false, nullptr},
    {"preferences", "Preferences...", "Show preferences dialog box", "settings", false, nullptr},
    {"exit", "E&xit", "Exit the application", nullptr, false, nullptr},
    {"edit_undo", "Undo", "Undo the last action", "undo", false, nullptr},
    {"edit_redo", "Redo", "Redo the previously undone action", "redo", false, nullptr},
    {"zoom_in", "Zoom In", "Increase magnification", "zoom_in", false, nullptr},
    {"zoom_out", "Zoom Out", "Decrease magnification", "zoom_out", false, nullptr},
    {"reset_view", "Reset View", "Reset viewport", "reset_view", false, "0"},
    {"capture_view", "Capture View", "Capture current view", nullptr, false, nullptr},
    {"help_contents", "Contents", "Display help contents", "help", false, nullptr},
    {"help_about", "About %1...", "Display program information, version number and copyright", "about", false,
     nullptr},
    {"check_updates", "Check for Updates...", "Check for %1 updates", nullptr, false, nullptr},
    {"full_screen", "Full Screen", "Toggle full screen mode", nullptr, false, "F11"},
    {"items_enable", "Enable Items", "Enable selected items", "enable", false, nullptr},
    {"items_disable", "Disable Items", "Disable selected items", "disable", false, nullptr},
    {"items_remove", "Remove Items", "Remove selected items", "delete", false, nullptr},
    {"model_navigate", "Navigation", "Navigation tool", "pointer", true, nullptr},
    {"model_brush", "Brush", "Brush tool", "edit", true, nullptr},
    {"model_brush_eraser", "Erase", "Brush eraser", "eraser", true, nullptr},
    {"model_brush_hider", "Hide brush", "Hide brush strokes", "brush_hide", true, nullptr},
    {"model_brush_color_shadow", "Shadow Color", "Shadow brush color", "palette_blue", true, nullptr},
    {"model_brush_color_lit", "Lit Color", "Lit brush color", "palette_yellow", true, nullptr},
    {"model_brush_color_extra", "Extra Color", "Extra brush color", "palette_cyan", true, nullptr},
    {"model_brush_clear_shadow", "Clear Shadow", "Clear shadow color", "cross_blue", true, nullptr},
    {"model_brush_clear_lit", "Clear Lit", "Clear lit color", "cross_yellow", true, nullptr},
    {"model_brush_clear_extra", "Clear Extra", "Clear extra color", "cross_cyan", true, nullptr},
    {"model_delight", "Delight", "Delight model", "control_play", false, nullptr},
    {"model_navigation_object", "Object Mode", "Object navigation mode with 3-axis rotation control", nullptr, true,
     nullptr},
    {"model_navigation_terrain", "Terrain Mode", "Terrain navigation mode with restricted 2-axis rotation control",
     nullptr, true, nullptr},
    {"model_center_view", "Center View", "Move rotation center to selected point", "reset_view", false, nullptr},
    {"model_show_trackball", "Show Trackball", "Show or hide trackball", "trackball", true, nullptr},
    {"model_show_info", "Show Info", "Show or hide model information", "info", true, nullptr},
    {"model_show_all", "Show All", "Show all items", nullptr, false, nullptr},
    {"model_hide_all", "Hide All", "Hide all items", nullptr, false, nullptr},
    {"model_view_textured", "Textured", "Display 3D model in textured mode", "view_textured", true, nullptr},
    {"model_view_shaded", "Shaded", "Display 3D model in shaded mode", "view_shaded", true, nullptr},
    {"model_view_solid", "Solid", "Display 3D model in solid mode", "view_solid", true, nullptr},
    {"model_view_wireframe", "Wireframe", "Display 3D model in wireframe mode", "view_wireframe", true, nullptr},
    {"model_view_top", "Top", "Switch to top view", nullptr, false, "7"},
    {"model_view_bottom", "Bottom", "Switch to bottom view", nullptr, false, "Ctrl+7"},
    {"model_view_left", "Left", "Switch to left view", nullptr, false, "Ctrl+3"},
    {"model_view_right", "Right", "Switch to right view", nullptr, false, "3"},
    {"model_view_front", "Front", "Switch to front view", nullptr, false, "1"},
    {"model_view_back", "Back", "Switch to back view", nullptr, false, "Ctrl+1"},
    {"model_view_rotate_up", "Rotate Up", "Rotate view upwards", nullptr, false, "8"},
    {"model_view_rotate_down", "Rotate Down", "Rotate view downwards", nullptr, false, "2"},
    {"model_view_rotate_left", "Rotate Left", "Rotate view to the left", nullptr, false, "4"},
    {"model_view_rotate_right", "Rotate Right", "Rotate view to the right", nullptr, false, "6"},
    {"item_view_check", "Check", "Check selected items", nullptr, false, nullptr},
    {"item_view_uncheck", "Uncheck", "Uncheck selected items", nullptr, false, nullptr},
};

} // namespace

MainActions::MainActions(QObject* parent) : AbstractActions(parent)
{
    for (const ActionRow& row : kRows) {
        QAction* a = createAction(row.key);
        a->setCheckable(row.checkable);
        if (row.shortcut) a->setShortcut(QKeySequence(row.shortcut));
    }
    auto standard = [this](const char* key, QKeySequence::StandardKey k, bool all) {
        QList<QKeySequence> keys = QKeySequence::keyBindings(k);
        if (!all && keys.size() > 1) keys = keys.mid(0, 1);
        action(key)->setShortcuts(keys);
    };
    standard("file_new", QKeySequence::New, true);
    standard("file_open", QKeySequence::Open, true);
    standard("file_save", QKeySequence::Save, true);
    standard("file_save_as", QKeySequence::SaveAs, true);
    standard("exit", QKeySequence::Quit, true);
    standard("edit_undo", QKeySequence::Undo, true);
    standard("edit_redo", QKeySequence::Redo, true);
    standard("zoom_in", QKeySequence::ZoomIn, false);
    standard("zoom_out", QKeySequence::ZoomOut, false);
    action("help_about")->setMenuRole(QAction::AboutRole);
    action("preferences")->setMenuRole(QAction::PreferencesRole);
    action("exit")->setMenuRole(QAction::QuitRole);
    setShortcutContext(Qt::WindowShortcut);
}

MainActions* MainActions::instance()
{
    static MainActions* actions = new MainActions;
    return actions;
}

void MainActions::retranslate()
{
    Icons& icons = Icons::instance();
    QString name = ApplicationBase::displayName();
    for (const ActionRow& row : kRows) {
        QString text = QCoreApplication::translate("MainActions", row.text);
        QString tip = QCoreApplication::translate("MainActions", row.tip);
        if (text.contains("%1")) text = text.arg(name);
        if (tip.contains("%1")) tip = tip.arg(name);
        setActionTexts(action(row.key), text, tip, row.icon ? icons.icon(row.icon) : QIcon());
    }
}

} // namespace omb
