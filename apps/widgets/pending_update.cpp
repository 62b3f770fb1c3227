#include "apps/widgets/pending_update.h"

namespace omb {

void PendingCallback::post()
{
    pending_ = true;
    QMetaObject::invokeMethod(this, [this] { run(); }, Qt::QueuedConnection);
}

void PendingCallback::schedule()
{
    if (!pending_) post();
}

void PendingCallback::cancel() { pending_ = false; }

void PendingCallback::run()
{
    if (!pending_) return;
    pending_ = false;
    if (function_) function_();
}

void PendingUpdate::schedule()
{
    if (!pending_) post();
}

void PendingUpdate::schedule(int flags)
{
    flags_ |= flags;
    if (!pending_) post();
}

void PendingUpdate::cancel()
{
    pending_ = false;
    flags_ = 0;
}

void PendingUpdate::run()
{
    if (pending_) {
        pending_ = false;
        if (function_) function_();
    }
    flags_ = 0;
}

} // namespace omb
