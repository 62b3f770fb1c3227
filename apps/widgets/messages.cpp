#include "apps/widgets/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <iostream>
#include <new>
#include <typeinfo>

#include "apps/shell/application_base.h"
#include "apps/shell/modern_dialog.h"
#include "apps/shell/settings_store.h"
#include "apps/shell/theme.h"
#include "base/errors.h"

namespace omb {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Errors", text); }

QString boxTitle() { return ApplicationBase::organizationName() + " " + ApplicationBase::displayName(); }

bool modernTheme()
{
    Theme* t = ApplicationBase::theme();
    return t && t->name() != "classic";
}

} // namespace

std::string exceptionUserMessage(const std::exception& e)
{
    const std::type_info& t = typeid(e);
    QString text;
    if (t == typeid(aborted)) text = tr("Aborted by user");
    else if (t == typeid(std::bad_alloc)) text = tr("Not enough memory");
    else if (t == typeid(storage_failure)) text = tr("Unexpected IO error, please check storage");
    else if (t == typeid(memory_failure)) text = tr("Unexpected memory error, please check RAM/CPU");
    else if (t == typeid(gpu_failure)) text = tr("Unexpected GPU error, please check GPU");
    else return e.what();
    return text.toUtf8().toStdString();
}

QWidget* messageBoxParent()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !qobject_cast<QMessageBox*>(modal) && !qobject_cast<ModernMessageBox*>(modal)) return modal;
    return ApplicationBase::mainWindow();
}

int showMessageBox(QWidget* parent, int icon, const QString& text, const QString& details, const QString& id,
                   int buttons, int defaultButton, int suppressedAnswer)
{
    QString key = "main/dont_show_again/" + id;
    QCheckBox* check = nullptr;
    if (!id.isEmpty()) {
        if (ApplicationBase::instance() && ApplicationBase::settings().value(key, false).toBool())
            return suppressedAnswer;
        check = new QCheckBox(QCoreApplication::translate("Strings", "Don't show this message again"));
    }
    QDialog* box = nullptr;
    QList<QAbstractButton*> boxButtons;
    std::function<int(QAbstractButton*)> codeOf;
    if (modernTheme()) {
        auto* modern = new ModernMessageBox(parent, icon, boxTitle(), text, details,
                                            QDialogButtonBox::StandardButtons(buttons),
                                            QDialogButtonBox::StandardButton(defaultButton));
        if (check) modern->setExtraWidget(check);
        box = modern;
        boxButtons = modern->buttons();
        codeOf = [modern](QAbstractButton* b) {
            return static_cast<int>(modern->findChild<QDialogButtonBox*>()->standardButton(b));
        };
    } else {
        if (details.isEmpty() && id.isEmpty() && icon >= 1 && icon <= 4) {
            auto b = QMessageBox::StandardButtons(buttons);
            auto d = QMessageBox::StandardButton(defaultButton);
            switch (icon) {
            case 1: return QMessageBox::information(parent, boxTitle(), text, b, d);
            case 2: return QMessageBox::warning(parent, boxTitle(), text, b, d);
            case 3: return QMessageBox::critical(parent, boxTitle(), text, b, d);
            default: return QMessageBox::question(parent, boxTitle(), text, b, d);
            }
        }
        auto* qbox = new QMessageBox(QMessageBox::Icon(icon), boxTitle(), text, QMessageBox::StandardButtons(buttons),
                                     parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        if (defaultButton) qbox->setDefaultButton(QMessageBox::StandardButton(defaultButton));
        if (!details.isEmpty()) qbox->setDetailedText(details);
        if (check) qbox->setCheckBox(check);
        box = qbox;
        boxButtons = qbox->buttons();
        codeOf = [qbox](QAbstractButton* b) { return static_cast<int>(qbox->standardButton(b)); };
    }
    if (check) {
        QObject::connect(check, &QCheckBox::toggled, box, [boxButtons, codeOf, suppressedAnswer](bool on) {
            for (QAbstractButton* b : boxButtons)
                if (codeOf(b) != suppressedAnswer) b->setEnabled(!on);
        });
    }
    int answer = box->exec();
    if (check && check->isChecked() && ApplicationBase::instance()) ApplicationBase::settings().setValue(key, true);
    delete box;
    return answer;
}

int showInformation(QWidget* parent, const QString& text, int buttons, int defaultButton)
{
    return showMessageBox(parent, 1, text, QString(), QString(), buttons, defaultButton, 0);
}
int showInformation(const QString& text, int buttons, int defaultButton)
{
    return showInformation(messageBoxParent(), text, buttons, defaultButton);
}
int showQuestion(QWidget* parent, const QString& text, int buttons, int defaultButton)
{
    return showMessageBox(parent, 4, text, QString(), QString(), buttons, defaultButton, 0);
}
int showQuestion(const QString& text, int buttons, int defaultButton)
{
    return showQuestion(messageBoxParent(), text, buttons, defaultButton);
}
int showWarning(QWidget* parent, const QString& text, int buttons, int defaultButton)
{
    return showMessageBox(parent, 2, text, QString(), QString(), buttons, defaultButton, 0);
}
int showWarning(const QString& text, int buttons, int defaultButton)
{
    return showWarning(messageBoxParent(), text, buttons, defaultButton);
}

void postMessageBox(QWidget* parent, int icon, const QString& text, const QString& details, const QString& id,
                    int buttons, int defaultButton, int suppressedAnswer)
{
    QObject* target = QCoreApplication::instance();
    if (!target) return;
    QPointer<QWidget> guardedParent(parent);
    bool hadParent = parent != nullptr;
    QMetaObject::invokeMethod(
        target,
        [=] {
            if (hadParent && !guardedParent) return;
            showMessageBox(guardedParent, icon, text, details, id, buttons, defaultButton, suppressedAnswer);
        },
        Qt::QueuedConnection);
}

void reportErrorText(const std::string& text)
{
    if (text.empty()) return;
    std::cerr << "Error: " << text << std::endl;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        showWarning(QString::fromStdString(text), QMessageBox::Ok);
}

void reportException(const std::exception& e)
{
    std::string what = e.what();
    if (!what.empty()) std::cerr << "Error: " << what << std::endl;
    std::string text = exceptionUserMessage(e);
    if (!text.empty() && qobject_cast<QApplication*>(QCoreApplication::instance()))
        showWarning(QString::fromStdString(text), QMessageBox::Ok);
}

void postExceptionReport(const std::exception& e)
{
    std::string text = exceptionUserMessage(e);
    if (text.empty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    postMessageBox(nullptr, 2, QString::fromStdString(text), QString(), QString(), QMessageBox::Ok, 0, 0);
}

void postErrorReport(const std::string& text)
{
    if (text.empty() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    postMessageBox(nullptr, 2, tr(text.c_str()), QString(), QString(), QMessageBox::Ok, 0, 0);
}

void runGuardedAction(QAction* action, const std::function<void()>& call)
{
    if (!action || !call) return;
    QString prefix = action->text();
    if (!prefix.isEmpty()) prefix += ": ";
    try {
        call();
    } catch (const std::exception& e) {
        reportErrorText((prefix + QString::fromStdString(exceptionUserMessage(e))).toUtf8().toStdString());
    } catch (...) {
        reportErrorText((prefix + tr("Unexpected error occurred")).toUtf8().toStdString());
    }
}

bool runGuarded(const std::function<bool()>& f)
{
    try {
        return f();
    } catch (const std::exception& e) {
        reportException(e);
    } catch (...) {
        showWarning(tr("Unexpected error"), QMessageBox::Ok);
    }
    return false;
}

} // namespace omb
