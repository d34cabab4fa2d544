#include "table/GameTable.h"

#include <QPointer>

#include <algorithm>
#include <cctype>

#include "lan/ServiceName.h"
#include "relay/GameCode.h"
#include "relay/RelayAddress.h"
#include "sound/SoundNames.h"
#include "sound/SoundPlayer.h"

namespace vexmoor::table {

GameTable::GameTable(TableView& view, link::Outbox& outbox, sound::SoundPlayer& sounds,
                     TableConfig config)
    : view_(view),
      sounds_(sounds),
      remember_(config.remember ? config.remember : std::make_shared<RememberedChoices>()),
      route_(outbox),
      match_(route_, *this),
      chat_(config.chatPort, config.chatPartnerPort, view, *this, [this] { const auto event = refresh_.event(); }),
      computer_(*this, route_, config.choices.level, config.computerPause, config.computerWinShown,
                config.computerSeed),
      presence_(*this, config.discovery(), lan::ownerName(config.unnamedPlayer), config.choices, *remember_,
                config.router, config.reach,
                [this](const wan::ReachView& reach, bool switchedOn) { view_.showReach(reach, switchedOn); }),
      chosenRelay_(config.choices.relay),
      relayFromEnvironment_(config.relayFromEnvironment),
      invitation_(relay::relayInUse(chosenRelay_, relayFromEnvironment_), config.relayPartnerBound, *this)
{
    const auto event = refresh_.event();
    sounds_.setMuted(config.choices.muted);
    link::LinkEvents& linkEvents = *this;
    game::Feedback& feedback = *this;
    link_ = std::make_unique<link::GameLink>(linkEvents, feedback, outbox, config.link);
}

GameTable::~GameTable() = default;

void GameTable::start()
{
    const auto event = refresh_.event();
    listen();
    match_.resetFlags();
    // The panel says at once whether the router is asked, and when it is
    // not, offers the switch.
    presence_.showReach();
}

// ---- the board and the game menu

// A click on the board of the computer's win is not a move (the game is
// over) but says the player has seen it.
void GameTable::clickCell(game::CellIndex n)
{
    const auto event = refresh_.event();
    match_.playOwnMove(n);
    computer_.playerClicked();
}

void GameTable::typeInCell(game::CellIndex n, const std::string& text) { match_.board().setText(n, text); }
void GameTable::chooseX() { const auto event = refresh_.event(); match_.chooseX(); }
void GameTable::chooseO() { const auto event = refresh_.event(); match_.chooseO(); }
void GameTable::newGame() { const auto event = refresh_.event(); match_.startNewGame(); }

void GameTable::toggleMute()
{
    const auto event = refresh_.event();
    sounds_.setMuted(!sounds_.muted());
    remember_->rememberMuted(sounds_.muted());
}

// ---- the link

void GameTable::listen()
{
    const auto event = refresh_.event();
    invitation_.abandonJoining();
    link_->listen();
}

void GameTable::connectToPartner()
{
    const auto event = refresh_.event();
    computer_.leave();
    invitation_.abandon();
    link_->connectToPartner();
}

void GameTable::breakLink()
{
    const auto event = refresh_.event();
    invitation_.abandon();
    link_->breakLink();
}

void GameTable::exit()
{
    const auto event = refresh_.event();
    invitation_.abandon();
    link_->endForExit();
}

void GameTable::dialogTookFocus()
{
    const auto event = refresh_.event();
    invitation_.abandonJoining();
    link_->endForDialog();
}

// The closed window lives on until the program ends; its link does not,
// and the router forgets the ports now (the program waits at its end).
void GameTable::windowClosing()
{
    const auto event = refresh_.event();
    closing_ = true;
    invitation_.close();
    link_->close();
    presence_.close();
    chat_.setListening(false);
}

// ---- the side chat

ChatOpening GameTable::openChat() { const auto event = refresh_.event(); return chat_.open(link_->partnerAddress()); }
void GameTable::closeChat() { const auto event = refresh_.event(); chat_.close(); }

// ---- this copy on the networks

void GameTable::setInternetWanted(bool wanted)
{
    const auto event = refresh_.event();
    presence_.setInternetWanted(wanted);
}

bool GameTable::setPlayerName(const std::string& typed)
{
    const auto event = refresh_.event();
    return presence_.setPlayerName(typed);
}

std::string GameTable::playerName() const { return presence_.playerName(); }

// ---- the computer as the partner

void GameTable::togglePlayComputer()
{
    const auto event = refresh_.event();
    if (computer_.taken()) {
        computer_.leave();
        view_.showStatus(game::Status::Listening, {});
    } else if (!linked()) {
        startComputerGame();
    }
}

void GameTable::setComputerLevel(game::Level level)
{
    const auto event = refresh_.event();
    computer_.setLevel(level);
    remember_->rememberLevel(level);
    if (computer_.taken())
        view_.showComputerStatus(level);
}

// The computer takes the partner's place: its lines come back the way a
// partner's do, and the board is cleared as when a partner arrives.
void GameTable::startComputerGame()
{
    computer_.take(match_.state(), [this](const std::string& line) { applyLine(line); });
    view_.showComputerStatus(computer_.level());
    hostedPartnerArrived();
}

// ---- the relay

// The host makes the code and waits at the relay. What was under way ends
// as with "&Luisteren" (the computer's game, an attempt to join); then the
// invitation's window takes the focus and, like every dialog, ends the
// listening: the partner comes through the relay.
void GameTable::inviteViaRelay()
{
    const auto event = refresh_.event();
    if (invitation_.relaySet()) {
        computer_.leave();
        invitation_.abandon();
        link_->listen();
    }
    if (const std::optional<std::string> code = invitation_.invite())  // NoRelay told where none is set
        view_.showInvitation(*code);
}

void GameTable::cancelInvitation()
{
    const auto event = refresh_.event();
    if (invitation_.meetingAs() == relay::Role::Host)
        invitation_.abandon();
}

namespace {

bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

std::optional<net::AddressFault> GameTable::relayFault(const std::string& typed)
{
    if (blank(typed))
        return std::nullopt;
    return relay::readRelayAddress(typed).fault;
}

bool GameTable::setRelay(const std::string& typed)
{
    const auto event = refresh_.event();
    if (relayFault(typed))
        return false;
    chosenRelay_ = blank(typed) ? std::nullopt : relay::readRelayAddress(typed).address;
    remember_->rememberRelay(chosenRelay_ ? relay::relayAddressText(*chosenRelay_) : std::string());
    invitation_.setRelay(relay::relayInUse(chosenRelay_, relayFromEnvironment_));
    return true;
}

RelaySetting GameTable::relaySetting() const
{
    return {chosenRelay_ ? relay::relayAddressText(*chosenRelay_) : std::string(), relayFromEnvironment_};
}

// The guest typed a code where an address goes. The link has stopped
// listening and ended what was joined; the meeting is its attempt. A code
// mistyped is told so, not looked up as a host's name.
bool GameTable::meetElsewhere(const std::string& typed)
{
    const auto event = refresh_.event();
    if (relay::isMistypedGameCode(typed)) {
        view_.showProblem({link::Problem::Kind::CannotConnect, {}, 0, net::AddressFault::NotGameCode});
        return true;
    }
    if (!invitation_.meetByCode(typed))
        return false;
    if (invitation_.meetingAs())
        view_.showStatus(game::Status::Connecting, typed);
    return true;
}

// Both channels are paired: the game's is the partner's link, come as to
// the game server or joined as after "Verbinden..."; the chat's carries
// the side chat both ways.
void GameTable::metAtRelay(relay::Role role, relay::RelayStreamPtr game, relay::RelayStreamPtr chat)
{
    const auto event = refresh_.event();
    watchRelay(role, *game, *chat);
    if (role == relay::Role::Host) {
        view_.invitationEnded();
        // One partner at a time: one who came the direct way meanwhile
        // stays, and this one is sent away.
        if (!link_->welcomePartner(std::move(game)))
            return;
    } else {
        computer_.leave();
        link_->joinThrough(std::move(game));
    }
    chat_.talkThrough(std::move(chat));
}

// A relay that passes on bytes the partner did not send is trusted with
// neither channel: both end as a cut, so the link ends as when the relay
// goes, and the player is told once, in the relay's words, whichever
// channel it was.
void GameTable::watchRelay(relay::Role role, relay::RelayStream& game, relay::RelayStream& chat)
{
    const auto told = std::make_shared<bool>(false);
    const QPointer<relay::RelayStream> channels[] = {&game, &chat};
    for (const QPointer<relay::RelayStream>& channel : channels) {
        connect(channel, &relay::RelayStream::relayFaulty, this,
                [this, role, told, game = channels[0], chat = channels[1]](const QString& reason) {
                    if (std::exchange(*told, true))
                        return;
                    const auto event = refresh_.event();
                    for (relay::RelayStream* other : {game.data(), chat.data()}) {
                        if (other)
                            other->breakOff();
                    }
                    // A joined link that ends keeps its status; this one
                    // must not go on saying it is linked.
                    if (role == relay::Role::Guest)
                        view_.showStatus(game::Status::Listening, {});
                    view_.showRelayProblem(RelayProblem::Faulty, reason.toStdString());
                });
    }
}

void GameTable::relayFailed(relay::Role role, RelayProblem problem, const std::string& reason)
{
    const auto event = refresh_.event();
    if (problem != RelayProblem::NoRelay)
        relayAbandoned(role);
    // The relay the player chose counts for nothing while the environment's
    // names none.
    if (problem == RelayProblem::NoRelay && relayFromEnvironment_)
        problem = RelayProblem::NoRelayThisRun;
    view_.showRelayProblem(problem, reason);
}

// Nothing more comes of the meeting; the player is shown it has ended.
void GameTable::relayAbandoned(relay::Role role)
{
    if (role == relay::Role::Host)
        view_.invitationEnded();
    else
        view_.showStatus(game::Status::Listening, {});
}

// ---- showing where things stand

void GameTable::update()
{
    const bool serverListening = !closing_ && link_->serverActive();
    presence_.follow({serverListening, link_->listenPort(), linked(), chat_.listeningPort()});
    if (closing_)
        return;  // the closed window is shown nothing more
    view_.showTable({match_.board(), match_.state(), listening_, sounds_.muted(), computer_.taken(),
                     computer_.taken() || !linked(), computer_.level(), presence_.internetWanted(),
                     serverListening, chat_.panelOpen(), chat_.unread(), turnOf(match_.state(), opposite())});
    // Not listening is news once nobody can come: not while the player
    // types an address or his attempt, direct or at the relay, is under way.
    const bool onTheWay = askingAddress_ || link_->connecting() || invitation_.meetingAs().has_value();
    const std::vector<News> news
        = news_.take(match_.state(), {linked(), serverListening || linked() || onTheWay, chat_.unread()});
    if (!news.empty())
        view_.tellNews(news);
}

Opposite GameTable::opposite() const
{
    if (computer_.taken())
        return Opposite::Computer;
    return linked() ? Opposite::Partner : Opposite::Nobody;
}

// ---- game::Feedback

void GameTable::playLinkSound(game::LinkSound sound) { sounds_.playLinkSound(sound::soundName(sound)); }
void GameTable::playResultSound(game::ResultSound sound) { sounds_.playResultSound(sound::soundName(sound)); }
void GameTable::askForAttention() { view_.flash(); }

// ---- link::LinkEvents

void GameTable::setStatus(game::Status status, const std::string& address) { view_.showStatus(status, address); }

void GameTable::setServerListening(bool checked) { const auto event = refresh_.event(); listening_ = checked; }
void GameTable::joinedLinkEnded() { view_.joinedLinkEnded(); }
void GameTable::showProblem(const link::Problem& problem) { view_.showProblem(problem); }
void GameTable::hostedPartnerArrived() { const auto event = refresh_.event(); match_.startNewGame(); }

// A partner who comes ends a game against the computer, before the new
// game his arrival brings.
void GameTable::linkUp(link::LinkSide side, const std::string&)
{
    const auto event = refresh_.event();
    (side == link::LinkSide::Hosted ? hostedLinked_ : joinedLinked_) = true;
    computer_.leave();
}

void GameTable::linkDown(link::LinkSide side, const link::LinkEnd&)
{
    const auto event = refresh_.event();
    (side == link::LinkSide::Hosted ? hostedLinked_ : joinedLinked_) = false;
}

void GameTable::applyLine(const std::string& text)
{
    {
        const auto event = refresh_.event();
        const game::Board before = match_.board();
        match_.applyPartnerLine(text);
        news_.partnerLineApplied(before, match_.board());
    }
    emit partnerLineApplied(text);
}

// The dialog waits for the player: what changed so far is shown and
// announced first (joining has withdrawn the announcement by now).
std::optional<std::string> GameTable::askAddress(const std::string& last)
{
    askingAddress_ = true;
    refresh_.showNow();
    std::optional<std::string> typed = view_.askAddress(last);
    askingAddress_ = false;
    return typed;
}

void GameTable::setSideChatActive(bool active) { const auto event = refresh_.event(); chat_.setListening(active); }

void GameTable::linkChanged() { const auto event = refresh_.event(); }

}  // namespace vexmoor::table
