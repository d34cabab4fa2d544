#include "link/Pump.h"
#include "link/OntvangUnit.h"

namespace vexmoor::link {

Pump::Pump(Connection& connection, Outbox& outbox, UiQueue& ui, LinkWindow& window)
    : connection_(connection), outbox_(outbox), ui_(ui), window_(window), posted_(std::make_shared<Wakeup>())
{
    outbox_.attach(posted_);
}

Pump::~Pump()
{
    outbox_.detach(posted_);
}

void Pump::Send()
{
    if (!connection_.open())
        return;
    if (auto text = outbox_.take())
        connection_.writeLine(*text);
}

void Pump::Wait()
{
    connection_.waitForInput(kWaitMs, posted_.get());
}

void Pump::Read()
{
    if (connection_.inputBufferEmpty())
        return;
    TTCPMemoAddNotify::Queue(ui_, window_, connection_.readLine());
}

}  // namespace vexmoor::link
