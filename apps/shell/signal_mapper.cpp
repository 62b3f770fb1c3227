#include "apps/shell/signal_mapper.h"

namespace omb {

SignalMapper::SignalMapper() : QObject(nullptr)
{
    connect(this, &SignalMapper::messageReady, this, &SignalMapper::onMessageReady, Qt::QueuedConnection);
}

SignalMapper::~SignalMapper()
{
    // Mappings first, so that no signal posts into a mapper being destroyed.
    entries_.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.clear();
}

bool SignalMapper::accepts(const std::shared_ptr<Object>&) { return true; }

void SignalMapper::post(Message message)
{
    bool wasPosted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!accepts(message.object)) return;
        messages_.push_back(std::move(message));
        wasPosted = posted_;
        posted_ = true;
    }
    if (!wasPosted) emit messageReady();
}

void SignalMapper::onMessageReady()
{
    std::vector<Message> taken;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        taken.swap(messages_);
        posted_ = false;
    }
    for (const Message& message : taken)
        if (accepts(message.object)) message.call();
}

} // namespace omb
