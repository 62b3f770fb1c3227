#include "apps/shell/console.h"

#include <QBoxLayout>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <mutex>
#include <stdexcept>

#include "apps/shell/application_base.h"
#include "apps/shell/file_dialogs.h"
#include "apps/shell/settings_store.h"
#include "base/log_capture.h"

namespace omb {

namespace {
AbstractConsole* theConsole = nullptr;
std::mutex styleMutex;

ConsoleStyle& installedStyle()
{
    static ConsoleStyle style;
    return style;
}
} // namespace

AbstractConsole::AbstractConsole()
{
    if (theConsole) throw std::runtime_error("AbstractConsole already exists");
    theConsole = this;
}

AbstractConsole::~AbstractConsole()
{
    if (theConsole == this) theConsole = nullptr;
}

void AbstractConsole::setLogSink(std::function<void(const QString&)>) {}
AbstractConsole* AbstractConsole::instance() { return theConsole; }

SimpleConsole::SimpleConsole(QWidget* parent) : edit_(new QPlainTextEdit(parent))
{
    edit_->setFrameShape(QFrame::StyledPanel);
    edit_->setFrameShadow(QFrame::Plain);
    edit_->setReadOnly(true);
    if (auto* app = ApplicationBase::instance())
        connect(app, &ApplicationBase::themeChanged, this, &SimpleConsole::onSettingsChanged);
    onSettingsChanged();
}

SimpleConsole::~SimpleConsole() = default;

void SimpleConsole::addToLayout(QBoxLayout* layout) { layout->addWidget(edit_, 0); }

void SimpleConsole::print(const QString& text, int type)
{
    ConsoleStyle style = consoleStyle();
    QColor color;
    if (type == 0) color = style.normalText;
    else if (type == 2) color = style.accentText;
    else if (type == 3) color = style.errorText;
    QTextCursor cursor = edit_->textCursor();
    cursor.movePosition(QTextCursor::End);
    edit_->setTextCursor(cursor);
    std::string html =
        logTextToHtml(text.toStdString(), color.isValid() ? color.name().toStdString() : std::string());
    cursor.insertHtml(QString::fromStdString(html));
    edit_->verticalScrollBar()->setValue(edit_->verticalScrollBar()->maximum());
}

void SimpleConsole::clear() { edit_->clear(); }

void SimpleConsole::save()
{
    QString name = FileDialogs::getSaveFileName(edit_->parentWidget(), QString(), QString(),
                                                "Text Files (*.txt);;All Files (*.*)");
    if (name.isEmpty()) return;
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    file.write(edit_->toPlainText().toUtf8());
}

QString SimpleConsole::text() const { return edit_->toPlainText(); }

void SimpleConsole::onSettingsChanged()
{
    ConsoleStyle style = consoleStyle();
    QString background = style.background.isValid() ? "background: " + style.background.name() + ";" : QString();
    QString border;
    if (style.border.isValid())
        border = style.border == QColor(Qt::transparent) ? QString("border: 0px;")
                                                          : "border: 1px solid " + style.border.name() + ";";
    edit_->setStyleSheet("QPlainTextEdit {" + background + border + "}");
    edit_->document()->setMaximumBlockCount(style.maxLines);
}

SimpleConsole* SimpleConsoleFactory::create(QWidget* parent) { return new SimpleConsole(parent); }

std::vector<std::shared_ptr<AbstractConsoleFactory>>& consoleFactories()
{
    static std::vector<std::shared_ptr<AbstractConsoleFactory>> factories;
    return factories;
}

void setConsoleStyle(const ConsoleStyle& style)
{
    {
        std::lock_guard<std::mutex> lock(styleMutex);
        installedStyle() = style;
    }
    if (theConsole) theConsole->onSettingsChanged();
}

ConsoleStyle consoleStyle()
{
    std::lock_guard<std::mutex> lock(styleMutex);
    return installedStyle();
}

void loadConsoleFontSize(SettingsStore& store, ConsoleStyle& style)
{
    style.fontSize = store.value("main/console/font_size", style.fontSize).toInt();
}

void storeConsoleFontSize(SettingsStore& store, const ConsoleStyle& style)
{
    store.setValue("main/console/font_size", style.fontSize);
}

} // namespace omb
