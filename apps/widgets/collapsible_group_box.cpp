#include "apps/widgets/collapsible_group_box.h"

#include <QChildEvent>

namespace omb {

CollapsibleGroupBox::CollapsibleGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    setCheckable(true);
    setChecked(true);
    connect(this, &QGroupBox::toggled, this, &CollapsibleGroupBox::onToggled);
}

void CollapsibleGroupBox::onToggled(bool on)
{
    for (QObject* child : children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) w->setVisible(on);
    }
}

void CollapsibleGroupBox::childEvent(QChildEvent* event)
{
    QGroupBox::childEvent(event);
    if (event->type() == QEvent::ChildPolished && !isChecked()) {
        if (auto* w = qobject_cast<QWidget*>(event->child())) w->setVisible(false);
    }
}

} // namespace omb
