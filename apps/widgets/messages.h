#pragma once
// Failures turned into words, and the application's short questions.

#include <QString>

#include <exception>
#include <functional>
#include <string>

class QAction;
class QObject;
class QWidget;

namespace omb {

// The user text of an exception, chosen by its exact type; else its what().
std::string exceptionUserMessage(const std::exception& e);

// icon: 0 none, 1 information, 2 warning, 3 critical, 4 question. A non-empty
// id offers "Don't show this message again" and returns suppressedAnswer once
// the user ticked it.
int showMessageBox(QWidget* parent, int icon, const QString& text, const QString& details, const QString& id,
                   int buttons, int defaultButton, int suppressedAnswer);
int showInformation(QWidget* parent, const QString& text, int buttons, int defaultButton = 0);
int showInformation(const QString& text, int buttons, int defaultButton = 0);
int showQuestion(QWidget* parent, const QString& text, int buttons, int defaultButton = 0);
int showQuestion(const QString& text, int buttons, int defaultButton = 0);
int showWarning(QWidget* parent, const QString& text, int buttons, int defaultButton = 0);
int showWarning(const QString& text, int buttons, int defaultButton = 0);
// The active modal widget unless it is a message box; else the main window.
QWidget* messageBoxParent();
// Queues a message box to the GUI thread's event loop; the answer is dropped.
void postMessageBox(QWidget* parent, int icon, const QString& text, const QString& details, const QString& id,
                    int buttons, int defaultButton, int suppressedAnswer);

// "Error: <text>" on standard error, then a warning box; nothing when empty.
void reportErrorText(const std::string& text);
// "Error: <what>" on standard error, then a warning with the user text.
void reportException(const std::exception& e);
// The same, shown from the event loop later (for places where no modal
// dialog may be opened, such as inside event delivery).
void postExceptionReport(const std::exception& e);
void postErrorReport(const std::string& text);

// Runs the member; an exception ends as a warning naming the action.
void runGuardedAction(QAction* action, const std::function<void()>& call);

// Runs f; a std::exception goes to reportException, anything else shows
// "Unexpected error"; returns false after a failure, else f's result.
bool runGuarded(const std::function<bool()>& f);

} // namespace omb
