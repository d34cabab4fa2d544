#include "table/ComputerSeat.h"

#include <QTimer>

#include <random>

namespace vexmoor::table {

ComputerSeat::ComputerSeat(QObject& context, game::PartnerRoute& route, game::Level level,
                           std::chrono::milliseconds pause, std::optional<std::uint32_t> seed)
    : context_(context), queued_(context), route_(route), level_(level), pause_(pause), seed_(seed)
{
}

ComputerSeat::~ComputerSeat() { leave(); }

void ComputerSeat::take(game::Symbol playersSymbol, game::ComputerPartner::ToPlayer toPlayer)
{
    leave();
    const std::uint32_t seed = seed_ ? *seed_ : std::random_device{}();
    computer_ = std::make_unique<game::ComputerPartner>(level_, seed, playersSymbol, std::move(toPlayer),
        [this](std::chrono::milliseconds delay, std::function<void()> work) { schedule(delay, std::move(work)); },
        pause_);
    route_.setComputer(computer_.get());
}

void ComputerSeat::leave()
{
    route_.setComputer(nullptr);
    computer_.reset();
}

// The computer holds its work weakly: what it scheduled is dropped with it.
void ComputerSeat::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    if (delay.count() == 0)
        queued_.post(std::move(work));
    else
        QTimer::singleShot(delay, &context_, std::move(work));
}

void ComputerSeat::setLevel(game::Level level)
{
    level_ = level;
    if (computer_)
        computer_->setLevel(level);
}

}  // namespace vexmoor::table
