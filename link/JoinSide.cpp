#include "link/JoinSide.h"
#include "link/HostFile.h"
#include "net/Lookup.h"
#include "net/PartnerAddress.h"

namespace vexmoor::link {

JoinSide::JoinSide(LinkWindow& window, game::Feedback& feedback, UiQueue& ui, Outbox& outbox,
                   std::uint16_t connectPort, std::string hostFile)
    : window_(window), feedback_(feedback), ui_(ui), outbox_(outbox), connectPort_(connectPort), hostFile_(std::move(hostFile))
{
}

std::string JoinSide::rememberedAddress() const
{
    return readHostFile(hostFile_).value_or(std::string());
}

void JoinSide::join()
{
    outbox_.discard();
    if (auto address = readHostFile(hostFile_))
        HostAddress = *address;

    const auto answer = window_.askAddress(HostAddress);
    if (!answer)
        return;
    HostAddress = *answer;
    if (!HostAddress.empty())
        clientHost = HostAddress;
    writeHostFile(hostFile_, HostAddress);

    // In the window the dialog's focus change has ended an open link by
    // now; end it here too, so the new connect starts from a closed client.
    disconnect();
    close();
    // Text that is no address is told as a host that cannot be found, as
    // the lookup of such text always told it.
    const std::optional<net::PartnerAddress> partner = net::parsePartnerAddress(clientHost, connectPort_);
    if (auto error = partner ? Client.connect(partner->host, partner->port) : net::hostNotFoundText()) {
        window_.showProblem({Problem::Kind::CannotConnect, *error});
        return;
    }
    ClientConnected();
}

void JoinSide::ClientConnected()
{
    window_.setStatus(game::Status::ConnectedTo, clientHost);
    feedback_.playLinkSound(game::LinkSound::Connect);
    window_.setListenChecked(false);
    outbox_.discard();
    receiveThread = std::make_unique<ReceiveThread>(Client, outbox_, ui_, window_);
}

void JoinSide::ClientDisconnected()
{
    window_.setStatus(game::Status::Listening);
    feedback_.playLinkSound(game::LinkSound::Disconnect);
}

void JoinSide::disconnect()
{
    const bool wasOpen = Client.connected();
    Client.disconnect();
    if (wasOpen)
        ClientDisconnected();
}

void JoinSide::close()
{
    Client.disconnect();
    if (receiveThread) {
        receiveThread->join();
        receiveThread.reset();
    }
    Client.release();
}

}  // namespace vexmoor::link
