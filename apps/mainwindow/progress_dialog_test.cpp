#include "apps/mainwindow/progress_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "apps/jobs/progress.h"

namespace omb {
namespace {

TEST(ProgressDialog, StartsWithProcessingAndNoRemainingTime)
{
    ProgressDialog d(nullptr, 7);
    EXPECT_EQ(d.statusLabel()->text(), "Processing...");
    EXPECT_EQ(d.timeLabel()->text(), "0% done, 00:00:00 elapsed");
    EXPECT_TRUE(d.button(ProgressDialog::Pause)->isEnabled());
    EXPECT_TRUE(d.button(ProgressDialog::Background)->isHidden());
    EXPECT_EQ(d.windowTitle(), "Processing in progress...");
}

TEST(ProgressDialog, ShowsStageAndOverallProgress)
{
    ProgressDialog d(nullptr, 15);
    d.setSubrange(20, 80);
    d.setProgress(42.9);
    EXPECT_TRUE(d.timeLabel()->text().startsWith("42% done, "));
    EXPECT_EQ(d.partialBar()->value(), 42);
    EXPECT_EQ(d.overallBar()->value(), 457);
    d.setStatus("Removing lighting...");
    EXPECT_EQ(d.statusLabel()->text(), "Removing lighting...");
}

TEST(ProgressDialog, FormatsDurations)
{
    EXPECT_EQ(formatDuration(0), "00:00:00");
    EXPECT_EQ(formatDuration(65), "00:01:05");
    EXPECT_EQ(formatDuration(90061), "1 days 01:01:01");
}

TEST(ProgressDialog, AppendsLogPiecesWithoutStamps)
{
    ProgressDialog d(nullptr, 7);
    d.onLogReceived("2024-01-02 03:04:05 first\nsecond\n", 0);
    d.onLogReceived("ignored\n", 2);
    d.onLogReceived("more", 1);
    EXPECT_EQ(d.log()->toPlainText(), "first\nsecond\nmore");
}

TEST(ProgressDialog, PauseFollowsTheProgressAnswer)
{
    ProgressDialog d(nullptr, 7);
    Progress p;
    QTimer::singleShot(0, &d, [&] {
        d.onPauseClicked();
        EXPECT_FALSE(d.button(ProgressDialog::Pause)->isEnabled());
        EXPECT_TRUE(p.isPaused());
        d.setPaused();
        EXPECT_EQ(d.button(ProgressDialog::Pause)->text(), "Resume");
        d.onPauseClicked();
        EXPECT_FALSE(p.isPaused());
        d.setResumed();
        EXPECT_EQ(d.button(ProgressDialog::Pause)->text(), "Pause");
        d.abort();
        EXPECT_TRUE(p.isAborted());
        EXPECT_FALSE(d.button(ProgressDialog::Cancel)->isEnabled());
        d.finish();
    });
    QSignalSpy finished(&d, &ProgressDialog::finished);
    d.execProgress(&p);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(d.button(ProgressDialog::Cancel)->text(), "Close");
    EXPECT_EQ(d.windowTitle(), "Processing finished");
}

TEST(ProgressDialog, ClosesWhenTheWorkerFinishes)
{
    ProgressDialog d(nullptr, 7);
    RunnableProgressWorker w;
    w.setFunction([](const ProgressCallback& p) {
        p.setSubrange(0, 50);
        p.progress(100);
    });
    QSignalSpy finished(&d, &ProgressDialog::finished);
    w.runAsync();
    d.execWorker(&w);
    w.wait();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_TRUE(d.isFinished());
    EXPECT_THROW(d.execWorker(nullptr), std::runtime_error);
    EXPECT_THROW(d.execProgress(nullptr), std::runtime_error);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProgressDialog, RefusesHandlersThatSayNo)
{
    ProgressDialog d(nullptr, 15);
    int asked = 0;
    d.setButtonHandler(ProgressDialog::Background, [&] {
        ++asked;
        return false;
    });
    d.onBackgroundClicked();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(d.isFinished());
}

TEST(ProgressDialog, DeclinedRetryIsNotAskedAgain)
{
    ProgressDialog d(nullptr, 7);
    // Answer the question box with Cancel as soon as it shows.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) QMetaObject::invokeMethod(modal, "reject");
    });
    closer.start(10);
    std::runtime_error error("disk full");
    bool answer = true;
    d.requestRetry(&error, &answer);
    EXPECT_FALSE(answer);
    closer.stop();
    answer = true;
    d.requestRetry(&error, &answer);
    EXPECT_FALSE(answer);
}

} // namespace
} // namespace omb
