#pragma once

#include "game/Feedback.h"
#include "link/HandOff.h"
#include "link/LinkWindow.h"
#include "link/Outbox.h"
#include "link/TcpServer.h"
#include "link/UiQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vexmoor::link {

class Connection;
class Pump;
class Wakeup;

// The hosting side: the game server and the session with the partner it
// accepted. The menu side runs on the UI thread; serve() runs on the
// partner's own thread and reaches the window only through the UiQueue.
class HostSide {
public:
    HostSide(LinkWindow& window, game::Feedback& feedback, UiQueue& ui, Outbox& outbox, std::uint16_t port);
    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    // Listen for a partner. When the port cannot be bound the window is
    // told why and nothing claims to listen.
    void listen();
    // The user starts to join: no longer hosting, not listening, and a
    // partner connected here is dropped.
    void yieldToJoining();
    // Stops listening and drops the partner; the partner's disconnect has
    // run by the time this returns.
    void deactivate() { server_.deactivate(); }

    bool hosting() const { return hosting_; }  // UI thread
    bool active() const { return server_.active(); }
    std::uint16_t port() const { return server_.port(); }
    // The connected partner's address; empty while there is none. UI thread.
    const std::string& partner() const { return partner_; }
    // The lines the latest partner's thread has handed to the UI thread;
    // null before the first partner.
    std::shared_ptr<const HandOff> partnerHandOff() const;

private:
    // One partner's whole stay, on its connection's thread.
    void serve(Connection& connection);
    void partnerArrived(Connection& connection, const std::shared_ptr<std::atomic<bool>>& applied,
                             const std::shared_ptr<Wakeup>& doorbell);
    void pumpPartner(Connection& connection, Pump& pump, bool applied);
    void partnerLeft();

    LinkWindow& window_;
    game::Feedback& feedback_;
    UiQueue& ui_;
    Outbox& outbox_;
    const std::uint16_t listenPort_;
    bool hosting_ = false;  // a partner has connected since the player last joined; UI thread only
    std::string partner_;   // UI thread only
    mutable std::mutex handOffMutex_;
    std::shared_ptr<HandOff> partnerHandOff_;
    TcpServer server_;  // last: stopped before the members its partner's thread uses
};

}  // namespace vexmoor::link
