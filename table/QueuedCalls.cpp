/*
 * Queues work on the context object's event loop, even when posted from its own thread.
 */
#include "table/QueuedCalls.h"

namespace vexmoor::table {

void QueuedCalls::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(&context_, std::move(work), Qt::QueuedConnection);
}

}  // namespace vexmoor::table
