#pragma once

#include <QMetaObject>
#include <QObject>

#include <mutex>
#include <utility>

namespace vexmoor::connection {

// What a short-lived worker thread shares with the object on the UI thread
// that waits for its answer: whom to answer, if anyone still. The answer is
// posted under the lock, so the owner cannot go while it is being posted;
// once posted, Qt drops it with its receiver. The owner forgets it when it
// cancels, starts anew or goes, and a late answer reaches nobody.
class ThreadAnswer {
public:
    explicit ThreadAnswer(QObject* owner) : owner_(owner) {}

    // From the worker: runs `answer` on the owner's thread, if it still waits.
    template <class Answer>
    void post(Answer&& answer)
    {
        const std::lock_guard lock(mutex_);
        if (owner_)
            QMetaObject::invokeMethod(owner_, std::forward<Answer>(answer), Qt::QueuedConnection);
    }

    // From the owner: nothing posted from now on reaches it.
    void forget()
    {
        const std::lock_guard lock(mutex_);
        owner_ = nullptr;
    }

private:
    std::mutex mutex_;
    QObject* owner_;
};

}  // namespace vexmoor::connection
