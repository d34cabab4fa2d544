#pragma once

#include "game/ComputerPartner.h"
#include "game/MatchController.h"
#include "game/PartnerRoute.h"
#include "link/GameLink.h"
#include "chat/ChatEvents.h"
#include "lan/Announcement.h"
#include "lan/Discovery.h"
#include "wan/InternetReach.h"
#include "ui/LinkFeedback.h"
#include "ui/QueuedCalls.h"

#include <QMainWindow>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWindow;

namespace vexmoor::chat {
class ChatClient;
class ChatLog;
class ServerSocket;
}

namespace vexmoor::sound {
class SoundPlayer;
}

namespace vexmoor::ui {

class CellEdit;
class ChatPanel;
class InternetPanel;
class AboutBox;
class BoardVoice;

struct WindowConfig {
    link::LinkConfig link;        // game ports and host.txt
    quint16 chatPort = 1024;      // the side-chat listener
    quint16 chatPartnerPort = 1024;  // the partner's, where the chat panel sends
    // Finding partners on the local network: the program passes the real
    // one; windows made by tests stay off the network.
    std::function<std::unique_ptr<lan::Discovery>()> discovery = lan::makeNoDiscovery;
    // How long the computer thinks before it moves, so a person sees the
    // move arrive; and its chance (a seed), which tests fix.
    std::chrono::milliseconds computerPause{500};
    // The home router that maps the listening ports for partners on the
    // internet: the program passes the real one; with none (tests), the
    // window asks no router and its internet panel stays empty.
    std::function<std::unique_ptr<wan::Router>()> router;
    wan::ReachConfig reach;  // the lease, and where this computer's IPv6 address comes from
    std::optional<std::uint32_t> computerSeed;
};

// The main window. A thin layer: it shows what the match, the link and the
// side chat keep, and turns window events into their handlers.
class MainWindow : public QMainWindow,
                   public game::Feedback,
                   public link::LinkWindow,
                   public chat::ChatEvents {
    Q_OBJECT
public:
    MainWindow(link::Outbox& outbox, sound::SoundPlayer& sounds, WindowConfig config = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Run once after construction, as the program starts.
    void start();

    // Menu and button handlers.
    void onCellClicked(game::CellIndex n);
    void onChooseX();
    void onChooseO();
    void onNewGame();
    void onMute();
    void onListen();
    void onConnect();
    void onBreakLink();
    void onExit();
    void onOpenChat();
    void onAbout();
    void onDialogTookFocus();
    void onPlayComputer();
    void onComputerLevel(game::Level level);
    void onInternetReach();

    // What tests and the glue look at.
    const game::MatchController& match() const { return match_; }
    bool playingComputer() const { return computer_ != nullptr; }
    link::GameLink& gameLink() { return *link_; }
    chat::ServerSocket& serverSocket() { return *chatListener_; }
    chat::ChatLog& chatLog() { return *chatLog_; }
    QString statusText() const;
    QString internetText() const;  // the internet panel's whole text
    CellEdit* cell(game::CellIndex n) const { return cells_.at(n - 1); }
    QAction* action(const QString& objectName) const;
    QString counterText(int which) const;  // 0 won, 1 lost, 2 drawn
    // The side-chat log and the chat panel around it are built when
    // first wanted; asking for them here builds them too.
    QPlainTextEdit* memo();
    ChatPanel* chatPanel() { return &chatPanelNow(); }

    // game::Feedback
    void playLinkSound(game::LinkSound sound) override;
    void playResultSound(game::ResultSound sound) override;
    void flashWindow() override;

    // link::LinkWindow and chat::ChatEvents
    void setStatus(game::Status status, const std::string& address) override;

    // link::LinkWindow
    void setListenChecked(bool checked) override;
    void systemBeep() override;
    void showProblem(const link::Problem& problem) override;
    void newGame() override;
    void applyLine(const std::string& text) override;
    std::optional<std::string> askAddress(const std::string& last) override;
    void setSideChatActive(bool active) override;
    void linkChanged() override;

    // chat::ChatEvents
    void showSocketError(connection::SocketError error) override;
    void chatLogChanged() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    ChatPanel& chatPanelNow();
    void buildMenus();
    void refresh();
    void refreshCell(game::CellIndex n);
    void onFocusWindowChanged(QWindow* now);
    void showMessageBox(const QString& text);
    void announce();
    void startComputerGame();
    void endComputerGame();
    void wantInternetPorts();
    void showReach(const wan::ReachView& view);

    link::Outbox& outbox_;
    sound::SoundPlayer& sounds_;
    game::PartnerRoute route_;  // the player's messages: to the link or the computer
    game::MatchController match_;
    std::unique_ptr<chat::ChatLog> chatLog_;
    std::unique_ptr<chat::ServerSocket> chatListener_;  // the side chat's port
    // The link's sounds, counting its links; a partner who comes ends a
    // game against the computer.
    LinkFeedback linkFeedback_{*this, [this] { endComputerGame(); }};
    std::unique_ptr<game::ComputerPartner> computer_;  // while it plays the partner
    game::Level computerLevel_ = game::Level::Medium;
    const std::chrono::milliseconds computerPause_;
    const std::optional<std::uint32_t> computerSeed_;
    std::unique_ptr<lan::Discovery> discovery_;
    std::unique_ptr<lan::Announcement> announcement_;
    // Work raised elsewhere (the router's thread, the computer), run here in
    // order; the window is brought up to date after each.
    QueuedCalls uiQueue_{*this, [this] { refresh(); }};
    // The router's mapping of the listening ports; its changes come back
    // through the queue above.
    std::unique_ptr<wan::InternetReach> internet_;
    wan::ReachView reach_;
    std::unique_ptr<chat::ChatClient> chatClient_;
    std::unique_ptr<AboutBox> aboutBox_;
    std::unique_ptr<BoardVoice> voice_;  // what a screen reader hears of the board
    // Last, so it goes first: its links say nothing more to a window that
    // is going.
    std::unique_ptr<link::GameLink> link_;

    std::array<CellEdit*, 9> cells_{};
    std::array<QLabel*, 3> counters_{};  // won, lost, drawn
    QLabel* statusPanel_ = nullptr;
    InternetPanel* internetPanel_ = nullptr;
    QToolButton* connectButton_ = nullptr;
    // A second connect button, hidden once the window starts, as it always was.
    QToolButton* spareConnectButton_ = nullptr;
    QAction* listenAction_ = nullptr;
    QAction* chooseXAction_ = nullptr;
    QAction* chooseOAction_ = nullptr;
    QAction* newGameAction_ = nullptr;
    QAction* muteAction_ = nullptr;
    QAction* playComputerAction_ = nullptr;
    QAction* internetAction_ = nullptr;  // "Via internet bereikbaar", on by default
    ChatPanel* chatPanel_ = nullptr;
    QSize closedSize_;  // the window's one size while the chat panel is closed

    bool listenChecked_ = false;
    QWindow* lastFocusWindow_ = nullptr;
    bool closing_ = false;
};

}  // namespace vexmoor::ui
