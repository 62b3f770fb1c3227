#include "apps/shell/modern_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>

#include <cmath>

#include "apps/shell/application_base.h"
#include "apps/shell/icons.h"
#include "apps/shell/modern_dialog.h"
#include "apps/shell/theme.h"

namespace omb {

namespace {
bool firstPolish(QWidget* widget)
{
    if (!widget || widget->property("polished_").toBool()) return false;
    widget->setProperty("polished_", true);
    return true;
}
} // namespace

void refreshStyleSheet(QWidget* widget)
{
    QString sheet = widget->styleSheet();
    widget->setStyleSheet("/**/");
    widget->setStyleSheet(sheet);
}

QIcon ensureIconPixelRatio(QIcon icon, const QSize& size, double ratio)
{
    if (ratio < 0) ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    if (qFuzzyCompare(pixmap.devicePixelRatioF(), ratio)) return icon;
    pixmap.setDevicePixelRatio(1);
    pixmap = pixmap.scaled(qRound(size.width() * ratio), qRound(size.height() * ratio),
                           Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(ratio);
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    return icon;
}

void ClassicStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (!firstPolish(widget)) return;
    if (qobject_cast<QDialog*>(widget)) Theme::adjustDialogSize(widget);
}

int ClassicStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ToolBarIconSize) return proxy()->pixelMetric(PM_SmallIconSize, nullptr, nullptr);
    return QProxyStyle::pixelMetric(metric, option, widget);
}

ModernStyle::ModernStyle() : QProxyStyle(QStyleFactory::create("fusion")) {}

void ModernStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (!firstPolish(widget)) return;
    int h = widget->fontMetrics().height();
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        if (combo->itemDelegate() && combo->itemDelegate()->inherits("QStyledItemDelegate")) return;
        combo->setItemDelegate(new QStyledItemDelegate(combo));
        refreshStyleSheet(combo);
    } else if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        Theme::adjustDialogSize(dialog);
        new ModernDialogManager(dialog);
    } else if (qobject_cast<QMainWindow*>(widget)) {
        if (Theme::windowShadow()) new ModernDialogManager(widget, ModernDialogManager::MainWindowForm);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (qobject_cast<QComboBox*>(edit->parentWidget()))
            edit->setStyleSheet("QLineEdit {background: transparent; border: 0px; border-radius: 0px; "
                                "padding: 0px; height: none;}");
    } else if (qobject_cast<QAbstractItemView*>(widget)) {
        refreshStyleSheet(widget);
    } else if (qobject_cast<QTabBar*>(widget->parentWidget())) {
        refreshStyleSheet(widget);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setMinimumWidth(std::max(button->sizeHint().width(), static_cast<int>(h * 5)));
    } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        if (Theme::windowShadow()) QObject::connect(bar, &QProgressBar::valueChanged, bar, [bar] { bar->update(); });
    }
}

void ModernStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                const QWidget* widget) const
{
    if (element == PE_FrameTabBarBase) return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int ModernStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    int h = QFontMetrics(QApplication::font()).height();
    double s = Theme::scale();
    switch (metric) {
    case PM_MessageBoxIconSize: return ApplicationBase::themeLargeIconSize();
    case PM_ToolBarExtensionExtent:
        if (option && qobject_cast<const QToolBar*>(option->styleObject))
            return static_cast<int>((h * 0.1 * 2 + 8) * s);
        break;
    case PM_IndicatorWidth:
        if (auto* tree = qobject_cast<const QTreeView*>(widget)) {
            if (tree->style() != this) return tree->style()->pixelMetric(metric, option, widget);
        }
        break;
    default: break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int ModernStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* returnData) const
{
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon ModernStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    Icons& icons = Icons::instance();
    switch (which) {
    case SP_MessageBoxInformation: return icons.icon("info");
    case SP_MessageBoxWarning:
    case SP_MessageBoxCritical: return icons.icon("error");
    case SP_MessageBoxQuestion: return icons.icon("about");
    case SP_ToolBarHorizontalExtensionButton: return ensureIconPixelRatio(icons.icon("toolbar_more_h"), {8, 5}, -1);
    case SP_ToolBarVerticalExtensionButton: return ensureIconPixelRatio(icons.icon("toolbar_more_v"), {5, 8}, -1);
    default: return QProxyStyle::standardIcon(which, option, widget);
    }
}

QPixmap ModernStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const
{
    if (mode == QIcon::Disabled && !pixmap.isNull()) {
        QPixmap copy = pixmap;
        QPainter painter(&copy);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(copy.rect(), QColor(0, 0, 0, 85));
        return copy;
    }
    return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
}

} // namespace omb
