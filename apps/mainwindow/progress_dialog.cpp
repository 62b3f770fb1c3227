#include "apps/mainwindow/progress_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextCursor>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "apps/jobs/progress.h"
#include "apps/shell/application_base.h"
#include "apps/shell/console.h"
#include "apps/shell/modern_dialog.h"
#include "apps/shell/theme.h"
#include "apps/widgets/collapsible_group_box.h"
#include "apps/widgets/messages.h"
#include "apps/widgets/widget_utils.h"
#include "base/log_capture.h"

namespace omb {

QString formatDuration(double seconds)
{
    if (seconds < 0) seconds = 0;
    double days = seconds / 86400.0;
    if (days > 2147483647.0) return QString();
    long long total = static_cast<long long>(seconds);
    long long d = total / 86400;
    long long rest = total % 86400;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", rest / 3600, rest % 3600 / 60, rest % 60);
    QString text = buf;
    if (d > 0) text = QCoreApplication::translate("Strings", "%n days", nullptr, static_cast<int>(d)) + " " + text;
    return text;
}

ProgressDialog::ProgressDialog(QWidget* parent, int buttons)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName("ProgressDialog");
    resize(357, 274);
    setWindowTitle(tr("Processing in progress..."));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    labelStatus_ = new QLabel(this);
    labelStatus_->setObjectName("labelStatus");
    progressPartial_ = new QProgressBar(this);
    progressPartial_->setObjectName("progressPartial");
    labelTime_ = new QLabel(this);
    labelTime_->setObjectName("labelTime");
    spacers_[0] = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    labelOverall_ = new QLabel(tr("Overall progress:"), this);
    labelOverall_->setObjectName("labelOverall");
    progressOverall_ = new QProgressBar(this);
    progressOverall_->setObjectName("progressOverall");
    spacers_[1] = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    groupAdvanced_ = new CollapsibleGroupBox(tr("Details"), this);
    groupAdvanced_->setObjectName("groupAdvanced");
    auto* grid = new QGridLayout(groupAdvanced_);
    grid->setObjectName("gridLayout");
    grid->setContentsMargins(6, 6, 6, 6);
    textLog_ = new QPlainTextEdit(groupAdvanced_);
    textLog_->setObjectName("textLog");
    grid->addWidget(textLog_, 0, 0);
    buttonBox_ = new QDialogButtonBox(Qt::Horizontal, this);
    buttonBox_->setObjectName("buttonBox");
    buttonBox_->setCenterButtons(true);
    buttonBox_->setStandardButtons(QDialogButtonBox::Cancel);
    layout->addWidget(labelStatus_);
    layout->addWidget(progressPartial_);
    layout->addWidget(labelTime_);
    layout->addItem(spacers_[0]);
    layout->addWidget(labelOverall_);
    layout->addWidget(progressOverall_);
    layout->addItem(spacers_[1]);
    layout->addWidget(groupAdvanced_);
    layout->addWidget(buttonBox_);

    buttons_[0] = new QPushButton(tr("Minimize"));
    buttons_[1] = new QPushButton(tr("Pause"));
    buttons_[2] = buttonBox_->button(QDialogButtonBox::Cancel);
    buttons_[3] = new QPushButton(tr("Background"));
    const QDialogButtonBox::ButtonRole roles[4] = {QDialogButtonBox::ActionRole, QDialogButtonBox::ActionRole,
                                                   QDialogButtonBox::RejectRole, QDialogButtonBox::ActionRole};
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = buttons_[i];
        if (buttons & (1 << i)) {
            buttonBox_->addButton(b, roles[i]);
            b->setEnabled(true);
            b->show();
        } else {
            buttonBox_->removeButton(b);
            b->setParent(buttonBox_->parentWidget());
            b->setEnabled(false);
            b->hide();
        }
    }
    progressPartial_->setRange(0, 100);
    progressOverall_->setRange(0, 1000);
    progressPartial_->setTextVisible(false);
    progressOverall_->setTextVisible(false);
    labelStatus_->clear();
    labelTime_->clear();
    textLog_->setMaximumBlockCount(consoleStyle().maxLines);
    textLog_->setReadOnly(true);

    connect(groupAdvanced_, &QGroupBox::toggled, this, &ProgressDialog::onDetailsExpanded);
    connect(buttonBox_, &QDialogButtonBox::rejected, this, &ProgressDialog::onCancelClicked);
    connect(buttons_[1], &QPushButton::clicked, this, &ProgressDialog::onPauseClicked);
    connect(buttons_[0], &QPushButton::clicked, this, &ProgressDialog::onMinimizeClicked);
    connect(buttons_[3], &QPushButton::clicked, this, &ProgressDialog::onBackgroundClicked);
    if (auto* app = ApplicationBase::instance())
        connect(app, &ApplicationBase::outputReceived, this, &ProgressDialog::onLogReceived, Qt::QueuedConnection);

    groupAdvanced_->setChecked(true);
    groupAdvanced_->setChecked(false);
    reset();
    timerId_ = startTimer(1000, Qt::CoarseTimer);
}

ProgressDialog::~ProgressDialog() = default;

QPushButton* ProgressDialog::button(Button which) const
{
    switch (which) {
    case Minimize: return buttons_[0];
    case Pause: return buttons_[1];
    case Cancel: return buttons_[2];
    case Background: return buttons_[3];
    }
    return nullptr;
}

int ProgressDialog::execProgress(Progress* progress)
{
    if (!progress) throw std::runtime_error("ProgressDialog: Null progress");
    begin_ = progress->subrangeMin();
    end_ = progress->subrangeMax();
    progress_ = progress->currentProgress();
    status_ = progress->status();
    connect(progress, &Progress::statusChanged, this, &ProgressDialog::setStatus);
    connect(progress, &Progress::progressChanged, this, &ProgressDialog::setProgress);
    connect(progress, &Progress::subrangeChanged, this, &ProgressDialog::setSubrange);
    connect(progress, &Progress::paused, this, &ProgressDialog::setPaused);
    connect(progress, &Progress::resumed, this, &ProgressDialog::setResumed);
    connect(this, &ProgressDialog::paused, progress, &Progress::pause, Qt::DirectConnection);
    connect(this, &ProgressDialog::resumed, progress, &Progress::resume, Qt::DirectConnection);
    connect(this, &ProgressDialog::aborted, progress, &Progress::abort, Qt::DirectConnection);
    refresh();
    if (progress->isPaused()) setPaused();
    if (progress->isAborted()) enterAborting();
    return exec();
}

int ProgressDialog::execWorker(ProgressWorker* worker)
{
    if (!worker) throw std::runtime_error("ProgressDialog: Null worker");
    if (worker_) throw std::runtime_error("ProgressDialog: Can't track multiple workers");
    worker_ = worker;
    connect(worker, &ProgressWorker::finished, this, &ProgressDialog::finish);
    connect(&worker->progress(), &Progress::retryRequested, this, &ProgressDialog::requestRetry,
            Qt::BlockingQueuedConnection);
    if (!worker->isFinished()) return execProgress(&worker->progress());
    finish();
    return result();
}

bool ProgressDialog::callHandler(int button)
{
    auto it = handlers_.find(button);
    return it == handlers_.end() || !it->second || it->second();
}

void ProgressDialog::enterAborting()
{
    if (finished_ || aborting_) return;
    aborting_ = true;
    buttons_[1]->setEnabled(false);
    buttons_[2]->setEnabled(false);
}

void ProgressDialog::abort()
{
    if (finished_ || aborting_) return;
    enterAborting();
    emit aborted();
    if (worker_ && !worker_->isRunning()) finish();
}

void ProgressDialog::onCancelClicked()
{
    if (!callHandler(Cancel)) return;
    done(finished_ && !aborting_ ? 1 : 0);
}

bool ProgressDialog::confirmClose(int result)
{
    if (finished_) return true;
    if (aborting_) {
        setResult(result);
        return false;
    }
    QString text = tr("You are going to cancel processing.\nAre you sure?");
    QString title = ApplicationBase::fullName();
    Theme* theme = ApplicationBase::theme();
    QDialog* box;
    if (!theme || theme->name() == "classic") {
        auto* q = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this);
        box = q;
    } else {
        box = new ModernMessageBox(this, 4, title, text, QString(), QDialogButtonBox::Yes | QDialogButtonBox::No,
                                   QDialogButtonBox::Yes);
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QDialog::finished, this, &ProgressDialog::onCancelConfirmed);
    box->open();
    return false;
}

void ProgressDialog::accept()
{
    if (confirmClose(QDialog::Accepted)) QDialog::accept();
}

void ProgressDialog::done(int result)
{
    if (confirmClose(result)) QDialog::done(result);
}

void ProgressDialog::reject()
{
    if (confirmClose(QDialog::Rejected)) QDialog::reject();
}

void ProgressDialog::onCancelConfirmed(int result)
{
    if (result == QMessageBox::Yes && !finished_ && !aborting_) abort();
}

void ProgressDialog::onPauseClicked()
{
    if (!callHandler(Pause)) return;
    if (finished_ || aborting_) return;
    buttons_[1]->setEnabled(false);
    if (paused_) emit resumed();
    else emit paused();
}

void ProgressDialog::pause()
{
    if (finished_ || aborting_ || paused_) return;
    buttons_[1]->setEnabled(false);
    emit paused();
}

void ProgressDialog::resume()
{
    if (!paused_ || finished_ || aborting_) return;
    buttons_[1]->setEnabled(false);
    emit resumed();
}

void ProgressDialog::setPaused()
{
    if (finished_ || aborting_ || paused_) return;
    paused_ = true;
    if (!pausing_) {
        pausing_ = true;
        pauseStart_ = Clock::now();
    }
    buttons_[1]->setText(tr("Resume"));
    buttons_[1]->setEnabled(true);
    refresh();
}

void ProgressDialog::setResumed()
{
    if (finished_ || aborting_ || !paused_) return;
    paused_ = false;
    if (pausing_) {
        pausedSeconds_ += std::chrono::duration<double>(Clock::now() - pauseStart_).count();
        pausing_ = false;
    }
    buttons_[1]->setText(tr("Pause"));
    buttons_[1]->setEnabled(true);
    refresh();
}

void ProgressDialog::onMinimizeClicked()
{
    if (callHandler(Minimize)) minimize();
}

void ProgressDialog::minimize()
{
    if (QWidget* p = parentWidget()) p->showMinimized();
    emit minimized();
}

void ProgressDialog::onBackgroundClicked()
{
    if (!callHandler(Background)) return;
    finish();
    QDialog::done(1);
}

void ProgressDialog::finish()
{
    if (finished_) return;
    finished_ = true;
    QCoreApplication::processEvents();
    buttons_[1]->setText(tr("Pause"));
    buttons_[1]->setEnabled(false);
    buttons_[2]->setText(tr("Close"));
    buttons_[2]->setEnabled(true);
    buttons_[0]->setEnabled(false);
    buttons_[3]->setEnabled(false);
    worker_ = nullptr;
    refresh();
    emit finished();
    if (autoClose_) close();
}

double ProgressDialog::activeSeconds() const
{
    Clock::time_point now = Clock::now();
    double running = runningSeconds_ + (running_ ? std::chrono::duration<double>(now - runningStart_).count() : 0);
    double paused = pausedSeconds_ + (pausing_ ? std::chrono::duration<double>(now - pauseStart_).count() : 0);
    running = std::max(0.0, running);
    paused = std::max(0.0, paused);
    return std::max(0.0, running - paused);
}

void ProgressDialog::refresh()
{
    if (finished_) {
        progressPartial_->setValue(progressPartial_->maximum());
        progressOverall_->setValue(progressOverall_->maximum());
        labelStatus_->clear();
        labelTime_->clear();
        setWindowTitle(tr("Processing finished"));
        return;
    }
    double active = activeSeconds();
    QString time = QString::number(static_cast<int>(progress_)) + "% " + tr("done") + ", " + formatDuration(active) +
                   " " + tr("elapsed");
    if (active < estimate_) {
        QString left = formatDuration(estimate_ - active);
        if (!left.isEmpty()) time += ", " + left + " " + tr("left");
    }
    labelTime_->setText(time);
    progressPartial_->setValue(static_cast<int>((progressPartial_->maximum() - progressPartial_->minimum()) *
                                                progress_ / 100.0));
    double overall = begin_ + (end_ - begin_) * progress_ / 100.0;
    progressOverall_->setValue(static_cast<int>((progressOverall_->maximum() - progressOverall_->minimum()) *
                                                overall / 100.0));
    labelStatus_->setText(status_.empty() ? tr("Processing...")
                                          : QCoreApplication::translate("Operations", status_.c_str()));
}

void ProgressDialog::setProgress(double progress)
{
    progress_ = progress;
    if (progress > 0) estimate_ = activeSeconds() * 100.0 / progress;
    refresh();
}

void ProgressDialog::restartStopwatches()
{
    pausedSeconds_ = 0;
    pausing_ = false;
    runningSeconds_ = 0;
    running_ = true;
    runningStart_ = Clock::now();
}

void ProgressDialog::setSubrange(double min_val, double max_val)
{
    begin_ = min_val;
    end_ = max_val;
    progress_ = 0;
    estimate_ = 0;
    restartStopwatches();
    refresh();
}

void ProgressDialog::setStatus(QString status)
{
    status_ = status.toUtf8().toStdString();
    refresh();
}

void ProgressDialog::reset()
{
    progress_ = 0;
    begin_ = 0;
    end_ = 100;
    status_.clear();
    estimate_ = 0;
    paused_ = aborting_ = finished_ = retryDeclined_ = false;
    restartStopwatches();
    for (QPushButton* b : buttons_) b->setEnabled(true);
    setResult(0);
    refresh();
}

void ProgressDialog::onLogReceived(QString log, int stream_type)
{
    std::vector<std::string> pieces = splitLogLines(log.toUtf8().toStdString(), true);
    if (pieces.empty() || (stream_type != 0 && stream_type != 1)) return;
    ConsoleStyle style = consoleStyle();
    QColor color = stream_type == 0 ? style.normalText : style.errorText;
    QScrollBar* bar = textLog_->verticalScrollBar();
    bool atEnd = bar->value() == bar->maximum();
    QTextCursor cursor(textLog_->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format = cursor.charFormat();
    format.setForeground(color);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) cursor.insertBlock();
        cursor.insertText(QString::fromStdString(pieces[i]), format);
    }
    if (atEnd) bar->setValue(bar->maximum());
}

void ProgressDialog::onDetailsExpanded(bool expanded)
{
    if (expanded) {
        for (QSpacerItem* s : spacers_) s->changeSize(40, 0, QSizePolicy::Preferred, QSizePolicy::Fixed);
        if (rememberedHeight_ <= 0) resizeToContents();
        else resize(width(), std::max(rememberedHeight_, height()));
        textLog_->verticalScrollBar()->setValue(textLog_->verticalScrollBar()->maximum());
    } else {
        for (QSpacerItem* s : spacers_) s->changeSize(40, 20, QSizePolicy::Preferred, QSizePolicy::Preferred);
        rememberedHeight_ = height();
        resizeToContents();
    }
}

void ProgressDialog::resizeToContents() { fitToContents(this, 2); }

void ProgressDialog::requestRetry(const std::exception* e, bool* result)
{
    if (retryDeclined_) {
        *result = false;
        return;
    }
    QString text = QString::fromUtf8(e->what()) + "\n" + tr("Retry processing?");
    int answer = showQuestion(text, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry);
    *result = answer == QMessageBox::Retry;
    if (!*result) retryDeclined_ = true;
}

void ProgressDialog::timerEvent(QTimerEvent* event)
{
    QDialog::timerEvent(event);
    refresh();
}

} // namespace omb
