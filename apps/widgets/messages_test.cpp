#include "apps/widgets/messages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <iostream>
#include <new>
#include <sstream>

#include "base/errors.h"

namespace omb {
namespace {

// Closes every modal box that opens while it lives.
struct ModalCloser {
    QTimer timer;
    int closed = 0;
    ModalCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++closed;
                QMetaObject::invokeMethod(modal, "reject");
            }
        });
        timer.start(10);
    }
};

TEST(ExceptionUserMessage, ChoosesTheTextByExactType)
{
    EXPECT_EQ(exceptionUserMessage(aborted()), "Aborted by user");
    EXPECT_EQ(exceptionUserMessage(std::bad_alloc()), "Not enough memory");
    EXPECT_EQ(exceptionUserMessage(storage_failure("x")), "Unexpected IO error, please check storage");
    EXPECT_EQ(exceptionUserMessage(memory_failure("x")), "Unexpected memory error, please check RAM/CPU");
    EXPECT_EQ(exceptionUserMessage(gpu_failure("x")), "Unexpected GPU error, please check GPU");
    EXPECT_EQ(exceptionUserMessage(file_io_error("Can't open file: a")), "Can't open file: a");
    EXPECT_EQ(exceptionUserMessage(std::runtime_error("own")), "own");
}

TEST(RunGuardedAction, ReportsAgainstTheActionText)
{
    ModalCloser closer;
    QAction action("Save Log");
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    runGuardedAction(&action, [] { throw storage_failure("disk"); });
    runGuardedAction(&action, [] { throw 42; });
    std::cerr.rdbuf(old);
    // The offscreen platform adds notes of its own; only the error lines count.
    EXPECT_NE(err.str().find("Error: Save Log: Unexpected IO error, please check storage\n"), std::string::npos);
    EXPECT_NE(err.str().find("Error: Save Log: Unexpected error occurred\n"), std::string::npos);
    EXPECT_EQ(closer.closed, 2);
}

// An exception thrown by an event handler is reported and the event loop
// goes on instead of ending the program.
struct ThrowingWidget : QWidget {
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("boom"); }
};

TEST(EventDelivery, AnExceptionFromAHandlerIsReportedAndTheLoopGoesOn)
{
    ModalCloser closer;
    ThrowingWidget w;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    std::ostringstream err;
    std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
    EXPECT_NO_THROW(QApplication::sendEvent(&w, &press));
    std::cerr.rdbuf(old);
    EXPECT_EQ(err.str().rfind("Error sending ", 0), 0u) << err.str();
    EXPECT_NE(err.str().find(": boom\n"), std::string::npos);
    // The message box is posted to the event loop and shown there.
    while (closer.closed == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(closer.closed, 1);
}

} // namespace
} // namespace omb
