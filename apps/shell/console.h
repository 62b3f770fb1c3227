#pragma once
// The console: the text view inside the console pane that shows everything
// written to standard output and standard error, reached through factories.

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QBoxLayout;
class QPlainTextEdit;
class QWidget;

namespace omb {

class SettingsStore;

struct ConsoleStyle {
    QColor background;
    QColor border;
    QColor highlight;
    QColor normalText{0, 0, 0, 255};
    QColor errorText{163, 21, 21, 255};
    QColor secondaryText{0, 0, 255, 255};
    QColor accentText{0, 128, 0, 255};
    int fontSize = -1;
    int maxLines = 100000;
};

class AbstractConsole;

class AbstractConsoleFactory {
public:
    virtual ~AbstractConsoleFactory() = default;
    virtual AbstractConsole* createConsole(QWidget* parent) = 0;
    virtual bool isRich() const { return false; }
};

// At most one console exists at a time; a second one throws
// std::runtime_error "AbstractConsole already exists".
class AbstractConsole {
public:
    AbstractConsole();
    virtual ~AbstractConsole();
    AbstractConsole(const AbstractConsole&) = delete;
    AbstractConsole& operator=(const AbstractConsole&) = delete;

    virtual void addToLayout(QBoxLayout* layout) = 0;
    // type 0 normal, 2 accent, 3 error; others in the view's own colour.
    virtual void print(const QString& text, int type) = 0;
    virtual void clear() = 0;
    virtual void save() = 0;
    virtual QString text() const = 0;
    virtual void setLogSink(std::function<void(const QString&)> sink);
    virtual void onSettingsChanged() {}

    static AbstractConsole* instance();
};

class SimpleConsole : public QObject, public AbstractConsole {
    Q_OBJECT
public:
    explicit SimpleConsole(QWidget* parent);
    ~SimpleConsole() override;

    void addToLayout(QBoxLayout* layout) override;
    void print(const QString& text, int type) override;
    void clear() override;
    void save() override;
    QString text() const override;
    QPlainTextEdit* edit() const { return edit_; }

public slots:
    void onSettingsChanged() override;

private:
    QPlainTextEdit* edit_;
};

class SimpleConsoleFactory : public AbstractConsoleFactory {
public:
    virtual SimpleConsole* create(QWidget* parent);
    AbstractConsole* createConsole(QWidget* parent) override { return create(parent); }
};

std::vector<std::shared_ptr<AbstractConsoleFactory>>& consoleFactories();

void setConsoleStyle(const ConsoleStyle& style);
ConsoleStyle consoleStyle();
void loadConsoleFontSize(SettingsStore& store, ConsoleStyle& style);
void storeConsoleFontSize(SettingsStore& store, const ConsoleStyle& style);

} // namespace omb
