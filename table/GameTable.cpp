#include "table/GameTable.h"

#include "chat/ChatClient.h"
#include "chat/ChatLauncher.h"
#include "chat/ChatLog.h"
#include "chat/ServerSocket.h"
#include "game/ComputerPartner.h"
#include "lan/Announcement.h"
#include "lan/ServiceName.h"
#include "relay/RelayMeeting.h"
#include "sound/SoundNames.h"
#include "sound/SoundPlayer.h"

#include <QTimer>

#include <random>

namespace vexmoor::table {

GameTable::GameTable(TableView& view, link::Outbox& outbox, sound::SoundPlayer& sounds,
                     TableConfig config)
    : view_(view),
      sounds_(sounds),
      route_(outbox),
      match_(route_, *this),
      chatLog_(std::make_unique<chat::ChatLog>()),
      computerLevel_(config.choices.level),
      computerPause_(config.computerPause),
      computerSeed_(config.computerSeed),
      loginName_(lan::ownerName(config.unnamedPlayer)),
      playerName_(config.choices.playerName),
      remember_(config.remember),
      internetWanted_(config.choices.internetWanted),
      relay_(config.relay),
      meeting_(std::make_unique<relay::RelayMeeting>())
{
    meeting_->setPartnerBound(config.relayPartnerBound);
    connect(meeting_.get(), &relay::RelayMeeting::met, this, &GameTable::metAtRelay);
    connect(meeting_.get(), &relay::RelayMeeting::failed, this, &GameTable::relayFailed);
    chat::ChatEvents& chatEvents = *this;
    game::Feedback& feedback = *this;
    chatListener_ = std::make_unique<chat::ServerSocket>(config.chatPort, *chatLog_, chatEvents,
                                                         feedback);
    discovery_ = config.discovery();
    announcement_ = std::make_unique<lan::Announcement>(*discovery_, playerName());
    sounds_.setMuted(config.choices.muted);
    chatClient_ = std::make_unique<chat::ChatClient>(config.chatPartnerPort);
    link::LinkWindow& linkEvents = *this;
    link_ = std::make_unique<link::GameLink>(linkEvents, feedback, outbox, config.link);
    if (config.router) {
        internet_ = std::make_unique<wan::InternetReach>(
            config.reach,
            [this](const wan::ReachView& reach) {
                queued_.post([this, reach] { reachChanged(reach); });
            },
            config.router());
    }
    update();
}

GameTable::~GameTable() = default;

void GameTable::start()
{
    listen();
    match_.resetFlags();
    // The panel says at once whether the router is asked, and when it is
    // not, offers the switch.
    reachChanged(reach_);
    update();
}

// ---- the board and the game menu

void GameTable::clickCell(game::CellIndex n)
{
    match_.playOwnMove(n);
    update();
}

void GameTable::typeInCell(game::CellIndex n, const std::string& text)
{
    match_.board().setText(n, text);
}

void GameTable::chooseX() { match_.chooseX(); update(); }
void GameTable::chooseO() { match_.chooseO(); update(); }
void GameTable::newGame() { match_.startNewGame(); update(); }
void GameTable::toggleMute()
{
    sounds_.setMuted(!sounds_.muted());
    if (remember_)
        remember_->rememberMuted(sounds_.muted());
    update();
}

// ---- the link

void GameTable::listen()
{
    abandonJoiningMeeting();
    link_->listen();
    update();
}

void GameTable::connectToPartner()
{
    endComputerGame();
    abandonMeeting();
    link_->connectToPartner();
    update();
}

void GameTable::breakLink()
{
    abandonMeeting();
    link_->breakLink();
    update();
}

void GameTable::exit()
{
    abandonMeeting();
    link_->endForExit();
    update();
}

void GameTable::dialogTookFocus()
{
    abandonJoiningMeeting();
    link_->endForDialog();
    update();
}

void GameTable::windowClosing()
{
    closing_ = true;
    // The closed window lives on until the program ends; its link does not.
    meeting_->abandon();
    meetingAs_.reset();
    link_->close();
    discovery_->withdraw();
    chatListener_->setActive(false);
    wantInternetPorts();  // the router forgets the ports now; the program waits at its end
}

// ---- the side chat

// The separate chat program where there is one; else the chat panel. The
// partner's answers need our listener; the game link stays as it is, and
// the log is a conversation from now on: a partner connecting keeps it.
ChatOpening GameTable::openChat()
{
    ChatOpening opening;
    if (chat::launchChatProgram()) {
        opening.ownProgram = true;
        return opening;
    }
    chatListener_->setClearsLogOnConnect(false);
    if (!chatListener_->setActive(true))
        opening.listenProblem = chatListener_->errorString();
    opening.partner = link_->partnerAddress();
    update();
    return opening;
}

// ---- reachable from the internet

void GameTable::setInternetWanted(bool wanted)
{
    internetWanted_ = wanted;
    if (remember_)
        remember_->rememberInternetWanted(wanted);
    reachChanged(reach_);
    update();
}

// The router maps the game server's port while it listens and the side
// chat's while its listener is on, unless the player switched it off.
void GameTable::wantInternetPorts()
{
    if (!internet_)
        return;
    wan::WantedPorts ports;
    if (internetWanted_ && !closing_) {
        if (link_->serverActive())
            ports.game = link_->listenPort();
        if (chatListener_->isActive())
            ports.chat = chatListener_->serverPort();
    }
    internet_->want(ports);
}

void GameTable::reachChanged(const wan::ReachView& reach)
{
    reach_ = reach;
    if (internet_)
        view_.showReach(reach, internetWanted_);
}

// ---- this copy's name on the local network

bool GameTable::setPlayerName(const std::string& typed)
{
    const std::optional<std::string> name = acceptablePlayerName(typed);
    if (!name)
        return false;
    // The login name typed back is no name of the player's own: it follows
    // the system's, as before any was set.
    const std::string chosen = *name == loginName_ ? std::string() : *name;
    if (chosen == playerName_)
        return true;
    playerName_ = chosen;
    if (remember_)
        remember_->rememberPlayerName(playerName_);
    announcement_->setOwner(playerName());
    update();
    return true;
}

std::string GameTable::playerName() const
{
    return playerName_.empty() ? loginName_ : playerName_;
}

// ---- the computer as the partner

void GameTable::togglePlayComputer()
{
    if (computer_) {
        endComputerGame();
        view_.showStatus(game::Status::Listening, {});
    } else if (!linked()) {
        startComputerGame();
    }
    update();
}

void GameTable::setComputerLevel(game::Level level)
{
    computerLevel_ = level;
    if (remember_)
        remember_->rememberLevel(level);
    if (computer_) {
        computer_->setLevel(level);
        view_.showComputerStatus(level);
    }
    update();
}

// The computer takes the partner's place: the player's messages go to it,
// its lines come back the way a partner's do, and the board is cleared as
// when a partner arrives.
void GameTable::startComputerGame()
{
    const std::uint32_t seed = computerSeed_ ? *computerSeed_ : std::random_device{}();
    computer_ = std::make_unique<game::ComputerPartner>(
        computerLevel_, seed, match_.state().symbol,
        [this](const std::string& line) { applyLine(line); },
        [this](std::chrono::milliseconds delay, std::function<void()> work) {
            if (delay.count() == 0)
                queued_.post(std::move(work));
            else
                QTimer::singleShot(delay, this, std::move(work));
        },
        computerPause_);
    route_.setComputer(computer_.get());
    view_.showComputerStatus(computerLevel_);
    hostedPartnerArrived();
}

// Whatever the computer still meant to do is dropped with it.
void GameTable::endComputerGame()
{
    route_.setComputer(nullptr);
    computer_.reset();
}

// ---- showing where things stand

void GameTable::update()
{
    announce();
    wantInternetPorts();
    view_.showTable({match_.board(), match_.state(), listening_, sounds_.muted(),
                     computer_ != nullptr, computer_ || !linked(), computerLevel_,
                     internetWanted_});
    gatherNews();
    if (!news_.empty()) {
        const std::vector<News> news = std::move(news_);
        news_.clear();
        view_.tellNews(news);
    }
}

void GameTable::announce()
{
    announcement_->update(!closing_ && link_->serverActive(), link_->listenPort(),
                          linked());
}

// The partner cleared the board, or took a cell.
void GameTable::gatherPartnerNews(const game::Board& before)
{
    const game::Board& after = match_.board();
    if (after.markedCount() == 0 && before.markedCount() > 0)
        news_.push_back({News::Kind::NewGame, 0, {}});
    for (game::CellIndex n = 1; n <= 9; ++n) {
        if (before.enabled(n) && !after.enabled(n))
            news_.push_back({News::Kind::PartnerMoved, n, after.text(n)});
    }
}

// A counter that went up, and the link coming or going. The first time
// only takes note.
void GameTable::gatherNews()
{
    const game::MatchState& now = match_.state();
    const bool linked = this->linked();
    if (lastTold_) {
        if (now.won > lastTold_->won)
            news_.push_back({News::Kind::GameWon, 0, {}});
        if (now.lost > lastTold_->lost)
            news_.push_back({News::Kind::GameLost, 0, {}});
        if (now.drawn > lastTold_->drawn)
            news_.push_back({News::Kind::GameDrawn, 0, {}});
        if (linked && !linkedTold_)
            news_.push_back({News::Kind::Linked, 0, {}});
        if (!linked && linkedTold_)
            news_.push_back({News::Kind::LinkLost, 0, {}});
    }
    lastTold_ = now;
    linkedTold_ = linked;
}

// ---- game::Feedback

void GameTable::playLinkSound(game::LinkSound sound)
{
    sounds_.playLinkSound(sound::soundName(sound));
}

void GameTable::playResultSound(game::ResultSound sound)
{
    sounds_.playResultSound(sound::soundName(sound));
}

void GameTable::flashWindow() { view_.flash(); }

// ---- link::LinkWindow and chat::ChatEvents

void GameTable::setStatus(game::Status status, const std::string& address)
{
    view_.showStatus(status, address);
}

// ---- link::LinkWindow

void GameTable::setListenChecked(bool checked)
{
    listening_ = checked;
    update();
}

void GameTable::joinedLinkEnded() { view_.joinedLinkEnded(); }

void GameTable::showProblem(const link::Problem& problem) { view_.showProblem(problem); }

void GameTable::hostedPartnerArrived()
{
    match_.startNewGame();
    update();
}

// A partner who comes ends a game against the computer, before the new
// game his arrival brings.
void GameTable::linkUp(link::LinkSide side, const std::string&)
{
    (side == link::LinkSide::Hosted ? hostedLinked_ : joinedLinked_) = true;
    endComputerGame();
}

void GameTable::linkDown(link::LinkSide side, const link::LinkEnd&)
{
    (side == link::LinkSide::Hosted ? hostedLinked_ : joinedLinked_) = false;
}

void GameTable::applyLine(const std::string& text)
{
    const game::Board before = match_.board();
    match_.applyPartnerLine(text);
    gatherPartnerNews(before);
    update();
    emit partnerLineApplied(text);
}

std::optional<std::string> GameTable::askAddress(const std::string& last)
{
    return view_.askAddress(last);
}

void GameTable::setSideChatActive(bool active) { chatListener_->setActive(active); }

void GameTable::linkChanged() { update(); }

// ---- chat::ChatEvents

void GameTable::showSocketError(connection::SocketError error) { view_.showSocketError(error); }

void GameTable::chatLogChanged() { view_.chatLogChanged(); }

}  // namespace vexmoor::table
