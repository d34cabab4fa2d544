#pragma once

#include "link/GameLink.h"
#include "link/OntvangUnit.h"
#include "link/Pump.h"
#include "link/TcpClient.h"
#include "link/TcpServer.h"

#include <atomic>
#include <memory>
#include <string>

namespace vexmoor::link {

// "500 " and the error text on one line: each CR LF becomes one space.
std::string hostingErrorMessage(const std::string& error);

// Everything of GameLink. Handlers run on the UI thread; the
// IdTCPServer1 events run on the partner's connection thread and reach the
// window only through the UiQueue.
struct GameLink::Impl : ConnectionHandler {
    Impl(LinkWindow& w, UiQueue& q, Outbox& o, LinkConfig c);

    // Hosting.cpp
    void FileListenItemClick();
    void onConnect(Connection& connection) override { IdTCPServer1Connect(connection); }
    void onExecute(Connection& connection) override { IdTCPServer1Execute(connection); }
    void onDisconnect(Connection& connection) override { IdTCPServer1Disconnect(connection); }
    void IdTCPServer1Connect(Connection& connection);
    void IdTCPServer1Execute(Connection& connection);
    void IdTCPServer1Disconnect(Connection& connection);

    // Joining.cpp
    void SpeedButton2Click();
    void ClientConnected();
    void ClientDisconnected();
    void disconnectClient();   // ClientDisconnected when the link was open
    void endReceiveThread();   // waits for it and releases it

    // Teardown.cpp
    void Disconnect1Click();
    void Exit1Click();
    void FormDeactivate();
    void shutdown();

    LinkWindow& window;
    UiQueue& ui;
    Outbox& outbox;
    const LinkConfig config;

    bool FHosting = false;  // UI thread only
    std::string HostAddress;
    std::string clientHost = "127.0.0.1";
    std::uint16_t clientPort;

    // The partner's connection thread only.
    std::unique_ptr<Pump> hostPump;
    std::shared_ptr<std::atomic<bool>> connectApplied;

    TcpClient Client;
    std::unique_ptr<TOntvangThread> receiveThread;
    TcpServer IdTCPServer1;  // last: stopped before the members its thread uses
};

}  // namespace vexmoor::link
