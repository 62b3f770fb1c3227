#include "apps/widgets/widget_utils.h"

#include <QLayout>
#include <QWidget>

namespace omb {

void activateLayouts(QWidget* widget)
{
    if (!widget) return;
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) activateLayouts(w);
    if (QLayout* layout = widget->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

void fitToContents(QWidget* widget, int directions)
{
    if (!widget) return;
    activateLayouts(widget);
    QSize min = widget->minimumSizeHint().expandedTo(widget->minimumSize());
    widget->resize((directions & 1) ? min.width() : widget->width(), (directions & 2) ? min.height() : widget->height());
}

} // namespace omb
