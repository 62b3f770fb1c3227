#pragma once
// The look of the whole application: the classic theme keeps the platform's
// style, the dark and light themes install the modern style, a fixed palette
// and an expanded style sheet.

#include <QList>
#include <QPalette>
#include <QSize>
#include <QString>

class QWidget;

namespace omb {

class Theme {
public:
    virtual ~Theme() = default;
    virtual void apply() = 0;
    virtual bool isClassic() const { return false; }
    virtual QString name() const = 0;
    virtual QString settingsGroup() const;
    virtual QString imagePath() const;
    virtual int largeIconSize() const { return 32; }
    virtual int smallIconSize() const { return 16; }
    virtual QList<int> iconSizes() const { return {16, 32}; }
    virtual void aboutToRun() {}

    // Remembers the starting style and palette and decides the high-DPI mode;
    // throws std::runtime_error "Theme::init(): null application" without one.
    static void init();
    // "classic", "dark" or "light" (exact); null for any other name.
    static Theme* create(const QString& name);
    static bool highDpi();
    static double scale();
    static void setHighDpi(bool on);
    // Scales a dialog by its font (pixel size / 11) within 9/10 of its screen.
    static void adjustDialogSize(QWidget* w);
    static QSize scaledSize(const QWidget* w, const QSize& size);
    static bool windowShadow();

    static QString initialStyleName();
    static QPalette initialPalette();

    // Sizing rule of adjustDialogSize without the widget: the size for a
    // font pixel size px and a screen size (invalid when unknown).
    static QSize adjustedSize(const QSize& size, int px, const QSize& screen);
};

class ClassicTheme : public Theme {
public:
    void apply() override;
    bool isClassic() const override { return true; }
    QString name() const override { return "classic"; }
    QString settingsGroup() const override { return "main"; }
    QString imagePath() const override { return ":/resources/images"; }
};

class ModernTheme : public Theme {
public:
    void apply() override;
    int largeIconSize() const override { return highDpi() ? 64 : 32; }
    int smallIconSize() const override { return highDpi() ? 32 : 16; }
    QList<int> iconSizes() const override { return {16, 32, 64}; }

    // Expands "set NAME = value" declarations, computed sizes and url(...)
    // references of a raw style sheet; fontHeight is the application font's.
    QString expandStyleSheet(const QString& raw) const;
    QString expandStyleSheet(const QString& raw, int fontHeight, double scale, int percentWidth,
                             int smallIconSize) const;

protected:
    void loadStyleSheet(const QString& resource);

    QPalette palette;
    QString styleSheet;
};

class DarkTheme : public ModernTheme {
public:
    void apply() override;
    QString name() const override { return "dark"; }
};

class LightTheme : public ModernTheme {
public:
    void apply() override;
    QString name() const override { return "light"; }
};

namespace detail {
void setHighDpiForTesting(bool on);
}

} // namespace omb
