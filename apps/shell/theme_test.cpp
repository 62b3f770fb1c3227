#include "apps/shell/theme.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QWidget>

#include <memory>

#include "apps/shell/console.h"

namespace omb {
namespace {

TEST(Theme, CreatesThemesByExactName)
{
    std::unique_ptr<Theme> dark(Theme::create("dark"));
    std::unique_ptr<Theme> classic(Theme::create("classic"));
    ASSERT_TRUE(dark && classic);
    EXPECT_EQ(Theme::create("Dark"), nullptr);
    EXPECT_EQ(dark->settingsGroup(), "main/dark");
    EXPECT_EQ(classic->settingsGroup(), "main");
    EXPECT_EQ(std::unique_ptr<Theme>(Theme::create("light"))->imagePath(), ":/resources/images/light");
    EXPECT_EQ(classic->imagePath(), ":/resources/images");
    EXPECT_EQ(dark->iconSizes(), (QList<int>{16, 32, 64}));
    EXPECT_EQ(dark->largeIconSize(), 32);
}

TEST(Theme, AdjustsDialogSizesByFontWithinTheScreen)
{
    EXPECT_EQ(Theme::adjustedSize(QSize(400, 300), 22, QSize(1920, 1080)), QSize(800, 600));
    EXPECT_EQ(Theme::adjustedSize(QSize(400, 300), 10, QSize(1920, 1080)), QSize(400, 300));
    QSize huge = Theme::adjustedSize(QSize(400, 300), 200, QSize(1920, 1080));
    EXPECT_LE(huge.width(), 1728);
    EXPECT_LE(huge.height(), 972);
}

struct Sheet : DarkTheme {
    using ModernTheme::expandStyleSheet;
};

TEST(ModernTheme, ExpandsDeclarationsSizesAndImages)
{
    Sheet theme;
    QString raw = "/*\nset BG_INPUT = #404040\nset BG_COMBOBOX_LIST = BG_INPUT\nset SIZE_SCROLLBAR = 15px\n"
                  "set BG_BUTTON_PRESSED = #33DC69 \nset TEXT = #EEEEEE\n*/\n"
                  "QComboBox { background: BG_COMBOBOX_LIST; height: SIZE_INPUT; }\n"
                  "QSlider::handle { margin: -SIZE_SLIDER_HANDLE 0px; }\n"
                  "QTextEdit, QLabel { color: TEXT; } QLabel { color: TEXT_TITLE; }\n"
                  "QCheckBox::indicator { image: url(checked.png); } QSplitter { qproperty-handleWidth: SIZE_SPLITTER_DIALOG; }\n"
                  "QPushButton:pressed { background: BG_BUTTON_PRESSED; }\n";
    QString out = theme.expandStyleSheet(raw, 16, 1.0, 30, 16);
    EXPECT_TRUE(out.contains("background: #404040; height: 24px;")) << out.toStdString();
    EXPECT_TRUE(out.contains("margin: -12px 0px;"));
    EXPECT_TRUE(out.contains("QTextEdit, QLabel { color: #EEEEEE; } QLabel { color: TEXT_TITLE; }"));
    EXPECT_TRUE(out.contains("url(:/resources/images/dark/interface/icon16_checked.png)"));
    EXPECT_TRUE(out.contains("qproperty-handleWidth: 4;"));
    EXPECT_TRUE(out.contains("background: #33DC69 ;"));
    QString big = theme.expandStyleSheet("a { width: SIZE_SCROLLBAR; image: url(x.png); }", 13, 2.0, 30, 32);
    EXPECT_EQ(big, "a { width: 30px; image: url(:/resources/images/dark/interface/icon32_x.png); }");
    EXPECT_EQ(theme.expandStyleSheet("SIZE_INPUT SIZE_SPINBOX_ARROW SIZE_PUSHBUTTON SIZE_RADIOBUTTON SIZE_SLIDER", 13,
                                     1.0, 30, 16),
              "20px 8px 18px 16px 26px");
}

TEST(SimpleConsole, ColoursTextByKindAndFollowsTheStyle)
{
    QWidget parent;
    SimpleConsoleFactory factory;
    std::unique_ptr<SimpleConsole> console(factory.create(&parent));
    EXPECT_THROW(factory.create(&parent), std::runtime_error);
    console->print("plain\n", 1);
    console->print("2024-01-02 03:04:05 failed\n", 3);
    EXPECT_EQ(console->text(), "plain\n2024-01-02 03:04:05 failed\n");
    ConsoleStyle style;
    style.background = QColor("#464646");
    style.border = QColor(Qt::transparent);
    style.maxLines = 7;
    ConsoleStyle previous = consoleStyle();
    setConsoleStyle(style);
    EXPECT_EQ(console->edit()->styleSheet(), "QPlainTextEdit {background: #464646;border: 0px;}");
    EXPECT_EQ(console->edit()->document()->maximumBlockCount(), 7);
    setConsoleStyle(ConsoleStyle());
    EXPECT_EQ(console->edit()->styleSheet(), "QPlainTextEdit {}");
    setConsoleStyle(previous);
    console->clear();
    EXPECT_EQ(console->text(), "");
}

} // namespace
} // namespace omb

namespace omb {
namespace {

TEST(ModernTheme, DarkAndLightSheetsShareTheirRules)
{
    auto read = [](const char* path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        return QString::fromUtf8(file.readAll());
    };
    const QString dark = read(":/resources/style_dark.css");
    const QString light = read(":/resources/style_light.css");
    const int darkEnd = dark.indexOf("*/");
    const int lightEnd = light.indexOf("*/");
    ASSERT_GT(darkEnd, 0);
    ASSERT_GT(lightEnd, 0);
    EXPECT_EQ(dark.mid(darkEnd), light.mid(lightEnd));
    EXPECT_TRUE(dark.mid(darkEnd).contains("QMainWindow { background: BG_MAINWINDOW; }"));
    for (const QString& sheet : {dark, light}) {
        EXPECT_TRUE(sheet.left(sheet.indexOf("*/")).contains("set BG_MAINWINDOW = "));
        EXPECT_TRUE(sheet.contains("set SIZE_TOOLBAR_EXTENSION = 8px"));
    }
}

} // namespace
} // namespace omb
