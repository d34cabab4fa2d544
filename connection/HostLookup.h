#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "connection/ThreadAnswer.h"
#include "net/Lookup.h"

namespace vexmoor::connection {

// Finds the addresses of a host name for the UI thread without making it
// wait: the name service may take seconds, so each lookup runs on a
// short-lived thread of its own, and found() comes through the event loop.
// A lookup cancelled, started anew or outlived by its thread is simply
// forgotten: the thread never touches this object once it is gone.
class HostLookup : public QObject {
    Q_OBJECT
public:
    explicit HostLookup(QObject* parent = nullptr);
    ~HostLookup() override;

    void start(const QString& host, quint16 port, net::Family family = net::Family::Any);
    void cancel();
    bool isRunning() const { return pending_ != nullptr; }

    // Lookup threads of this process that have not ended yet.
    static int threadsRunning();

signals:
    void found(const net::Addresses& addresses);

private:
    void deliver(const std::shared_ptr<ThreadAnswer>& lookup, const net::Addresses& addresses);

    std::shared_ptr<ThreadAnswer> pending_;
};

}  // namespace vexmoor::connection
