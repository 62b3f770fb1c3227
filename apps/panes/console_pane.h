#pragma once
// The dock pane that shows the program's log and appends it to the log file
// when logging to a file is enabled.

#include <QDockWidget>
#include <QString>

class QAction;
class QToolBar;
class QVBoxLayout;

namespace omb {

class AbstractConsole;

class ConsolePane : public QDockWidget {
    Q_OBJECT
public:
    explicit ConsolePane(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~ConsolePane() override;

    static ConsolePane* instance();

    void createConsole();
    void updateLogPath();
    void retranslate();
    AbstractConsole* console() const { return console_; }
    const QString& logPath() const { return logPath_; }

public slots:
    void onClear();
    void onSave();
    void onStdReceived(const QString& text, int type);

protected:
    void changeEvent(QEvent* event) override;

private:
    void appendToLog(const QString& text);

    AbstractConsole* console_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* clearAction_ = nullptr;
    QString logPath_;
};

} // namespace omb
