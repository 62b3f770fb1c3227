#include "apps/widgets/pending_update.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace omb {
namespace {

struct Holder {
    int calls = 0;
    int seen = -1;
    PendingUpdate* update = nullptr;
    void run()
    {
        ++calls;
        seen = update->flags();
    }
};

TEST(PendingUpdate, FoldsRequestsIntoOneCallWithTheirFlags)
{
    Holder h;
    PendingUpdate u(&h, &Holder::run);
    h.update = &u;
    for (int i = 0; i < 10; ++i) u.schedule(2);
    u.schedule(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.seen, 6);
    EXPECT_EQ(u.flags(), 0);
}

TEST(PendingUpdate, CancelDropsThePendingRun)
{
    Holder h;
    PendingUpdate u(&h, &Holder::run);
    h.update = &u;
    u.schedule(1);
    u.cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(h.calls, 0);
    u.schedule(1);
    u.cancel();
    u.schedule(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(h.seen, 2);
}

} // namespace
} // namespace omb
