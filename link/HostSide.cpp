#include "link/HostSide.h"
#include "link/Connection.h"
#include "link/LinkError.h"
#include "link/Pump.h"

#include <atomic>
#include <memory>

namespace vexmoor::link {

HostSide::HostSide(LinkWindow& window, game::Feedback& feedback, UiQueue& ui, Outbox& outbox,
                   std::uint16_t port)
    : window_(window), feedback_(feedback), ui_(ui), outbox_(outbox), listenPort_(port),
      server_(port, [this](Connection& connection) { serve(connection); })
{
}

void HostSide::listen()
{
    window_.setStatus(game::Status::Listening);
    if (auto error = server_.activate()) {
        window_.setStatus(game::Status::ListenFailed);
        window_.setListenChecked(false);
        window_.showProblem({Problem::Kind::CannotListen, *error, listenPort_});
        return;
    }
    window_.setListenChecked(true);
}

void HostSide::yieldToJoining()
{
    hosting_ = false;
    server_.deactivate();
    window_.setListenChecked(false);
}

void HostSide::serve(Connection& connection)
{
    // The pump and the flag belong to this partner's stay alone. The flag is
    // shared with the connect effects queued to the UI thread, which may run
    // after the partner has gone.
    auto applied = std::make_shared<std::atomic<bool>>(false);
    auto handOff = std::make_shared<HandOff>(ui_, window_);
    // A partner whose pump cannot be had (no descriptor left, say) never
    // arrives, so it does not leave either: the throw ends its stay here.
    Pump pump(connection, outbox_, handOff);
    {
        std::lock_guard lock(handOffMutex_);
        partnerHandOff_ = handOff;
    }
    partnerArrived(connection, applied, pump.doorbell());
    try {
        while (connection.moreToPump())
            pumpPartner(connection, pump, *applied);
    } catch (const std::exception&) {
        connection.interrupt();
    }
    partnerLeft();
}

void HostSide::partnerArrived(Connection& connection, const std::shared_ptr<std::atomic<bool>>& applied,
                                   const std::shared_ptr<Wakeup>& doorbell)
{
    // Until the UI thread has run these effects (and with them the new
    // game, which may post "C"), the pump sends nothing. Then it is woken,
    // for a message pending from before may be waiting without a post.
    // Until they have run, no next partner is accepted either.
    ui_.post([this, applied, doorbell, address = connection.peerAddress(), hold = server_.holdAccepting()] {
        window_.setListenChecked(false);
        hosting_ = true;
        partner_ = address;
        window_.setStatus(game::Status::ConnectedTo, address);
        feedback_.playLinkSound(game::LinkSound::Connect);
        window_.newGame();
        *applied = true;
        doorbell->notify();
    });
}

std::shared_ptr<const HandOff> HostSide::partnerHandOff() const
{
    std::lock_guard lock(handOffMutex_);
    return partnerHandOff_;
}

void HostSide::pumpPartner(Connection& connection, Pump& pump, bool applied)
{
    try {
        if (applied)
            pump.Send();
        pump.Wait();
        pump.Read();
    } catch (const LinkError& error) {
        // An error caused by our own teardown is no fault of the link.
        if (!connection.endedHere()) {
            ui_.post([&w = window_, problem = Problem{Problem::Kind::HostingError, error.what()}] {
                w.setStatus(game::Status::InternalError);
                w.showProblem(problem);
            });
        }
        connection.interrupt();
    }
}

void HostSide::partnerLeft()
{
    // The next partner is accepted once these have run.
    ui_.post([this, hold = server_.holdAccepting()] {
        partner_.clear();
        window_.setStatus(game::Status::Listening);
        feedback_.playLinkSound(game::LinkSound::Disconnect);
    });
}

}  // namespace vexmoor::link
