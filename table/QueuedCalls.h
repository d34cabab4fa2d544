#pragma once

#include <QObject>

#include <functional>

namespace vexmoor::table {

// Runs work posted from any thread on the UI thread as queued calls: Qt
// keeps them in the order posted, and the poster never waits. Work that
// changes what the table shows opens an event of its own there. Calls
// still queued when `context` goes are dropped with it.
class QueuedCalls {
public:
    explicit QueuedCalls(QObject& context) : context_(context) {}

    void post(std::function<void()> work);

private:
    QObject& context_;
};

}  // namespace vexmoor::table
