/*
 * Bundles each piece of work and its follow-up into one event for the context's thread.
 */
#include "table/QueuedCalls.h"

namespace vexmoor::table {

QueuedCalls::QueuedCalls(QObject& context, std::function<void()> afterEach)
    : context_(context), afterEach_(std::move(afterEach))
{
}

void QueuedCalls::post(std::function<void()> work)
{
    // Queued even when posted from that same thread, so `work` never runs inside `post`.
    QMetaObject::invokeMethod(
        &context_,
        [this, work = std::move(work)] {
            work();
            afterEach_();
        },
        Qt::QueuedConnection);
}

}  // namespace vexmoor::table
