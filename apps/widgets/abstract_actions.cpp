#include "apps/widgets/abstract_actions.h"

#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QWidget>

#include <map>

#include "apps/shell/settings_store.h"

namespace omb {

AbstractActions::AbstractActions(QObject* parent)
    : QObject(parent), pendingUpdate_([this] { updateActions(); })
{
}

AbstractActions::~AbstractActions()
{
    for (const auto& a : actions_)
        if (a) delete a.data();
}

QAction* AbstractActions::createAction(const QString& settingsKey)
{
    auto* a = new QAction(parent() ? parent() : this);
    if (!settingsKey.isEmpty()) a->setProperty("settings_key_", settingsKey);
    actions_.append(a);
    return a;
}

QList<QAction*> AbstractActions::actions() const
{
    QList<QAction*> result;
    for (const auto& a : actions_)
        if (a) result << a.data();
    return result;
}

QAction* AbstractActions::action(const QString& settingsKey) const
{
    for (const auto& a : actions_)
        if (a && a->property("settings_key_").toString() == settingsKey) return a.data();
    return nullptr;
}

void AbstractActions::setParentWidget(QWidget* widget, Qt::ShortcutContext context)
{
    for (QAction* a : actions()) a->setParent(widget ? static_cast<QObject*>(widget) : this);
    setShortcutContext(context);
}

void AbstractActions::setShortcutContext(Qt::ShortcutContext context)
{
    for (QAction* a : actions()) {
        a->setShortcutContext(context);
        if (context == Qt::WidgetShortcut || context == Qt::WidgetWithChildrenShortcut)
            if (auto* w = qobject_cast<QWidget*>(a->parent())) w->addAction(a);
    }
}

void AbstractActions::setActionsParent(QObject* parent)
{
    for (QAction* a : actions()) a->setParent(parent ? parent : this);
}

void AbstractActions::setActionTexts(QAction* action, const QString& text, const QString& statusTip,
                                     const QIcon& icon)
{
    if (!action) return;
    action->setText(text);
    action->setStatusTip(statusTip);
    if (!icon.isNull()) action->setIcon(icon);
}

void AbstractActions::setMenuTitle(QMenu* menu, const QString& title)
{
    if (menu) menu->setTitle(title);
}

void AbstractActions::applyStoredShortcuts(SettingsStore& store, const QList<QAction*>& actions,
                                           const QList<QAction*>& reference)
{
    if (reference.isEmpty()) return;
    QSet<QString> referenceKeys;
    for (QAction* a : reference)
        if (a) referenceKeys.insert(a->property("settings_key_").toString());
    std::map<QString, QKeySequence> shortcuts;
    for (QAction* a : actions) {
        if (!a) continue;
        QString key = a->property("settings_key_").toString();
        if (!key.isEmpty()) shortcuts[key] = a->shortcut();
    }
    store.setGroup("main/shortcuts");
    for (auto& [key, sequence] : shortcuts) {
        if (store.contains(key)) {
            QVariant v = store.value(key);
            sequence = v.canConvert<QKeySequence>() ? v.value<QKeySequence>() : QKeySequence();
        }
    }
    store.clearGroup();
    QList<QAction*> unkeyed, keyed;
    for (QAction* a : actions) {
        if (!a) continue;
        QString key = a->property("settings_key_").toString();
        if (key.isEmpty()) {
            unkeyed << a;
            continue;
        }
        Qt::ShortcutContext c = a->shortcutContext();
        if (referenceKeys.contains(key) && (c == Qt::WidgetShortcut || c == Qt::WidgetWithChildrenShortcut)) {
            a->setShortcut(QKeySequence());
            continue;
        }
        a->setShortcut(shortcuts[key]);
        keyed << a;
    }
    for (QAction* a : unkeyed)
        for (QAction* k : keyed)
            if (!a->shortcut().isEmpty() && a->shortcut() == k->shortcut()) {
                a->setShortcut(QKeySequence());
                break;
            }
}

} // namespace omb
