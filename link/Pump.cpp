#include "link/Pump.h"

namespace vexmoor::link {

Pump::Pump(Connection& connection, Outbox& outbox, Deliver deliver)
    : connection_(connection), outbox_(outbox), deliver_(std::move(deliver)), posted_(std::make_shared<Wakeup>())
{
    outbox_.attach(posted_);
}

Pump::~Pump()
{
    outbox_.detach(posted_);
}

void Pump::Send()
{
    if (!connection_.openBothWays())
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
    deliver_(connection_.readLine());
}

}  // namespace vexmoor::link
