// Draws the application's icons and application icons as PNG files, copies
// the style sheets beside them and writes the resource list for rcc.
// Usage: omb_make_icons <output folder> <style sheet>...

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

#include "apps/shell/icon_names.h"

namespace {

struct Style {
    QColor stroke;
    QColor accent;
};

// Icons of the interface folder used by the style sheets and the frame.
const char* const kInterfaceIcons[] = {
    "checked",  "unchecked",      "radio_checked",  "radio_unchecked", "arrow_down",     "arrow_up",
    "arrow_left", "arrow_right",  "branch_closed",  "branch_open",     "close",          "close_active",
    "minimize", "minimize_active", "maximize",      "maximize_active", "toolbar_more_h", "toolbar_more_v",
    "undock",   "undock_active",
};

bool has(const QString& name, const char* word) { return name.contains(QLatin1String(word)); }

QColor paletteColor(const QString& name, const Style& st)
{
    if (has(name, "blue")) return QColor(60, 110, 230);
    if (has(name, "yellow")) return QColor(235, 200, 40);
    if (has(name, "cyan")) return QColor(40, 200, 220);
    return st.accent;
}

void drawArrow(QPainter& p, double s, int direction)
{
    QPolygonF tri;
    tri << QPointF(0.3 * s, 0.2 * s) << QPointF(0.75 * s, 0.5 * s) << QPointF(0.3 * s, 0.8 * s);
    p.save();
    p.translate(s / 2, s / 2);
    p.rotate(90.0 * direction);
    p.translate(-s / 2, -s / 2);
    p.drawPolygon(tri);
    p.restore();
}

void drawGlyph(QPainter& p, const QString& name, double s, const Style& st)
{
    QPen pen(st.stroke, std::max(1.0, s / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    double m = s * 0.18;
    QRectF box(m, m, s - 2 * m, s - 2 * m);
    if (has(name, "palette") || has(name, "color_wheel")) {
        p.setBrush(paletteColor(name, st));
        p.drawEllipse(box);
    } else if (has(name, "cross") || has(name, "delete") || has(name, "cancel") || has(name, "close") ||
               has(name, "bin_empty")) {
        if (has(name, "cross_")) p.setPen(QPen(paletteColor(name, st), pen.widthF() * 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(box.topLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomLeft());
    } else if (has(name, "minimize")) {
        p.drawLine(QPointF(m, s - m), QPointF(s - m, s - m));
    } else if (has(name, "maximize") || has(name, "undock")) {
        p.drawRect(box);
    } else if (has(name, "add") || name == "new" || has(name, "zoom_in") || has(name, "time_add")) {
        p.drawLine(QPointF(s / 2, m), QPointF(s / 2, s - m));
        p.drawLine(QPointF(m, s / 2), QPointF(s - m, s / 2));
    } else if (has(name, "zoom_out") || has(name, "magnifier") || has(name, "find")) {
        p.drawEllipse(QRectF(m, m, s * 0.45, s * 0.45));
        p.drawLine(QPointF(s * 0.55, s * 0.55), QPointF(s - m, s - m));
    } else if (has(name, "arrow_left") || name == "prev" || has(name, "rotate_left")) {
        p.setBrush(st.stroke);
        drawArrow(p, s, 2);
    } else if (has(name, "arrow_up")) {
        p.setBrush(st.stroke);
        drawArrow(p, s, 3);
    } else if (has(name, "arrow_down") || has(name, "branch_open") || has(name, "toolbar_more_v")) {
        p.setBrush(st.stroke);
        drawArrow(p, s, 1);
    } else if (has(name, "arrow_right") || name == "next" || has(name, "control_play") ||
               has(name, "branch_closed") || has(name, "toolbar_more_h") || has(name, "rotate_right")) {
        p.setBrush(has(name, "control_play") ? QColor(51, 220, 105) : st.stroke);
        drawArrow(p, s, 0);
    } else if (has(name, "pause")) {
        p.setBrush(st.stroke);
        p.drawRect(QRectF(s * 0.28, m, s * 0.14, s - 2 * m));
        p.drawRect(QRectF(s * 0.58, m, s * 0.14, s - 2 * m));
    } else if (has(name, "stop")) {
        p.setBrush(st.stroke);
        p.drawRect(box);
    } else if (has(name, "folder") || name == "open" || has(name, "open_recent")) {
        QPainterPath path;
        path.moveTo(m, s * 0.3);
        path.lineTo(s * 0.42, s * 0.3);
        path.lineTo(s * 0.5, s * 0.38);
        path.lineTo(s - m, s * 0.38);
        path.lineTo(s - m, s - m);
        path.lineTo(m, s - m);
        path.closeSubpath();
        p.setBrush(QColor(230, 180, 60));
        p.drawPath(path);
    } else if (has(name, "save")) {
        p.setBrush(st.accent);
        p.drawRect(box);
        p.setBrush(st.stroke);
        p.drawRect(QRectF(s * 0.32, m, s * 0.36, s * 0.25));
    } else if (has(name, "tick") || has(name, "enable") || name == "checked" || has(name, "radio_checked")) {
        p.setPen(QPen(QColor(51, 220, 105), pen.widthF() * 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF() << QPointF(m, s * 0.55) << QPointF(s * 0.42, s - m) << QPointF(s - m, m));
    } else if (name == "unchecked" || has(name, "radio_unchecked") || has(name, "disable")) {
        p.drawRect(box);
    } else if (has(name, "info") || has(name, "about") || has(name, "help") || has(name, "details")) {
        p.setBrush(QColor(60, 120, 220));
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, pen.widthF() * 1.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s * 0.45), QPointF(s / 2, s * 0.7));
        p.drawPoint(QPointF(s / 2, s * 0.32));
    } else if (has(name, "error")) {
        p.setBrush(QColor(225, 70, 50));
        p.drawPolygon(QPolygonF() << QPointF(s / 2, m) << QPointF(s - m, s - m) << QPointF(m, s - m));
        p.setPen(QPen(Qt::white, pen.widthF(), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s * 0.42), QPointF(s / 2, s * 0.62));
    } else if (has(name, "undo") || has(name, "redo") || has(name, "refresh") || has(name, "clockwise") ||
               has(name, "update") || has(name, "convert")) {
        p.drawArc(box, 30 * 16, 280 * 16);
    } else if (has(name, "marker") || has(name, "fiducial") || has(name, "checkpoint") || has(name, "vertex")) {
        p.setBrush(has(name, "inactive") || has(name, "disabled") ? QColor(150, 150, 150) : QColor(60, 170, 240));
        QPainterPath pin;
        pin.moveTo(s / 2, s - m);
        pin.lineTo(m, s * 0.4);
        pin.arcTo(QRectF(m, m, s - 2 * m, s * 0.5), 180, -180);
        pin.closeSubpath();
        p.drawPath(pin);
    } else if (has(name, "mesh") || has(name, "view_") || has(name, "tiled_model") || has(name, "model") ||
               has(name, "shade") || has(name, "region")) {
        QPolygonF tri;
        tri << QPointF(s / 2, m) << QPointF(s - m, s - m) << QPointF(m, s - m);
        if (has(name, "textured")) p.setBrush(QColor(200, 140, 80));
        else if (has(name, "solid") || has(name, "shaded")) p.setBrush(st.accent);
        p.drawPolygon(tri);
        p.drawLine(QPointF(s / 2, m), QPointF(s / 2, s - m));
    } else if (has(name, "camera") || has(name, "photo") || has(name, "video") || has(name, "sensor")) {
        p.drawRoundedRect(QRectF(m, s * 0.3, s - 2 * m, s * 0.5), s * 0.08, s * 0.08);
        p.drawEllipse(QPointF(s / 2, s * 0.55), s * 0.14, s * 0.14);
    } else if (has(name, "chunk") || has(name, "workspace")) {
        p.setBrush(has(name, "disabled") ? QColor(150, 150, 150) : st.accent);
        p.drawRect(QRectF(m, s * 0.3, s * 0.5, s * 0.5));
        p.drawRect(QRectF(s * 0.32, m, s * 0.5, s * 0.5));
    } else if (has(name, "console")) {
        p.drawRect(box);
        p.drawPolyline(QPolygonF() << QPointF(s * 0.3, s * 0.38) << QPointF(s * 0.45, s * 0.5)
                                   << QPointF(s * 0.3, s * 0.62));
    } else if (has(name, "brush") || name == "edit" || has(name, "eraser") || has(name, "draw")) {
        p.drawLine(QPointF(m, s - m), QPointF(s - m, m));
        p.setBrush(st.accent);
        p.drawEllipse(QPointF(m + s * 0.08, s - m - s * 0.08), s * 0.1, s * 0.1);
    } else if (has(name, "pointer") || has(name, "trackball")) {
        p.setBrush(st.stroke);
        p.drawPolygon(QPolygonF() << QPointF(m, m) << QPointF(s - m, s * 0.55) << QPointF(s * 0.5, s * 0.58)
                                  << QPointF(s * 0.38, s - m));
    } else {
        // A framed square with a pattern of dots that differs from name to name.
        p.drawRoundedRect(box, s * 0.12, s * 0.12);
        uint h = qHash(name);
        p.setBrush(st.stroke);
        double cell = box.width() / 3.0;
        for (int i = 0; i < 9; ++i)
            if (h & (1u << i))
                p.drawEllipse(QPointF(box.left() + cell * (i % 3 + 0.5), box.top() + cell * (i / 3 + 0.5)),
                              cell * 0.22, cell * 0.22);
    }
}

QImage drawIcon(const QString& name, int size, const Style& st)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawGlyph(p, name, size, st);
    return image;
}

QImage drawAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF r(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor(250, 220, 120));
    g.setColorAt(1, QColor(40, 40, 60));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r);
    p.setBrush(QColor(51, 220, 105));
    p.drawEllipse(QRectF(size * 0.55, size * 0.2, size * 0.22, size * 0.22));
    return image;
}

QImage drawCrosshair(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QPen(Qt::white, std::max(1, size / 16)));
    p.drawLine(size / 2, 0, size / 2, size);
    p.drawLine(0, size / 2, size, size / 2);
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: omb_make_icons <output folder> <style sheet>...\n");
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath("images/dark/interface");
    out.mkpath("images/light/interface");
    QStringList files;
    auto save = [&](const QImage& image, const QString& relative, const QString& alias) {
        if (!image.save(out.filePath(relative))) {
            std::fprintf(stderr, "Can't write %s\n", qPrintable(out.filePath(relative)));
            std::exit(1);
        }
        files << QString("<file alias=\"%1\">%2</file>").arg(alias, relative);
    };

    QStringList names;
    for (const char* n : omb::kIconNames) names << n;
    for (const auto& t : omb::kTwoStateIcons) names << t[1] << t[2];
    names.removeDuplicates();

    const Style classic{QColor(50, 50, 50), QColor(90, 140, 210)};
    const Style dark{QColor(225, 225, 225), QColor(110, 110, 110)};
    const Style light{QColor(40, 40, 40), QColor(190, 190, 190)};
    for (const QString& name : names) {
        for (int size : {16, 32}) {
            QString file = QString("images/icon%1_%2.png").arg(size).arg(name);
            save(drawIcon(name, size, classic), file, "resources/" + file);
        }
        for (int size : {16, 32, 64}) {
            for (auto [theme, st] : {std::pair<const char*, Style>{"dark", dark}, {"light", light}}) {
                QString file = QString("images/%1/icon%2_%3.png").arg(theme).arg(size).arg(name);
                save(drawIcon(name, size, st), file, "resources/" + file);
            }
        }
    }
    for (auto [theme, st] : {std::pair<const char*, Style>{"dark", dark}, {"light", light}}) {
        for (const char* n : kInterfaceIcons) {
            for (int size : {16, 32}) {
                Style use = st;
                if (QString(n).endsWith("_active")) use.stroke = QColor(51, 220, 105);
                QString file = QString("images/%1/interface/icon%2_%3.png").arg(theme).arg(size).arg(n);
                save(drawIcon(n, size, use), file, "resources/" + file);
            }
        }
        for (int size : {32, 64}) {
            QString file = QString("images/%1/interface/icon%2_logo.png").arg(theme).arg(size);
            save(drawAppIcon(size), file, "resources/" + file);
        }
    }
    for (int size : {32, 64}) {
        QString file = QString("images/icon%1_crosshair.png").arg(size);
        save(drawCrosshair(size), file, "resources/" + file);
    }
    for (int size : {16, 32, 48, 64, 128}) {
        QString file = QString("images/app_icon%1.png").arg(size);
        save(drawAppIcon(size), file, file);
    }
    save(drawAppIcon(128), "images/app_icon_mac128.png", "images/app_icon_mac128.png");

    for (int i = 2; i < argc; ++i) {
        QFileInfo info(QString::fromLocal8Bit(argv[i]));
        QString target = out.filePath(info.fileName());
        QFile::remove(target);
        if (!QFile::copy(info.absoluteFilePath(), target)) {
            std::fprintf(stderr, "Can't copy %s\n", argv[i]);
            return 1;
        }
        files << QString("<file alias=\"resources/%1\">%1</file>").arg(info.fileName());
    }

    QFile qrc(out.filePath("ombrasque.qrc"));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Text)) return 1;
    QTextStream s(&qrc);
    s << "<RCC>\n<qresource prefix=\"/\">\n";
    for (const QString& f : files) s << f << "\n";
    s << "</qresource>\n</RCC>\n";
    return 0;
}
