#include "apps/shell/application_base.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

#include "base/errors.h"

namespace omb {
namespace {

TEST(ApplicationBase, ExceptionsOfEventHandlersAreReportedAndTheLoopGoesOn)
{
    ApplicationBase* base = ApplicationBase::instance();
    ASSERT_NE(base, nullptr);
    QString captured;
    QMetaObject::Connection c = QObject::connect(base, &ApplicationBase::outputReceived,
                                                 [&](const QString& text, int stream) {
                                                     if (stream == 1) captured += text;
                                                 });
    int closed = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++closed;
            QMetaObject::invokeMethod(modal, "reject");
        }
    });
    closer.start(10);

    bool after = false;
    QTimer::singleShot(0, [] { throw file_io_error("Can't open file: /x/model.obj"); });
    QTimer::singleShot(0, [] { throw 42; });
    QTimer::singleShot(5, [&] { after = true; });
    while (!after || closed < 2) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(c);

    EXPECT_TRUE(after) << "later events are still delivered";
    EXPECT_TRUE(captured.contains("Can't open file: /x/model.obj")) << captured.toStdString();
    EXPECT_TRUE(captured.contains("unknown exception")) << captured.toStdString();
    EXPECT_EQ(closed, 2) << "one warning per failure";
}

} // namespace
} // namespace omb
