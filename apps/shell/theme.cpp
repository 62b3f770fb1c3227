#include "apps/shell/theme.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "apps/shell/application_base.h"
#include "apps/shell/modern_style.h"
#include "apps/shell/settings_store.h"

namespace omb {

namespace {
bool highDpiMode = false;
bool shadowOn = true;
QString& initialStyle()
{
    static QString s;
    return s;
}
QPalette& startPalette()
{
    static QPalette p;
    return p;
}
int even(int x) { return x + (x % 2); }
} // namespace

QString Theme::settingsGroup() const
{
    QString n = name();
    return n.isEmpty() ? QString("main") : "main/" + n;
}

QString Theme::imagePath() const
{
    QString n = name();
    return n.isEmpty() ? QString(":/resources/images") : ":/resources/images/" + n;
}

void Theme::init()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) throw std::runtime_error("Theme::init(): null application");
    if (QApplication::style()) initialStyle() = QApplication::style()->objectName();
    startPalette() = QGuiApplication::palette();
    if (ApplicationBase::highDpiScaling()) return;
    QSettings settings;
    if (settings.contains("main/high_dpi")) {
        highDpiMode = settings.value("main/high_dpi").toBool();
        return;
    }
    if (QDesktopWidget* desktop = QApplication::desktop()) {
        if (desktop->physicalDpiX() > 139 || desktop->physicalDpiY() > 139) highDpiMode = true;
    }
}

Theme* Theme::create(const QString& name)
{
    if (name == "classic") return new ClassicTheme;
    if (name == "dark") return new DarkTheme;
    if (name == "light") return new LightTheme;
    return nullptr;
}

bool Theme::highDpi() { return highDpiMode; }
double Theme::scale() { return highDpiMode ? 2.0 : 1.0; }
bool Theme::windowShadow() { return shadowOn; }
QString Theme::initialStyleName() { return initialStyle(); }
QPalette Theme::initialPalette() { return startPalette(); }
void detail::setHighDpiForTesting(bool on) { highDpiMode = on; }

void Theme::setHighDpi(bool on)
{
    if (ApplicationBase::highDpiScaling() || on == highDpiMode) return;
    highDpiMode = on;
    if (Theme* current = ApplicationBase::theme()) ApplicationBase::setTheme(Theme::create(current->name()));
}

QSize Theme::adjustedSize(const QSize& size, int px, const QSize& screen)
{
    if (screen.isValid()) {
        QSize limit(screen.width() * 9 / 10, screen.height() * 9 / 10);
        if (size.width() > 0) px = std::min(px, limit.width() * 11 / size.width());
        if (size.height() > 0) px = std::min(px, limit.height() * 11 / size.height());
    }
    if (px > 10) return QSize(px * size.width() / 11, px * size.height() / 11);
    return size;
}

void Theme::adjustDialogSize(QWidget* w)
{
    if (!w) return;
    QSize screen;
    if (QWidget* window = w->window())
        if (QWindow* handle = window->windowHandle())
            if (QScreen* s = handle->screen()) screen = s->size();
    w->resize(adjustedSize(w->size(), QFontInfo(w->font()).pixelSize(), screen));
}

QSize Theme::scaledSize(const QWidget* w, const QSize& size)
{
    int px = QFontInfo(w->font()).pixelSize();
    if (px > 10) return QSize(px * size.width() / 11, px * size.height() / 11);
    return size;
}

void ClassicTheme::apply()
{
    QApplication::setStyle(new ClassicStyle(QStyleFactory::create(Theme::initialStyleName())));
    QApplication::setPalette(Theme::initialPalette());
    qApp->setStyleSheet("");
}

void ModernTheme::loadStyleSheet(const QString& resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "Can't load stylesheet" << std::endl;
        return;
    }
    styleSheet = QString::fromUtf8(file.readAll());
}

void ModernTheme::apply()
{
    if (ApplicationBase::instance() &&
        !ApplicationBase::settings().value("main/window_shadow", true).toBool())
        shadowOn = false;
    QApplication::setStyle(new ModernStyle);
    QApplication::setPalette(palette);
    QPalette copy = QGuiApplication::palette();
    copy.setBrush(QPalette::Disabled, QPalette::Light, QBrush(Qt::transparent));
    QApplication::setPalette(copy, "QAbstractButton");
    QApplication::setPalette(copy, "QGroupBox");
    QApplication::setPalette(copy, "QLabel");
    qApp->setStyleSheet(expandStyleSheet(styleSheet));
}

QString ModernTheme::expandStyleSheet(const QString& raw) const
{
    QFontMetrics fm(QApplication::font());
    int percentWidth = fm.size(0, "100%").width();
    int smallIcon = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
    return expandStyleSheet(raw, fm.height(), scale(), percentWidth, smallIcon);
}

QString ModernTheme::expandStyleSheet(const QString& raw, int h, double s, int percentWidth,
                                      int smallIconSize) const
{
    QString result = raw;
    QHash<QString, QString> table;
    QRegularExpression decl("set (\\w+)\\s*\\=\\s*([^\\n]+)");
    auto it = decl.globalMatch(raw);
    while (it.hasNext()) {
        auto m = it.next();
        QString name = m.captured(1), value = m.captured(2);
        if (!name.isEmpty() && !value.isEmpty()) table.insert(name, value);
    }
    auto px = [](int v) { return QString("%1px").arg(v); };
    int input = even(static_cast<int>(h * 1.5));
    int radio = even(static_cast<int>(h * 1.3));
    int icon = std::min(static_cast<int>(s * 32), smallIconSize);
    int padding = static_cast<int>(std::max(2.0, h / 6.0));
    int margin = static_cast<int>(std::max(4.0, h * 0.25));
    table.insert("SIZE_ICON_NORMAL", px(static_cast<int>(s * 32)));
    table.insert("SIZE_ICON_SMALL", px(static_cast<int>(s * 16)));
    table.insert("SIZE_INPUT", px(input));
    table.insert("SIZE_CHECKBOX", px(input));
    table.insert("SIZE_SPINBOX", px(input));
    table.insert("SIZE_SPINBOX_ARROW", px(even(static_cast<int>(input / 2 - h * 0.1))));
    table.insert("SIZE_COMBOBOX", px(input));
    table.insert("SIZE_LINEEDIT", px(input));
    table.insert("SIZE_PUSHBUTTON", px(static_cast<int>(h * 1.4)));
    table.insert("SIZE_RADIOBUTTON", px(radio));
    table.insert("SIZE_RADIOBUTTON_HALF", px(radio / 2));
    table.insert("SIZE_SLIDER", px(even(static_cast<int>(h * 2))));
    table.insert("SIZE_SLIDER_HANDLE", px(even(static_cast<int>(h * 0.7))));
    table.insert("SIZE_SLIDER_GROOVE", px(static_cast<int>(s * 4)));
    table.insert("SIZE_SCROLLBAR", px(static_cast<int>(s * 15)));
    table.insert("SIZE_SCROLLBAR_BUTTON", px(static_cast<int>(s * 12)));
    table.insert("SIZE_SPLITTER", QString::number(s * 2, 'g', 6));
    table.insert("SIZE_SPLITTER_DIALOG", QString::number(s * 4, 'g', 6));
    table.insert("SIZE_SPLITTER_MAINWINDOW", QString::number(s * 2, 'g', 6));
    table.insert("SIZE_PROGRESSBAR", px(static_cast<int>(s * 8)));
    table.insert("SPACE_PROGRESSBAR_TEXT", px(static_cast<int>(percentWidth + s * 2)));
    table.insert("BORDER_RADIUS_PROGRESSBAR", px(static_cast<int>(s * 3)));
    table.insert("SPACE_MENU_ICON", px(icon + 2 * margin + 2 * padding));
    table.insert("PADDING_MENU_ICON", px(padding));
    table.insert("MARGIN_MENU_ICON", px(margin));
    table.insert("SPACE_TOOLBUTTON_ARROW", px(static_cast<int>(s * 11)));
    table.insert("url(", QString("url(%1/icon%2_").arg(imagePath() + "/interface").arg(static_cast<int>(s * 16)));

    auto pass = [&]() {
        for (auto e = table.constBegin(); e != table.constEnd(); ++e) {
            QRegularExpression word("\\b" + QRegularExpression::escape(e.key()) + "\\b");
            result.replace(word, e.value());
        }
    };
    pass();
    table.remove("url(");
    pass();
    return result;
}

void DarkTheme::apply()
{
    loadStyleSheet(":/resources/style_dark.css");
    auto all = [&](QPalette::ColorRole role, const char* color) { palette.setBrush(role, QBrush(QColor(color))); };
    auto disabled = [&](QPalette::ColorRole role, const char* color) {
        palette.setBrush(QPalette::Disabled, role, QBrush(QColor(color)));
    };
    all(QPalette::Window, "#282828");
    all(QPalette::WindowText, "#EEEEEE");
    all(QPalette::Base, "#404040");
    all(QPalette::AlternateBase, "#404040");
    all(QPalette::ToolTipBase, "#FFFCCE");
    all(QPalette::ToolTipText, "#000000");
    all(QPalette::Text, "#EEEEEE");
    all(QPalette::Button, "#6B6B6B");
    all(QPalette::ButtonText, "#EEEEEE");
    all(QPalette::BrightText, "#858585");
    all(QPalette::Light, "#858585");
    all(QPalette::Midlight, "#747474");
    all(QPalette::Mid, "#464646");
    all(QPalette::Dark, "#282828");
    all(QPalette::Highlight, "#9a9a9a");
    all(QPalette::HighlightedText, "#EEEEEE");
    all(QPalette::Link, "#33DC69");
    all(QPalette::LinkVisited, "#33DC69");
    disabled(QPalette::Window, "#2C2C2C");
    disabled(QPalette::WindowText, "#858585");
    disabled(QPalette::Base, "#2C2C2C");
    disabled(QPalette::AlternateBase, "#2C2C2C");
    disabled(QPalette::Button, "#393939");
    disabled(QPalette::Text, "#858585");
    disabled(QPalette::ButtonText, "#858585");
    ModernTheme::apply();
}

void LightTheme::apply()
{
    loadStyleSheet(":/resources/style_light.css");
    auto all = [&](QPalette::ColorRole role, const char* color) { palette.setBrush(role, QBrush(QColor(color))); };
    auto disabled = [&](QPalette::ColorRole role, const char* color) {
        palette.setBrush(QPalette::Disabled, role, QBrush(QColor(color)));
    };
    all(QPalette::Window, "#C5C5C5");
    all(QPalette::WindowText, "#000000");
    all(QPalette::Base, "#FFFFFF");
    all(QPalette::AlternateBase, "#FFFFFF");
    all(QPalette::ToolTipBase, "#FFFCCE");
    all(QPalette::ToolTipText, "#000000");
    all(QPalette::Text, "#000000");
    all(QPalette::Button, "#6B6B6B");
    all(QPalette::ButtonText, "#FFFFFF");
    all(QPalette::BrightText, "#000000");
    all(QPalette::Light, "#858585");
    all(QPalette::Midlight, "#747474");
    all(QPalette::Mid, "#464646");
    all(QPalette::Dark, "#282828");
    all(QPalette::Highlight, "#9a9a9a");
    all(QPalette::HighlightedText, "#000000");
    all(QPalette::Link, "#32DC69");
    all(QPalette::LinkVisited, "#32DC69");
    disabled(QPalette::Window, "#AAAAAA");
    disabled(QPalette::WindowText, "#858585");
    disabled(QPalette::Base, "#AAAAAA");
    disabled(QPalette::AlternateBase, "#AAAAAA");
    disabled(QPalette::Button, "#AAAAAA");
    disabled(QPalette::Text, "#858585");
    disabled(QPalette::ButtonText, "#858585");
    ModernTheme::apply();
}

} // namespace omb
