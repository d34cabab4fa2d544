#pragma once

#include "LinkWindow.h"
#include "Outbox.h"
#include "UiQueue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vexmoor::link {

struct LinkConfig {
    std::uint16_t listenPort = 1200;   // the game server; 0 picks a free port (tests)
    std::uint16_t connectPort = 1200;  // the partner's game server
    std::string hostFile = "host.txt"; // the address entered last
};

// The game link of one window: its game server (hosting), its game client
// with the receive thread (joining), and the ways to end them. The handler
// methods carry the window's names and are called on the UI thread.
class GameLink {
public:
    GameLink(LinkWindow& window, UiQueue& ui, Outbox& outbox, LinkConfig config = {});
    ~GameLink();  // the same clean shutdown as shutdown()
    GameLink(const GameLink&) = delete;
    GameLink& operator=(const GameLink&) = delete;

    // Hosting: listen for a partner. Also run once at start-up. When the port
    // cannot be bound the window is told why and nothing claims to listen.
    void FileListenItemClick();
    // Joining: stop listening, ask for the address, connect.
    void SpeedButton2Click();
    void FileConnectItemClick() { SpeedButton2Click(); }
    // Ending the link.
    void Disconnect1Click();
    void Exit1Click();       // everything but closing the window
    void FormDeactivate();
    // Every way out: the client disconnected, the receive thread ended
    // before the client goes, the server stopped. Never hangs.
    void shutdown();

    bool hosting() const;        // FHosting
    bool serverActive() const;
    bool clientConnected() const;
    bool receiveThreadRunning() const;
    std::uint16_t listenPort() const;  // the bound port, once listening

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vexmoor::link
