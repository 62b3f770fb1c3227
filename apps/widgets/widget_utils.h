#pragma once
// Small layout helpers of the dialogs.

class QWidget;

namespace omb {

// Invalidates and activates the widget's layouts from the innermost outwards.
void activateLayouts(QWidget* widget);
// activateLayouts, then the minimum width (bit 1) and/or height (bit 2).
void fitToContents(QWidget* widget, int directions);

} // namespace omb
