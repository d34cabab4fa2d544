#include "link/GameLink.h"
#include "link/GameLinkImpl.h"

namespace vexmoor::link {

GameLink::Impl::Impl(LinkWindow& w, UiQueue& q, Outbox& o, LinkConfig c)
    : window(w), ui(q), outbox(o), config(std::move(c)), clientPort(config.connectPort),
      IdTCPServer1(config.listenPort, *this)
{
}

GameLink::GameLink(LinkWindow& window, UiQueue& ui, Outbox& outbox, LinkConfig config)
    : impl_(std::make_unique<Impl>(window, ui, outbox, std::move(config)))
{
}

GameLink::~GameLink()
{
    impl_->shutdown();
}

void GameLink::FileListenItemClick() { impl_->FileListenItemClick(); }
void GameLink::SpeedButton2Click() { impl_->SpeedButton2Click(); }
void GameLink::Disconnect1Click() { impl_->Disconnect1Click(); }
void GameLink::Exit1Click() { impl_->Exit1Click(); }
void GameLink::FormDeactivate() { impl_->FormDeactivate(); }
void GameLink::shutdown() { impl_->shutdown(); }

bool GameLink::hosting() const { return impl_->FHosting; }
bool GameLink::serverActive() const { return impl_->IdTCPServer1.active(); }
bool GameLink::clientConnected() const { return impl_->Client.connected(); }
bool GameLink::receiveThreadRunning() const
{
    return impl_->receiveThread && impl_->receiveThread->running();
}
std::uint16_t GameLink::listenPort() const { return impl_->IdTCPServer1.port(); }

}  // namespace vexmoor::link
