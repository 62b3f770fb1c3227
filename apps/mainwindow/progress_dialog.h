#pragma once
// The modal window that follows a running job: status, stage and overall
// progress, elapsed and remaining time, the log, pause, cancel with a
// confirmation, retry prompts, minimise and the hand-over to the background.

#include <QDialog>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <string>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpacerItem;

namespace omb {

class CollapsibleGroupBox;
class Progress;
class ProgressWorker;

// "d days hh:mm:ss"; empty beyond the range of a day count.
QString formatDuration(double seconds);

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    enum Button { Minimize = 1, Pause = 2, Cancel = 4, Background = 8 };

    ProgressDialog(QWidget* parent, int buttons);
    ~ProgressDialog() override;

    virtual int execProgress(Progress* progress);
    virtual int execWorker(ProgressWorker* worker);
    virtual void refresh();
    void setAutoClose(bool on) { autoClose_ = on; }
    void setButtonHandler(int button, std::function<bool()> handler) { handlers_[button] = std::move(handler); }

    bool isFinished() const { return finished_; }
    bool isAborting() const { return aborting_; }
    bool isPaused() const { return paused_; }
    QLabel* statusLabel() const { return labelStatus_; }
    QLabel* timeLabel() const { return labelTime_; }
    QProgressBar* partialBar() const { return progressPartial_; }
    QProgressBar* overallBar() const { return progressOverall_; }
    QPlainTextEdit* log() const { return textLog_; }
    QPushButton* button(Button which) const;

signals:
    void paused();
    void resumed();
    void aborted();
    void finished();
    void minimized();

public slots:
    void accept() override;
    void done(int result) override;
    void reject() override;
    void pause();
    void resume();
    void abort();
    void finish();
    void minimize();
    void reset();
    void setStatus(QString status);
    void setProgress(double progress);
    void setSubrange(double min_val, double max_val);
    void setPaused();
    void setResumed();
    void onCancelClicked();
    void onCancelConfirmed(int result);
    void onPauseClicked();
    void onBackgroundClicked();
    void onMinimizeClicked();
    void onLogReceived(QString log, int stream_type);
    void onDetailsExpanded(bool expanded);
    void resizeToContents();
    void requestRetry(const std::exception* e, bool* result);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    using Clock = std::chrono::steady_clock;
    bool callHandler(int button);
    bool confirmClose(int result);
    void enterAborting();
    double activeSeconds() const;
    void restartStopwatches();

    QLabel* labelStatus_;
    QProgressBar* progressPartial_;
    QLabel* labelTime_;
    QLabel* labelOverall_;
    QProgressBar* progressOverall_;
    CollapsibleGroupBox* groupAdvanced_;
    QPlainTextEdit* textLog_;
    QDialogButtonBox* buttonBox_;
    QSpacerItem* spacers_[2];
    QPushButton* buttons_[4] = {};

    double progress_ = 0;
    double begin_ = 0;
    double end_ = 100;
    std::string status_;
    double estimate_ = 0;
    std::map<int, std::function<bool()>> handlers_;
    bool autoClose_ = true;
    bool pausedFlag_ = false;
    bool paused_ = false;
    bool aborting_ = false;
    bool finished_ = false;
    bool retryDeclined_ = false;
    int rememberedHeight_ = 0;
    double runningSeconds_ = 0;
    Clock::time_point runningStart_;
    bool running_ = false;
    double pausedSeconds_ = 0;
    Clock::time_point pauseStart_;
    bool pausing_ = false;
    QPointer<ProgressWorker> worker_;
    int timerId_ = 0;
};

} // namespace omb
