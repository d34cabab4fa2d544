/*
 * Pumps the joined connection on a thread of its own and passes received lines to the UI thread.
 * Notify() counts each line off the hand-off once the window has applied it, which lets a full
 * hand-off take more. A loop that ends normally posts a beep; an exception interrupts the
 * connection instead.
 */
#include "link/OntvangUnit.h"
#include "link/LinkError.h"
#include "link/Pump.h"

#include <memory>

namespace vexmoor::link {

TTCPMemoAddNotify::TTCPMemoAddNotify(LinkWindow& window, std::string text, std::shared_ptr<HandOff> handOff)
    : FText(std::move(text)), window_(window), handOff_(std::move(handOff))
{
}

void TTCPMemoAddNotify::Notify()
{
    window_.applyLine(FText);
    handOff_->applied();
}

TOntvangThread::TOntvangThread(TcpClient& client, Outbox& outbox, UiQueue& ui, LinkWindow& window)
    : FClient(client), outbox_(outbox), ui_(ui), window_(window), handOff_(std::make_shared<HandOff>(ui, window))
{
    // Started last, when the members Execute() uses are initialised; the client must already hold
    // a connection.
    thread_ = std::thread([this] { Execute(); });
}

TOntvangThread::~TOntvangThread()
{
    WaitFor();
}

void TOntvangThread::WaitFor()
{
    if (thread_.joinable())
        thread_.join();
}

void TOntvangThread::Execute()
{
    Connection& connection = *FClient.connection();
    try {
        Pump pump(connection, outbox_, handOff_);
        while (connection.moreToPump()) {
            pump.Wait();
            pump.Read();
            pump.Send();
        }
        // A local reference, so the posted task does not need this object to exist when it runs.
        LinkWindow& window = window_;
        ui_.post([&window] { window.systemBeep(); });
    } catch (const std::exception&) {
        // Silent on this side, but the host must see the link end rather
        // than keep sending into a socket nobody reads.
        connection.interrupt();
    }
    running_ = false;
}

}  // namespace vexmoor::link
