#pragma once

#include "link/HandOff.h"
#include "link/LinkWindow.h"
#include "link/Outbox.h"
#include "link/TcpClient.h"
#include "link/UiQueue.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace vexmoor::link {

// Carries one received line to the UI thread, where it is applied as the
// window's ClientSocket1Read and then counted off its hand-off. Queued by
// HandOff::queue().
class TTCPMemoAddNotify {
public:
    TTCPMemoAddNotify(LinkWindow& window, std::string text, std::shared_ptr<HandOff> handOff);
    void Notify();  // UI thread

    std::string FText;

private:
    LinkWindow& window_;  // outlives the queue
    std::shared_ptr<HandOff> handOff_;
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
    // The lines this thread has handed to the UI thread.
    std::shared_ptr<const HandOff> handOff() const { return handOff_; }

private:
    void Execute();

    TcpClient& FClient;
    Outbox& outbox_;
    UiQueue& ui_;
    LinkWindow& window_;
    const std::shared_ptr<HandOff> handOff_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace vexmoor::link
