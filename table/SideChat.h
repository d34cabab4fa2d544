#pragma once

#include "chat/ChatEvents.h"
#include "connection/ByteStream.h"
#include "game/Feedback.h"
#include "table/TableView.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vexmoor::chat {
class ChatClient;
class ChatLog;
class ServerSocket;
}

namespace vexmoor::table {

// What opening the side chat came to.
struct ChatOpening {
    bool ownProgram = false;  // the separate chat program was started instead
    std::string partner;      // whom the panel offers to talk to, if anyone
    QString listenProblem;    // why the partner's answers cannot arrive, if they cannot
};

// The side chat beside the game: its listener on its own port, the log of
// what was said, and the panel's client that talks to the partner, directly
// or over the relay's second channel. What its listener has to show goes
// straight to the view; lines that arrive while the panel is closed are
// unread until it is opened, and `changed` is called when that may change.
class SideChat : private chat::ChatEvents {
public:
    SideChat(std::uint16_t port, std::uint16_t partnerPort, TableView& view, game::Feedback& feedback,
             std::function<void()> changed);
    ~SideChat();
    SideChat(const SideChat&) = delete;
    SideChat& operator=(const SideChat&) = delete;

    // The separate chat program where there is one; else the panel, offering
    // `partner`, with the listener on so that the partner's answers arrive.
    ChatOpening open(const std::string& partner);
    void close();  // the panel was closed
    bool panelOpen() const { return panelOpen_; }
    bool unread() const { return unread_; }
    void setListening(bool on);
    // The partner's chat channel through the relay: it talks both ways.
    void talkThrough(connection::ByteStreamPtr partner);
    std::uint16_t listeningPort() const;  // 0 while the listener is off

    chat::ServerSocket& listener() { return *listener_; }
    chat::ChatLog& log() { return *log_; }
    chat::ChatClient& client() { return *client_; }

private:
    void setStatus(game::Status status, const std::string& address) override;
    void showSocketError(connection::SocketError error) override;
    void chatLogChanged() override;

    TableView& view_;
    const std::function<void()> changed_;
    bool panelOpen_ = false;
    bool unread_ = false;
    std::unique_ptr<chat::ChatLog> log_;
    std::unique_ptr<chat::ServerSocket> listener_;
    std::unique_ptr<chat::ChatClient> client_;
};

}  // namespace vexmoor::table
