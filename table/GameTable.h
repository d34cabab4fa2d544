#pragma once

#include "chat/ChatEvents.h"
#include "game/ComputerPlayer.h"
#include "game/Feedback.h"
#include "game/MatchController.h"
#include "game/PartnerRoute.h"
#include "lan/Discovery.h"
#include "link/GameLink.h"
#include "link/LinkWindow.h"
#include "net/PartnerAddress.h"
#include "relay/RelayDialer.h"
#include "relay/Secrets.h"
#include "table/QueuedCalls.h"
#include "table/RememberedChoices.h"
#include "table/TableView.h"
#include "wan/InternetReach.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexmoor::chat {
class ChatClient;
class ChatLog;
class ServerSocket;
}

namespace vexmoor::game {
class ComputerPartner;
}

namespace vexmoor::lan {
class Announcement;
}

namespace vexmoor::relay {
class RelayMeeting;
class RelayStream;
}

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
    // The home router that maps the listening ports for partners on the
    // internet: the program passes the real one; with none (tests), no
    // router is asked and the window is told nothing of the internet.
    std::function<std::unique_ptr<wan::Router>()> router;
    wan::ReachConfig reach;  // the lease, and where this computer's IPv6 address comes from
    // The relay where partners meet by game code; none unless the player
    // sets one. And how long each side waits there for the other, when
    // tests want it shorter than the relay dialer's bounds.
    std::optional<net::PartnerAddress> relay;
    std::chrono::milliseconds relayPartnerBound{0};
    // What the player chose in earlier runs, and the store each new choice
    // is told to (muted, the computer's level, the internet switch, the
    // name on the network); without one (tests) nothing is kept.
    Choices choices;
    std::shared_ptr<RememberedChoices> remember;
};

// What opening the side chat came to.
struct ChatOpening {
    bool ownProgram = false;  // the separate chat program was started instead
    std::string partner;      // whom the panel offers to talk to, if anyone
    QString listenProblem;    // why the partner's answers cannot arrive, if they cannot
};

// The table two players sit at: it owns the match, the game link, the side
// chat, this copy's place on the local network, its reach from the internet
// and the computer when it plays the partner, and decides what each click,
// menu choice, arriving partner and received line does. It tells its
// `TableView` what to show; the view turns the player's actions into the
// calls below. UI thread only.
class GameTable : public QObject,
                  private game::Feedback,
                  private link::LinkWindow,
                  private chat::ChatEvents {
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
    // waits for its partner at the relay (besides listening as ever);
    // cancelled from the invitation.
    void inviteViaRelay();
    void cancelInvitation();
    // The side chat is opened (the panel's closing is the window's own).
    ChatOpening openChat();
    // The window is closing: the link ends, the server stops being
    // announced, the chat listener closes and the router forgets the ports.
    void windowClosing();

    // What the window wires its widgets to, and tests look at.
    const game::MatchController& match() const { return match_; }
    bool playingComputer() const { return computer_ != nullptr; }
    // A partner's game link is up, hosted or joined.
    bool linked() const { return hostedLinked_ || joinedLinked_; }
    link::GameLink& gameLink() { return *link_; }
    chat::ServerSocket& chatListener() { return *chatListener_; }
    chat::ChatLog& chatLog() { return *chatLog_; }
    chat::ChatClient& chatClient() { return *chatClient_; }
    lan::Discovery& discovery() { return *discovery_; }

signals:
    // A partner's line (the link's or the computer's) has been applied and
    // shown.
    void partnerLineApplied(const std::string& line);

private:
    // game::Feedback
    void playLinkSound(game::LinkSound sound) override;
    void playResultSound(game::ResultSound sound) override;
    void flashWindow() override;
    // link::LinkWindow and chat::ChatEvents
    void setStatus(game::Status status, const std::string& address) override;
    // link::LinkWindow
    void setListenChecked(bool checked) override;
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
    // chat::ChatEvents
    void showSocketError(connection::SocketError error) override;
    void chatLogChanged() override;

    // After every change: the announcement, the ports asked of the router,
    // the window and the news.
    void update();
    void announce();
    void wantInternetPorts();
    void reachChanged(const wan::ReachView& reach);
    void meetAtRelay(const std::string& letters, relay::Role role, const std::string& shownAs);
    void metAtRelay(relay::RelayStream* game, relay::RelayStream* chat);
    void relayFailed(relay::RelayFailure failure, const QString& reason);
    // Only the guest's meeting: the host's invitation stays open under a
    // dialog, as a listening server does.
    void abandonJoiningMeeting();
    void abandonMeeting();
    void startComputerGame();
    void endComputerGame();
    void gatherPartnerNews(const game::Board& before);
    void gatherNews();

    TableView& view_;
    sound::SoundPlayer& sounds_;
    game::PartnerRoute route_;  // the player's messages: to the link or the computer
    game::MatchController match_;
    std::unique_ptr<chat::ChatLog> chatLog_;
    std::unique_ptr<chat::ServerSocket> chatListener_;  // the side chat's port
    // Whether a partner is linked, each way, as the link tells it.
    bool hostedLinked_ = false;
    bool joinedLinked_ = false;
    std::unique_ptr<game::ComputerPartner> computer_;  // while it plays the partner
    game::Level computerLevel_ = game::Level::Medium;
    const std::chrono::milliseconds computerPause_;
    const std::optional<std::uint32_t> computerSeed_;
    std::unique_ptr<lan::Discovery> discovery_;
    std::unique_ptr<lan::Announcement> announcement_;
    const std::string loginName_;  // announced while the player set no name
    std::string playerName_;       // the name the player set, if any
    const std::shared_ptr<RememberedChoices> remember_;
    // Work raised elsewhere (the router's thread, the computer), run here in
    // order; the window is brought up to date after each.
    QueuedCalls queued_{*this, [this] { update(); }};
    // The router's mapping of the listening ports; its changes come back
    // through the queue above.
    std::unique_ptr<wan::InternetReach> internet_;
    wan::ReachView reach_;
    bool internetWanted_ = false;
    std::unique_ptr<chat::ChatClient> chatClient_;
    // Meeting the partner at the relay: as whom, and the code as the player
    // is shown it, while a meeting is under way.
    const std::optional<net::PartnerAddress> relay_;
    std::unique_ptr<relay::RelayMeeting> meeting_;
    std::optional<relay::Role> meetingAs_;
    std::string meetingCode_;
    bool listening_ = false;  // the "&Luisteren" check mark
    bool closing_ = false;
    // What the screen reader was last told of, and what it is to be told.
    std::optional<game::MatchState> lastTold_;
    bool linkedTold_ = false;
    std::vector<News> news_;
    // Last, so it goes first: its links say nothing more to a table that is
    // going.
    std::unique_ptr<link::GameLink> link_;
};

}  // namespace vexmoor::table
