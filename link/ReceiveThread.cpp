#include "link/ReceiveThread.h"
#include "link/LinkError.h"
#include "link/Pump.h"

#include <memory>

namespace vexmoor::link {

ReceiveThread::ReceiveThread(TcpClient& client, Outbox& outbox, UiQueue& ui, LinkWindow& window)
    : client_(client), outbox_(outbox), ui_(ui), window_(window), handOff_(std::make_shared<HandOff>(ui, window))
{
    thread_ = std::thread([this] { run(); });
}

ReceiveThread::~ReceiveThread()
{
    join();
}

void ReceiveThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

void ReceiveThread::run()
{
    Connection& connection = *client_.connection();
    try {
        Pump pump(connection, outbox_, handOff_);
        while (connection.moreToPump()) {
            pump.Wait();
            pump.Read();
            pump.Send();
        }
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
