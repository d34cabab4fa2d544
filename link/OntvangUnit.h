#pragma once

#include "link/LinkWindow.h"
#include "link/Outbox.h"
#include "link/TcpClient.h"
#include "link/UiQueue.h"

#include <atomic>
#include <string>
#include <thread>

namespace vexmoor::link {

// Carries one received line to the UI thread, where it is applied as the
// window's ClientSocket1Read.
class TTCPMemoAddNotify {
public:
    TTCPMemoAddNotify(LinkWindow& window, std::string text);
    // Queues this line behind everything queued before it.
    static void Queue(UiQueue& ui, LinkWindow& window, std::string text);
    void Notify();  // UI thread

    std::string FText;

private:
    LinkWindow& window_;  // outlives the queue
};

// The joining side's receive thread: pumps the client's connection while
// it is connected. Starts on construction.
class TOntvangThread {
public:
    TOntvangThread(TcpClient& client, Outbox& outbox, UiQueue& ui, LinkWindow& window);
    ~TOntvangThread();  // waits for the end; disconnect the client first
    TOntvangThread(const TOntvangThread&) = delete;
    TOntvangThread& operator=(const TOntvangThread&) = delete;

    bool running() const { return running_; }
    void WaitFor();

private:
    void Execute();

    TcpClient& FClient;
    Outbox& outbox_;
    UiQueue& ui_;
    LinkWindow& window_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace vexmoor::link
