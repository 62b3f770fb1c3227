#include "apps/shell/icons.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

#include "apps/shell/application_base.h"
#include "apps/shell/icon_names.h"
#include "apps/shell/theme.h"

namespace omb {

Icons& Icons::instance()
{
    static Icons* icons = new Icons;
    return *icons;
}

Icons::Icons()
{
    loadIcons();
    if (auto* app = ApplicationBase::instance()) connect(app, &ApplicationBase::themeChanged, this, &Icons::loadIcons);
}

QIcon Icons::iconForFile(const QString& fileName) const
{
    QString name = fileName;
    if (name.endsWith(".png")) name.chop(4);
    return icon(name);
}

void Icons::loadIcon(QIcon& icon, const QString& fileName, QIcon::Mode mode, QIcon::State state) const
{
    QString prefix = ApplicationBase::themeImagePath() + "/icon%1_";
    QList<int> sizes;
    if (ApplicationBase::highDpiScaling()) sizes = ApplicationBase::themeIconSizes();
    else sizes = {ApplicationBase::themeSmallIconSize(), ApplicationBase::themeLargeIconSize()};
    for (int size : sizes) icon.addFile(prefix.arg(size) + fileName, QSize(), mode, state);
}

void Icons::loadIcons()
{
    for (const char* name : kIconNames) {
        QIcon icon;
        loadIcon(icon, QString(name) + ".png", QIcon::Normal, QIcon::Off);
        icons_[name] = icon;
    }
    for (const auto& t : kTwoStateIcons) {
        QIcon icon;
        loadIcon(icon, QString(t[1]) + ".png", QIcon::Normal, QIcon::Off);
        loadIcon(icon, QString(t[2]) + ".png", QIcon::Normal, QIcon::On);
        icons_[t[0]] = icon;
    }
    QIcon aboutAlt, errorAlt;
    loadIcon(aboutAlt, "about.png", QIcon::Normal, QIcon::Off);
    loadIcon(errorAlt, "error.png", QIcon::Normal, QIcon::Off);
    icons_["about_alt"] = aboutAlt;
    icons_["error_alt"] = errorAlt;

    QIcon crosshair;
    crosshair.addPixmap(QPixmap(":/resources/images/icon32_crosshair.png"));
    crosshair.addPixmap(QPixmap(":/resources/images/icon64_crosshair.png"));
    icons_["crosshair"] = crosshair;
    QString interface = ApplicationBase::themeImagePath() + "/interface/icon%1_";
    for (const char* name : {"toolbar_more_h", "toolbar_more_v"}) {
        QIcon icon;
        icon.addFile(interface.arg(ApplicationBase::themeSmallIconSize()) + name + ".png");
        icons_[name] = icon;
    }
    QIcon logo;
    logo.addFile(interface.arg(32) + "logo.png");
    logo.addFile(interface.arg(64) + "logo.png");
    icons_["logo"] = logo;
    loadGeometry();
}

void Icons::setIconGeometry(const QIcon& icon, const IconGeometry& g16, const IconGeometry& g32,
                            const IconGeometry& g64)
{
    auto& entries = geometry_[icon.cacheKey()];
    if (!g16.rect.isEmpty()) entries[16] = g16;
    if (!g32.rect.isEmpty()) entries[32] = g32;
    if (!g64.rect.isEmpty()) entries[64] = g64;
}

void Icons::copyIconGeometry(const QIcon& target, const QIcon& source)
{
    auto it = geometry_.constFind(source.cacheKey());
    geometry_[target.cacheKey()] = it == geometry_.constEnd() ? QMap<int, IconGeometry>() : it.value();
}

void Icons::loadGeometry()
{
    auto g = [](int x, int y, int w, int h, int ax, int ay) { return IconGeometry{QRect(x, y, w, h), QPoint(ax, ay)}; };
    IconGeometry none;
    QString theme = ApplicationBase::theme() ? ApplicationBase::theme()->name() : QString();
    auto copy = [&](const char* target, const char* source) { copyIconGeometry(icons_[target], icons_[source]); };
    if (theme == "classic") {
        setIconGeometry(icons_["cameras"], g(0, 0, 16, 16, 1, 15), g(0, 0, 32, 32, 4, 32), none);
        setIconGeometry(icons_["marker"], g(0, 0, 16, 16, 1, 15), g(1, 0, 31, 32, 4, 30), none);
        setIconGeometry(icons_["marker_inactive"], g(4, 0, 8, 16, 8, 15), g(8, 0, 17, 32, 17, 30), none);
        copy("marker_pinned", "marker");
        copy("marker_tool", "marker");
    } else if (theme == "light" || theme == "dark") {
        setIconGeometry(icons_["cameras"], g(0, 0, 16, 16, 1, 15), g(0, 0, 32, 32, 4, 30), g(10, 9, 43, 46, 13, 54));
        setIconGeometry(icons_["marker"], g(0, 0, 15, 16, 1, 15), g(5, 4, 22, 23, 6, 26), g(10, 9, 43, 46, 13, 54));
        copy("marker_inactive", "marker");
        copy("marker_pinned", "marker");
        copy("marker_tool", "marker");
    }
    setIconGeometry(icons_["fiducial"], g(1, 1, 11, 15, 1, 15), g(6, 6, 16, 21, 6, 26), none);
    copy("fiducial_pinned", "fiducial");
    copy("fiducial_inactive", "fiducial");
    setIconGeometry(icons_["checkpoint"], g(0, 0, 15, 16, 8, 15), g(5, 4, 22, 23, 16, 26), g(10, 9, 43, 46, 32, 54));
    copy("checkpoint_inactive", "checkpoint");
    copy("checkpoint_pinned", "checkpoint");
    setIconGeometry(icons_["marker_point"], g(4, 4, 8, 8, 8, 7), g(9, 9, 13, 13, 15, 15), none);
    setIconGeometry(icons_["marker_point_active"], g(3, 3, 10, 10, 8, 7), g(9, 9, 13, 13, 15, 15), none);
    setIconGeometry(icons_["vertex"], g(3, 3, 10, 10, 8, 7), g(9, 9, 13, 13, 15, 15), none);
    setIconGeometry(icons_["vertex_active"], g(3, 3, 10, 10, 8, 7), g(9, 9, 13, 13, 15, 15), none);
}

IconGeometry Icons::iconGeometry(const QIcon& icon, const QSize& size) const
{
    if (size.width() <= 0) return IconGeometry{QRect(0, 0, 0, 0), QPoint(0, 0)};
    IconGeometry fallback{QRect(0, 0, size.width() - 1, size.height() - 1), QPoint(0, 0)};
    auto it = geometry_.constFind(icon.cacheKey());
    if (it == geometry_.constEnd() || it->isEmpty()) return fallback;
    auto entry = it->lowerBound(size.width());
    if (entry == it->constEnd()) entry = std::prev(it->constEnd());
    IconGeometry g = entry.value();
    if (g.rect.isEmpty()) return fallback;
    if (entry.key() == size.width()) return g;
    double f = static_cast<double>(size.width()) / entry.key();
    auto r = [f](int v) { return static_cast<int>(std::round(v * f)); };
    return IconGeometry{QRect(r(g.rect.x()), r(g.rect.y()), r(g.rect.width()), r(g.rect.height())),
                        QPoint(r(g.anchor.x()), r(g.anchor.y()))};
}

IconGeometry Icons::iconGeometry(const QIcon& icon, const QSize& size, QPainter* painter) const
{
    if (!QCoreApplication::testAttribute(Qt::AA_UseHighDpiPixmaps) || !painter || !painter->device())
        return iconGeometry(icon, size);
    double ratio = painter->device()->devicePixelRatioF();
    IconGeometry g = iconGeometry(icon, QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
    auto r = [ratio](int v) { return static_cast<int>(std::round(v / ratio)); };
    return IconGeometry{QRect(r(g.rect.x()), r(g.rect.y()), r(g.rect.width()), r(g.rect.height())),
                        QPoint(r(g.anchor.x()), r(g.anchor.y()))};
}

} // namespace omb
