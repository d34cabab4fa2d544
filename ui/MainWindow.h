#pragma once

#include "table/GameTable.h"
#include "table/TableView.h"

#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class QWindow;

namespace vexmoor::link {
class Outbox;
}

namespace vexmoor::sound {
class SoundPlayer;
}

namespace vexmoor::ui {

class CellEdit;
class ChatPanel;
class InternetPanel;
class InviteDialog;
class AboutBox;
class BoardVoice;

// The main window: a view of the table. It shows what the table tells it,
// in the words of `Texts`, and turns the player's clicks, keys and menu
// choices into calls on the table.
class MainWindow : public QMainWindow, public table::TableView {
    Q_OBJECT
public:
    MainWindow(link::Outbox& outbox, sound::SoundPlayer& sounds, table::TableConfig config = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Run once after construction, as the program starts.
    void start();

    // What a menu item or button does beyond the table.
    void onListen() { table_->listen(); }
    void onConnect() { table_->connectToPartner(); }
    void onBreakLink() { table_->breakLink(); }
    void onExit();
    // The session ends from outside (a signal): an open dialog is given up
    // as with Cancel, then the program ends as with "Afsluiten".
    void endSession();
    // The display is gone and the program is ending without unwinding:
    // the table's endings that need no window (the link, the listeners, the
    // router's ports), and the bounded wait for the router.
    void displayLost();
    void onOpenChat();
    void onAbout();
    void onPlayerName();
    void onRelay();

    // What tests and the glue look at.
    table::GameTable& table() { return *table_; }
    QString statusText() const;
    QString internetText() const;  // the internet panel's whole text
    CellEdit* cell(game::CellIndex n) const { return cells_.at(n - 1); }
    QAction* action(const QString& objectName) const;
    QString counterText(int which) const;  // 0 won, 1 lost, 2 drawn
    // The side-chat log and the chat panel around it are built when
    // first wanted; asking for them here builds them too.
    QPlainTextEdit* memo();
    ChatPanel* chatPanel() { return &chatPanelNow(); }

    // table::TableView
    void showTable(const table::TableState& state) override;
    void showStatus(game::Status status, const std::string& address) override;
    void showComputerStatus(game::Level level) override;
    void showReach(const wan::ReachView& reach, bool switchedOn) override;
    void showProblem(const link::Problem& problem) override;
    void showSocketError(connection::SocketError error) override;
    void tellNews(const std::vector<table::News>& news) override;
    void joinedLinkEnded() override;
    void flash() override;
    void chatLogChanged() override;
    std::optional<std::string> askAddress(const std::string& last) override;
    void showInvitation(const std::string& code) override;
    void invitationEnded() override;
    void showRelayProblem(table::RelayProblem problem, const std::string& reason) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    ChatPanel& chatPanelNow();
    void buildMenus();
    void showCell(const game::Cell& cell, CellEdit* edit);
    void showChat(bool open, bool unread);
    void showTurn(table::Turn turn, game::Symbol symbol);
    void onFocusWindowChanged(QWindow* now);
    void showMessageBox(const QString& text);

    std::unique_ptr<AboutBox> aboutBox_;
    std::unique_ptr<BoardVoice> voice_;  // what a screen reader hears of the board

    std::array<CellEdit*, 9> cells_{};
    std::array<QLabel*, 3> counters_{};  // won, lost, drawn
    QLabel* statusPanel_ = nullptr;
    InternetPanel* internetPanel_ = nullptr;
    QToolButton* unreadChat_ = nullptr;  // at the status bar's end while chat lines are unread
    QToolButton* connectButton_ = nullptr;
    // A second connect button, hidden once the window starts, as it always was.
    QToolButton* spareConnectButton_ = nullptr;
    QAction* openChatAction_ = nullptr;  // checked while the chat panel is open
    QAction* listenAction_ = nullptr;
    QAction* chooseXAction_ = nullptr;
    QAction* chooseOAction_ = nullptr;
    QAction* newGameAction_ = nullptr;
    QAction* muteAction_ = nullptr;
    QAction* playComputerAction_ = nullptr;
    QAction* internetAction_ = nullptr;  // "Via internet bereikbaar", off until the player asks
    std::array<QAction*, 3> levelActions_{};  // the computer's levels, in their order
    ChatPanel* chatPanel_ = nullptr;
    InviteDialog* inviteDialog_ = nullptr;  // made at the first invitation
    QSize closedSize_;  // the window's one size while the chat panel is closed

    QWindow* lastFocusWindow_ = nullptr;
    bool closing_ = false;
    // Last, so it goes first: nothing of the table speaks to a window that
    // is going.
    std::unique_ptr<table::GameTable> table_;
};

}  // namespace vexmoor::ui
