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

// The joining side's receive thread: pumps the client's connection while
// it is connected. Starts on construction.
class ReceiveThread {
public:
    ReceiveThread(TcpClient& client, Outbox& outbox, UiQueue& ui, LinkWindow& window);
    ~ReceiveThread();  // waits for the end; disconnect the client first
    ReceiveThread(const ReceiveThread&) = delete;
    ReceiveThread& operator=(const ReceiveThread&) = delete;

    bool running() const { return running_; }
    void join();
    // The lines this thread has handed to the UI thread.
    std::shared_ptr<const HandOff> handOff() const { return handOff_; }

private:
    void run();

    TcpClient& client_;
    Outbox& outbox_;
    UiQueue& ui_;
    LinkWindow& window_;
    const std::shared_ptr<HandOff> handOff_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace vexmoor::link
