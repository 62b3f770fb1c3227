#pragma once
// The widget styles of the themes: a thin proxy over the platform style for
// the classic theme, and the modern style over "fusion" for dark and light.

#include <QProxyStyle>

namespace omb {

class ClassicStyle : public QProxyStyle {
public:
    explicit ClassicStyle(QStyle* base = nullptr) : QProxyStyle(base) {}
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

class ModernStyle : public QProxyStyle {
public:
    ModernStyle();
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap generatedIconPixmap(QIcon::Mode iconMode, const QPixmap& pixmap,
                                const QStyleOption* option) const override;
};

// Re-applies a widget's own style sheet so that the application sheet reaches it.
void refreshStyleSheet(QWidget* widget);
// The icon with a pixmap of size x ratio added (negative ratio: the
// application's device pixel ratio) unless it already has one.
QIcon ensureIconPixelRatio(QIcon icon, const QSize& size, double ratio);

} // namespace omb
