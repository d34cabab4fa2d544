/*
 * Derives a key on a detached thread and hands it back as a signal. pending_ marks the one job
 * still wanted: start() replaces it, cancel() clears it, and deliver() drops the result of any
 * other. Starting again before the first result arrives therefore gives one derived(), for the
 * second letters.
 */
#include "relay/CodeKeyJob.h"

#include <QMetaObject>

#include <exception>
#include <thread>

namespace vexmoor::relay {

CodeKeyJob::CodeKeyJob(QObject* parent) : QObject(parent) {}

CodeKeyJob::~CodeKeyJob()
{
    cancel();
}

void CodeKeyJob::start(const std::string& letters)
{
    cancel();
    auto job = std::make_shared<connection::ThreadAnswer>(this);
    pending_ = job;
    auto work = [this, job, letters] {
        std::shared_ptr<const CodeKey> key;
        try {
            key = std::make_shared<const CodeKey>(CodeKey::derive(letters));
        } catch (const std::exception&) {
            // Told as no key.
        }
        // `this` is only touched on its own thread, if it still waits.
        job->post([this, job, key] { deliver(job, key); });
    };
    try {
        std::thread(work).detach();
    } catch (const std::exception&) {
        // Queued, so that derived() comes after start() has returned here too.
        QMetaObject::invokeMethod(
            this, [this, job] { deliver(job, nullptr); }, Qt::QueuedConnection);
    }
}

void CodeKeyJob::cancel()
{
    if (pending_)
        pending_->forget();
    pending_.reset();
}

void CodeKeyJob::deliver(const std::shared_ptr<connection::ThreadAnswer>& job, std::shared_ptr<const CodeKey> key)
{
    if (job != pending_)
        return;  // cancelled or started anew meanwhile
    // Cleared before the signal, so a directly connected slot finds isRunning() false and can call
    // start() without its new job being wiped.
    pending_.reset();
    emit derived(std::move(key));
}

}  // namespace vexmoor::relay
