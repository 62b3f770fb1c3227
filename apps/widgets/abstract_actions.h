#pragma once
// The base of every action set: creates keyed actions, fills their texts,
// updates their state (deferred through a pending update) and applies the
// keyboard shortcuts stored under "main/shortcuts".

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include "apps/widgets/pending_update.h"

class QMenu;

namespace omb {

class SettingsStore;

class AbstractActions : public QObject {
    Q_OBJECT
public:
    explicit AbstractActions(QObject* parent = nullptr);
    ~AbstractActions() override;

    QAction* createAction(const QString& settingsKey);
    QList<QAction*> actions() const;
    // The action created with a settings key; null when there is none.
    QAction* action(const QString& settingsKey) const;

    void setParentWidget(QWidget* widget, Qt::ShortcutContext context);
    void setShortcutContext(Qt::ShortcutContext context);
    void setActionsParent(QObject* parent);
    void requestUpdate() { pendingUpdate_.schedule(); }

    virtual void retranslate() {}
    virtual void updateActions() {}

    static void setActionTexts(QAction* action, const QString& text, const QString& statusTip, const QIcon& icon);
    static void setMenuTitle(QMenu* menu, const QString& title);
    static void applyStoredShortcuts(SettingsStore& store, const QList<QAction*>& actions,
                                     const QList<QAction*>& reference);

private:
    QList<QPointer<QAction>> actions_;
    PendingUpdate pendingUpdate_;
};

} // namespace omb
