#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "connection/ThreadAnswer.h"
#include "relay/Secrets.h"

namespace vexmoor::relay {

// Derives a code's key (CodeKey::derive, a fraction of a second of work
// on purpose) on a short-lived thread, so the UI thread never waits for
// it; derived() comes through the event loop. A job cancelled, started
// anew or outlived by its thread is forgotten: the thread never touches
// this object once it is gone.
class CodeKeyJob : public QObject {
    Q_OBJECT
public:
    explicit CodeKeyJob(QObject* parent = nullptr);
    ~CodeKeyJob() override;

    // `letters` as parseGameCode gives them.
    void start(const std::string& letters);
    void cancel();
    bool isRunning() const { return pending_ != nullptr; }

signals:
    // Null when the key could not be had (the system short of memory or
    // threads).
    void derived(std::shared_ptr<const relay::CodeKey> key);

private:
    void deliver(const std::shared_ptr<connection::ThreadAnswer>& job, std::shared_ptr<const CodeKey> key);

    std::shared_ptr<connection::ThreadAnswer> pending_;
};

}  // namespace vexmoor::relay
