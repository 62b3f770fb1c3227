#pragma once
// The application-wide action set: file, edit, view, help, items, and the
// tools, brush colours, navigation and display modes of the 3D view.

#include "apps/widgets/abstract_actions.h"

namespace omb {

class MainActions : public AbstractActions {
    Q_OBJECT
public:
    explicit MainActions(QObject* parent = nullptr);
    static MainActions* instance();

    void retranslate() override;
    void updateActions() override {}

    QList<QAction*> paneToggleActions;
    QList<QAction*> toolbarToggleActions;
};

} // namespace omb
