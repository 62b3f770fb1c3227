#pragma once
// Carries the document's change notifications, emitted on any thread, to the
// thread of the mapper (the GUI thread) as queued calls: posted calls join
// one list under a mutex, one queued Qt signal wakes the mapper per burst,
// and delivery runs the calls in posting order outside the lock. Each call
// names the document object it concerns; accepts() decides at posting and
// again at delivery whether it is still wanted.

#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "base/signal.h"
#include "document/object.h"

namespace omb {

class SignalMapper : public QObject {
    Q_OBJECT
public:
    struct Message {
        std::function<void()> call;
        // Kept alive until the message is delivered or dropped; may be empty.
        std::shared_ptr<Object> object;
    };

    // One mapping of a document signal to a member of a target.
    struct Map {
        virtual ~Map() = default;
    };

    template <class T, class... Args>
    struct MapTyped : Map {
        using Member = void (T::*)(Args...);
        MapTyped(SignalMapper* mapper, Member member, T* target) : mapper(mapper), member(member), target(target) {}
        ~MapTyped() override
        {
            if (signal) signal->disconnect(connection);
        }
        // Runs on the emitting thread: binds the call and posts it. Throws
        // std::bad_weak_ptr when the first argument is not shared-owned.
        void operator()(Args... args)
        {
            Message message;
            message.object = objectOf(std::get<0>(std::tie(args...)));
            T* t = target;
            Member m = member;
            message.call = [t, m, args...]() { (t->*m)(args...); };
            mapper->post(std::move(message));
        }

        SignalMapper* mapper;
        Member member;
        T* target;
        Signal<Args...>* signal = nullptr;
        size_t connection = 0;
    };

    SignalMapper();
    ~SignalMapper() override;

    // Any thread. Drops the message when accepts() rejects its object.
    void post(Message message);
    // The base accepts everything.
    virtual bool accepts(const std::shared_ptr<Object>& object);

    // Connects the signal to the target's member through a queued call; a
    // null target does nothing. The mapper owns the mapping and disconnects
    // it when destroyed.
    template <class T, class... Args>
    void map(Signal<Args...>& signal, T* target, void (T::*member)(Args...))
    {
        if (!target) return;
        auto entry = std::make_unique<MapTyped<T, Args...>>(this, member, target);
        MapTyped<T, Args...>* raw = entry.get();
        entries_.push_back(std::move(entry));
        raw->signal = &signal;
        raw->connection = signal.connect([raw](Args... args) { (*raw)(args...); });
    }

    // A shared reference to the object (null for null); std::bad_weak_ptr
    // when it is not owned by a shared pointer.
    template <class O>
    static std::shared_ptr<Object> objectOf(O* object)
    {
        if (!object) return nullptr;
        return static_cast<Object*>(object)->shared_from_this();
    }

signals:
    void messageReady();

private slots:
    void onMessageReady();

private:
    std::vector<Message> messages_;
    std::vector<std::unique_ptr<Map>> entries_;
    bool posted_ = false;
    std::mutex mutex_;
};

} // namespace omb
