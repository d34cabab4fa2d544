#include "table/ComputerSeat.h"

#include <random>

namespace vexmoor::table {

namespace {

constexpr const char* kNewGameLine = "C";

}  // namespace

ComputerSeat::ComputerSeat(QObject& context, game::PartnerRoute& route, game::Level level,
                           std::chrono::milliseconds pause, std::chrono::milliseconds winShown,
                           std::optional<std::uint32_t> seed)
    : context_(context), queued_(context), route_(route), level_(level), pause_(pause),
      winShown_(winShown), seed_(seed)
{
    winTimer_.setSingleShot(true);
    QObject::connect(&winTimer_, &QTimer::timeout, &context_, [this] { passHeldLines(); });
}

ComputerSeat::~ComputerSeat() { leave(); }

void ComputerSeat::take(const game::MatchState& player, game::ComputerPartner::ToPlayer toPlayer)
{
    leave();
    player_ = &player;
    toPlayer_ = std::move(toPlayer);
    const std::uint32_t seed = seed_ ? *seed_ : std::random_device{}();
    computer_ = std::make_unique<game::ComputerPartner>(level_, seed, player.symbol,
        [this](const std::string& line) { this->toPlayer(line); },
        [this](std::chrono::milliseconds delay, std::function<void()> work) { schedule(delay, std::move(work)); },
        pause_);
    route_.setComputer(computer_.get());
}

void ComputerSeat::leave()
{
    route_.setComputer(nullptr);
    computer_.reset();
    winTimer_.stop();
    held_.clear();
}

// The computer holds its work weakly: what it scheduled is dropped with it.
void ComputerSeat::schedule(std::chrono::milliseconds delay, std::function<void()> work)
{
    if (delay.count() == 0)
        queued_.post(std::move(work));
    else
        QTimer::singleShot(delay, &context_, std::move(work));
}

// Its new game while the player still looks at the line it won with is
// held, and so is all it sends after it, in order.
void ComputerSeat::toPlayer(const std::string& line)
{
    const bool itsWinShown = player_->gameOver && player_->partnerWon;
    if (held_.empty() && line == kNewGameLine && itsWinShown && winShown_.count() > 0) {
        held_.push_back(line);
        winTimer_.start(winShown_);
        return;
    }
    if (!held_.empty()) {
        held_.push_back(line);
        return;
    }
    toPlayer_(line);
}

// A line passed on may end the seat (and so clear what is held).
void ComputerSeat::passHeldLines()
{
    winTimer_.stop();
    while (!held_.empty()) {
        const std::string line = held_.front();
        held_.pop_front();
        toPlayer_(line);
    }
}

void ComputerSeat::setLevel(game::Level level)
{
    level_ = level;
    if (computer_)
        computer_->setLevel(level);
}

}  // namespace vexmoor::table
