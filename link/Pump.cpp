#include "link/Pump.h"

namespace vexmoor::link {

Pump::Pump(Connection& connection, Outbox& outbox, std::shared_ptr<HandOff> handOff)
    : connection_(connection), outbox_(outbox), handOff_(std::move(handOff)), doorbell_(std::make_shared<Wakeup>())
{
    handOff_->wakeWhenCaughtUp(doorbell_);
    connection_.wakeOnInterrupt(doorbell_);
    outbox_.attach(doorbell_);
}

Pump::~Pump()
{
    outbox_.detach(doorbell_);
    connection_.wakeOnInterrupt(nullptr);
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
    if (handOff_->full()) {
        // Reading on would only pile lines up for the UI thread. The
        // partner's bytes stay in the socket, where TCP holds it back.
        connection_.waitForWakeup(*doorbell_);
        return;
    }
    // A buffered line is the Read step's at once; only take what else has
    // come in meanwhile.
    connection_.waitForInput(connection_.inputBufferEmpty() ? Connection::kNoLimit : 0, doorbell_.get());
}

void Pump::Read()
{
    if (handOff_->full() || connection_.inputBufferEmpty())
        return;
    handOff_->queue(connection_.readLine());
}

}  // namespace vexmoor::link
