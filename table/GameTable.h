#pragma once

#include "game/Feedback.h"
#include "game/MatchController.h"
#include "game/PartnerRoute.h"
#include "lan/Discovery.h"
#include "link/GameLink.h"
#include "link/LinkEvents.h"
#include "net/PartnerAddress.h"
#include "relay/RelayStream.h"
#include "table/ComputerSeat.h"
#include "table/NetworkPresence.h"
#include "table/RelayInvitation.h"
#include "table/RememberedChoices.h"
#include "table/ScreenReaderNews.h"
#include "table/SideChat.h"
#include "table/TableView.h"
#include "table/ViewRefresh.h"
#include "wan/Reach.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vexmoor::sound {
class SoundPlayer;
}

namespace vexmoor::table {

struct TableConfig {
    link::LinkConfig link;           // game ports and host.txt
    std::uint16_t chatPort = 1024;         // the side-chat listener
    std::uint16_t chatPartnerPort = 1024;  // the partner's, where the chat panel sends
    // Finding partners on the local network: the program passes the real
    // one; tables made by tests stay off the network.
    std::function<std::unique_ptr<lan::Discovery>()> discovery = lan::makeNoDiscovery;
    // The name this copy is announced under when the login name gives none.
    std::string unnamedPlayer;
    // How long the computer thinks before it moves, so a person sees the
    // move arrive; and its chance (a seed), which tests fix.
    std::chrono::milliseconds computerPause{500};
    std::optional<std::uint32_t> computerSeed;
    // How long the board of the computer's win stands before its next game
    // (a click of the player's ends it sooner); zero: not at all.
    std::chrono::milliseconds computerWinShown{2000};
    // The home router that maps the listening ports for partners on the
    // internet: the program passes the real one; with none (tests), no
    // router is asked and the window is told nothing of the internet.
    std::function<std::unique_ptr<wan::Router>()> router;
    wan::ReachConfig reach;  // the lease, and where this computer's IPv6 address comes from
    // Where partners meet by game code: the relay the player chose (in
    // `choices`; none unless he sets one), unless VEXMOOR_RELAY was set for
    // this run: its text, even empty, then wins. And how long each side
    // waits there for the other, when tests want it shorter than the relay
    // dialer's bounds.
    std::optional<std::string> relayFromEnvironment;
    std::chrono::milliseconds relayPartnerBound{0};
    // What the player chose in earlier runs, and the store each new choice
    // is told to (muted, the computer's level, the internet switch, the
    // name on the network, the relay); the one made here (tests) keeps
    // nothing.
    Choices choices;
    std::shared_ptr<RememberedChoices> remember = std::make_shared<RememberedChoices>();
};

// The relay's address as the player chose it ("" for none), and the
// VEXMOOR_RELAY set for this run, which wins over it.
struct RelaySetting {
    std::string chosen;
    std::optional<std::string> environment;
};

// The table two players sit at: it keeps the match and the partner's game
// link, and mediates between them and the rest: the side chat, the
// computer's seat, the meeting at a relay, this copy's presence on the
// networks and the screen reader's news. It decides what each click, menu
// choice, arriving partner and received line does, and after each such
// event brings its `TableView` up to date; the view turns the player's
// actions into the calls below. UI thread only.
class GameTable : public QObject,
                  private game::Feedback,
                  private link::LinkEvents,
                  private RelayInvitation::Events {
    Q_OBJECT
public:
    GameTable(TableView& view, link::Outbox& outbox, sound::SoundPlayer& sounds,
              TableConfig config);
    ~GameTable() override;

    // Run once, as the program starts: the game server listens.
    void start();

    // The board and the game menu.
    void clickCell(game::CellIndex n);
    void typeInCell(game::CellIndex n, const std::string& text);  // no rule runs
    void chooseX();
    void chooseO();
    void newGame();
    void toggleMute();
    // The link.
    void listen();
    void connectToPartner();
    void breakLink();
    void exit();  // all but closing the window, which follows
    void dialogTookFocus();
    // The computer as the partner: on when off and no partner is linked,
    // off when on.
    void togglePlayComputer();
    void setComputerLevel(game::Level level);
    // "Via internet bereikbaar".
    void setInternetWanted(bool wanted);
    // The name this copy is announced under on the local network; "" for
    // the login name. False, and nothing changed, for a name that cannot be
    // announced.
    bool setPlayerName(const std::string& typed);
    std::string playerName() const;  // the one in use
    // "Uitnodigen via relay...": a new game code is shown, and this copy
    // waits for its partner at the relay (its window, a dialog, ends the
    // listening as it takes the focus); cancelled from the invitation.
    void inviteViaRelay();
    void cancelInvitation();
    // The relay where partners meet by game code, as the player sets it:
    // what is wrong with a text as its address (nothing for an address, or
    // for blanks alone, which mean no relay); and the one chosen, kept for
    // later runs and used at once unless VEXMOOR_RELAY is set. False, and
    // nothing changed, for text that is no address.
    static std::optional<net::AddressFault> relayFault(const std::string& typed);
    bool setRelay(const std::string& typed);
    RelaySetting relaySetting() const;
    // The side chat is opened, and its panel closed again: what arrives
    // while it is closed is unread until it is next opened.
    ChatOpening openChat();
    void closeChat();
    // The window is closing: the link ends, the server stops being
    // announced, the chat listener closes and the router forgets the ports.
    void windowClosing();

    // What the window wires its widgets to, and tests look at.
    const game::MatchController& match() const { return match_; }
    bool playingComputer() const { return computer_.taken(); }
    bool computerShowsItsWin() const { return computer_.showsItsWin(); }
    // A partner's game link is up, hosted or joined.
    bool linked() const { return hostedLinked_ || joinedLinked_; }
    link::GameLink& gameLink() { return *link_; }
    chat::ServerSocket& chatListener() { return chat_.listener(); }
    chat::ChatLog& chatLog() { return chat_.log(); }
    chat::ChatClient& chatClient() { return chat_.client(); }
    lan::Discovery& discovery() { return presence_.discovery(); }

signals:
    // A partner's line (the link's or the computer's) has been applied and
    // shown.
    void partnerLineApplied(const std::string& line);

private:
    // game::Feedback
    void playLinkSound(game::LinkSound sound) override;
    void playResultSound(game::ResultSound sound) override;
    void askForAttention() override;
    // link::LinkEvents
    void setStatus(game::Status status, const std::string& address) override;
    void setServerListening(bool checked) override;
    void joinedLinkEnded() override;
    void showProblem(const link::Problem& problem) override;
    void hostedPartnerArrived() override;
    void linkUp(link::LinkSide side, const std::string& partner) override;
    void linkDown(link::LinkSide side, const link::LinkEnd& end) override;
    void applyLine(const std::string& text) override;
    std::optional<std::string> askAddress(const std::string& last) override;
    bool meetElsewhere(const std::string& typed) override;
    void setSideChatActive(bool active) override;
    void linkChanged() override;

    // After every event: the presence on the networks, the window and the
    // news.
    void update();
    Opposite opposite() const;
    // RelayInvitation::Events
    void metAtRelay(relay::Role role, relay::RelayStreamPtr game, relay::RelayStreamPtr chat) override;
    void relayFailed(relay::Role role, RelayProblem problem, const std::string& reason) override;
    void relayAbandoned(relay::Role role) override;
    void watchRelay(relay::Role role, relay::RelayStream& game, relay::RelayStream& chat);
    void startComputerGame();

    TableView& view_;
    sound::SoundPlayer& sounds_;
    const std::shared_ptr<RememberedChoices> remember_;
    // Every way into the table that may change what it shows opens an event
    // (`refresh_.event()`); the view is brought up to date once the
    // outermost one is over.
    ViewRefresh refresh_{[this] { update(); }};
    game::PartnerRoute route_;  // the player's messages: to the link or the computer
    game::MatchController match_;
    SideChat chat_;
    ComputerSeat computer_;
    NetworkPresence presence_;
    std::optional<net::PartnerAddress> chosenRelay_;
    const std::optional<std::string> relayFromEnvironment_;
    RelayInvitation invitation_;
    ScreenReaderNews news_;
    // Whether a partner is linked, each way, as the link tells it.
    bool hostedLinked_ = false;
    bool joinedLinked_ = false;
    bool listening_ = false;  // the "&Luisteren" check mark
    bool askingAddress_ = false;  // the address dialog is open
    bool closing_ = false;
    // Last, so it goes first: its links say nothing more to a table that is
    // going.
    std::unique_ptr<link::GameLink> link_;
};

}  // namespace vexmoor::table
