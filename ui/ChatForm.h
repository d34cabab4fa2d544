#pragma once

#include "game/MatchController.h"
#include "link/GameLink.h"
#include "chat/ChatEvents.h"
#include "lan/Discovery.h"
#include "ui/LinkFeedback.h"

#include <QMainWindow>

#include <array>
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
using sound::SoundPlayer;
class TAboutBox;

struct FormConfig {
    link::LinkConfig link;        // game ports and host.txt
    quint16 chatPort = 1024;      // the side-chat listener
    quint16 chatPartnerPort = 1024;  // the partner's, where the chat panel sends
    // Finding partners on the local network: the program passes the real
    // one; windows made by tests stay off the network.
    std::function<std::unique_ptr<lan::Discovery>()> discovery = lan::makeNoDiscovery;
};

// The main window. A thin layer: it shows what the match, the link and the
// side chat keep, and turns window events into their handlers.
class TChatForm : public QMainWindow,
                  public game::Feedback,
                  public link::LinkWindow,
                  public link::UiQueue,
                  public chat::ChatEvents {
    Q_OBJECT
public:
    TChatForm(link::Outbox& outbox, SoundPlayer& sounds, FormConfig config = {},
              QWidget* parent = nullptr);
    ~TChatForm() override;

    // Run once after construction, as the program starts.
    void FormCreate();

    // Menu and button handlers.
    void EditClick(game::CellIndex n);
    void X1Click();
    void O1Click();
    void Clear1Click();
    void Mute1Click();
    void FileListenItemClick();
    void FileConnectItemClick();
    void SpeedButton2Click();
    void Disconnect1Click();
    void Exit1Click();
    void OpenChatten1Click();
    void About1Click();
    void FormDeactivate();

    // What tests and the glue look at.
    const game::MatchController& match() const { return match_; }
    link::GameLink& gameLink() { return *link_; }
    chat::ServerSocket& serverSocket() { return *ServerSocket; }
    chat::ChatLog& chatLog() { return *chatLog_; }
    QString statusText() const;
    CellEdit* cell(game::CellIndex n) const { return cells_.at(n - 1); }
    QAction* action(const QString& objectName) const;
    QString counterText(int which) const;  // 0 won, 1 lost, 2 drawn
    // The side-chat log (Memo2) and the chat panel around it are built when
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
    void showMessage(const std::string& text) override;
    void newGame() override;
    void applyLine(const std::string& text) override;
    std::optional<std::string> askAddress(const std::string& last) override;
    void setSideChatActive(bool active) override;

    // link::UiQueue
    void post(std::function<void()> work) override;

    // chat::ChatEvents
    void showError(const QString& text) override;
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

    link::Outbox& outbox_;
    SoundPlayer& sounds_;
    game::MatchController match_;
    std::unique_ptr<chat::ChatLog> chatLog_;
    std::unique_ptr<chat::ServerSocket> ServerSocket;
    LinkFeedback linkFeedback_{*this};  // the link's sounds, counting its links
    std::unique_ptr<lan::Discovery> discovery_;
    std::unique_ptr<chat::ChatClient> chatClient_;
    std::unique_ptr<TAboutBox> AboutBox;
    // Last, so it goes first: its threads have ended before anything they
    // post to goes.
    std::unique_ptr<link::GameLink> link_;

    std::array<CellEdit*, 9> cells_{};
    std::array<QLabel*, 3> counters_{};  // Label2, Label4, Label6
    QLabel* statusPanel_ = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QAction* FileListenItem = nullptr;
    QAction* X1 = nullptr;
    QAction* O1 = nullptr;
    QAction* Clear1 = nullptr;
    QAction* Mute1 = nullptr;
    ChatPanel* chatPanel_ = nullptr;
    QSize closedSize_;  // the window's one size while the chat panel is closed

    bool listenChecked_ = false;
    QWindow* lastFocusWindow_ = nullptr;
    bool closing_ = false;
};

}  // namespace vexmoor::ui
