#include "apps/panes/console_pane.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QToolBar>
#include <QVBoxLayout>

#include <iostream>
#include <stdexcept>

#include "apps/shell/application_base.h"
#include "apps/shell/console.h"
#include "apps/shell/icons.h"
#include "apps/shell/preferences.h"
#include "apps/widgets/messages.h"
#include "base/log_capture.h"

namespace omb {

namespace {
ConsolePane* thePane = nullptr;
}

ConsolePane::ConsolePane(QWidget* parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    thePane = this;
    layout_ = new QVBoxLayout;
    layout_->setSpacing(0);
    layout_->setContentsMargins(0, 0, 0, 0);
    toolbar_ = new QToolBar;
    toolbar_->setWindowTitle("Actions");
    layout_->addWidget(toolbar_);
    auto* content = new QWidget;
    content->setLayout(layout_);
    setWidget(content);

    saveAction_ = new QAction(toolbar_);
    clearAction_ = new QAction(toolbar_);
    toolbar_->addAction(saveAction_);
    toolbar_->addAction(clearAction_);
    connect(saveAction_, &QAction::triggered, this, [this] { runGuardedAction(saveAction_, [this] { onSave(); }); });
    connect(clearAction_, &QAction::triggered, this, [this] { runGuardedAction(clearAction_, [this] { onClear(); }); });

    if (auto* app = ApplicationBase::instance()) {
        connect(app, &ApplicationBase::outputReceived, this, &ConsolePane::onStdReceived, Qt::QueuedConnection);
        if (app->stdoutInterceptor()) app->stdoutInterceptor()->setEcho(false);
        if (app->stderrInterceptor()) app->stderrInterceptor()->setEcho(false);
    }
    retranslate();
    updateLogPath();
    setObjectName("ConsolePane");
    createConsole();
}

ConsolePane::~ConsolePane()
{
    delete console_;
    if (thePane == this) thePane = nullptr;
    if (auto* app = ApplicationBase::instance()) {
        if (app->stdoutInterceptor()) app->stdoutInterceptor()->setEcho(true);
        if (app->stderrInterceptor()) app->stderrInterceptor()->setEcho(true);
    }
}

ConsolePane* ConsolePane::instance() { return thePane; }

void ConsolePane::createConsole()
{
    delete console_;
    console_ = nullptr;
    while (layout_->count() > 1) {
        QLayoutItem* item = layout_->takeAt(1);
        delete item->widget();
        delete item;
    }
    bool rich = preferences().enableRichConsole;
    bool failed = false;
    for (const auto& factory : consoleFactories()) {
        if (factory->isRich() && !rich) continue;
        try {
            AbstractConsole* console = factory->createConsole(widget());
            console->addToLayout(layout_);
            console->setLogSink([this](const QString& text) { appendToLog(text); });
            console_ = console;
            break;
        } catch (const std::runtime_error& e) {
            std::cerr << e.what() << std::endl;
            failed = true;
        }
    }
    if (failed) std::cerr << "Construction of rich console failed - using simple console" << std::endl;
}

void ConsolePane::updateLogPath()
{
    const Preferences& p = preferences();
    logPath_ = p.logEnable ? p.logPath : QString();
}

void ConsolePane::retranslate()
{
    setWindowTitle(tr("Console"));
    toggleViewAction()->setStatusTip(tr("Show or hide Console pane"));
    Icons& icons = Icons::instance();
    saveAction_->setText(tr("Save Log"));
    saveAction_->setStatusTip(tr("Save log as a text file"));
    saveAction_->setIcon(icons.icon("save"));
    clearAction_->setText(tr("Clear Log"));
    clearAction_->setStatusTip(tr("Clear log contents"));
    clearAction_->setIcon(icons.icon("bin_empty"));
}

void ConsolePane::onClear()
{
    if (console_) console_->clear();
}

void ConsolePane::onSave()
{
    if (console_) console_->save();
}

void ConsolePane::appendToLog(const QString& text)
{
    if (logPath_.isEmpty()) return;
    QFile file(logPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    file.write(text.toUtf8());
}

void ConsolePane::onStdReceived(const QString& text, int type)
{
    if (text.isEmpty()) return;
    appendToLog(text);
    if (console_) console_->print(text, type == 1 ? 3 : 1);
}

void ConsolePane::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDockWidget::changeEvent(event);
}

} // namespace omb
