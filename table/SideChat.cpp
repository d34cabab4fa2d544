#include "table/SideChat.h"

#include "chat/ChatClient.h"
#include "chat/ChatLauncher.h"
#include "chat/ChatLog.h"
#include "chat/ServerSocket.h"

namespace vexmoor::table {

SideChat::SideChat(std::uint16_t port, std::uint16_t partnerPort, TableView& view, game::Feedback& feedback,
                   std::function<void()> changed)
    : view_(view),
      changed_(std::move(changed)),
      log_(std::make_unique<chat::ChatLog>()),
      listener_(std::make_unique<chat::ServerSocket>(port, *log_, static_cast<chat::ChatEvents&>(*this), feedback)),
      client_(std::make_unique<chat::ChatClient>(partnerPort))
{
}

SideChat::~SideChat() = default;

// The game link stays as it is, and the log is a conversation from now on:
// a partner connecting keeps it.
ChatOpening SideChat::open(const std::string& partner)
{
    ChatOpening opening;
    if (chat::launchChatProgram()) {
        opening.ownProgram = true;
        return opening;
    }
    listener_->setClearsLogOnConnect(false);
    if (!listener_->setActive(true))
        opening.listenProblem = listener_->errorString();
    opening.partner = partner;
    panelOpen_ = true;
    unread_ = false;
    return opening;
}

void SideChat::close() { panelOpen_ = false; }

void SideChat::setListening(bool on) { listener_->setActive(on); }

void SideChat::talkThrough(connection::ByteStreamPtr partner)
{
    client_->sendThrough(listener_->welcome(std::move(partner)));
}

std::uint16_t SideChat::listeningPort() const { return listener_->isActive() ? listener_->serverPort() : 0; }

void SideChat::setStatus(game::Status status, const std::string& address) { view_.showStatus(status, address); }
void SideChat::showSocketError(connection::SocketError error) { view_.showSocketError(error); }
// Only the listener changes the log here, with what arrived or by emptying
// it as a client connects (before the panel was first opened): lines it
// dropped are no longer there to be read.
void SideChat::chatLogChanged()
{
    view_.chatLogChanged();
    if (!panelOpen_) {
        unread_ = log_->size() > 0;
        changed_();
    }
}

}  // namespace vexmoor::table
