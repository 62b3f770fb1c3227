#pragma once
// The icon set of the user interface: every named icon of the current
// theme in every size the theme offers, reloaded when the theme changes,
// and the picture geometry of the icons drawn over the 3D view.

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

namespace omb {

struct IconGeometry {
    QRect rect;
    QPoint anchor;
};

class Icons : public QObject {
    Q_OBJECT
public:
    static Icons& instance();

    // The icon of a table name ("workspace", "folder_state", "logo", ...);
    // a null icon for an unknown name.
    QIcon icon(const QString& name) const { return icons_.value(name); }
    // The icon of a file name such as "console.png".
    QIcon iconForFile(const QString& fileName) const;

    void loadIcon(QIcon& icon, const QString& fileName, QIcon::Mode mode, QIcon::State state) const;
    void setIconGeometry(const QIcon& icon, const IconGeometry& g16, const IconGeometry& g32,
                         const IconGeometry& g64);
    void copyIconGeometry(const QIcon& target, const QIcon& source);
    IconGeometry iconGeometry(const QIcon& icon, const QSize& size) const;
    IconGeometry iconGeometry(const QIcon& icon, const QSize& size, QPainter* painter) const;

public slots:
    void loadIcons();

private:
    Icons();
    void loadGeometry();

    QHash<QString, QIcon> icons_;
    QHash<qint64, QMap<int, IconGeometry>> geometry_;
};

} // namespace omb
