#pragma once

#include <QObject>

#include <functional>

namespace vexmoor::table {

// Runs work posted from any thread on the UI thread as queued calls: Qt
// keeps them in the order posted, and the poster never waits. After each
// piece of work `afterEach` runs, so the table shows what it changed.
// Calls still queued when `context` goes are dropped with it.
class QueuedCalls {
public:
    QueuedCalls(QObject& context, std::function<void()> afterEach);

    void post(std::function<void()> work);

private:
    QObject& context_;
    const std::function<void()> afterEach_;
};

}  // namespace vexmoor::table
