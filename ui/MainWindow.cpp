#include "MainWindow.h"

#include "AboutBox.h"
#include "Accessibility.h"
#include "AddressDialog.h"
#include "CellEdit.h"
#include "ChatPanel.h"
#include "InternetPanel.h"
#include "Texts.h"
#include "sound/SoundNames.h"
#include "sound/SoundPlayer.h"
#include "chat/ChatClient.h"
#include "chat/ChatLauncher.h"
#include "chat/ChatLog.h"
#include "chat/ServerSocket.h"
#include "lan/ServiceName.h"
#include "testhooks/TestTrace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <random>

namespace vexmoor::ui {

namespace {

// The window asks for attention 60 times, 500 ms apart.
constexpr int kFlashCount = 60;
constexpr int kFlashIntervalMs = 500;

QColor cellBackground(game::CellColour colour, const QPalette& palette)
{
    switch (colour) {
    case game::CellColour::Green: return QColor(0, 128, 0);
    case game::CellColour::Red: return QColor(255, 0, 0);
    case game::CellColour::Window: break;
    }
    return palette.color(QPalette::Active, QPalette::Base);
}

}  // namespace

MainWindow::MainWindow(link::Outbox& outbox, sound::SoundPlayer& sounds, WindowConfig config,
                       QWidget* parent)
    : QMainWindow(parent),
      outbox_(outbox),
      sounds_(sounds),
      route_(outbox),
      match_(route_, *this),
      chatLog_(std::make_unique<chat::ChatLog>()),
      computerPause_(config.computerPause),
      computerSeed_(config.computerSeed)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(caption(Caption::ProductName));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    buildControls();
    buildMenus();
    adjustSize();
    closedSize_ = size();
    setFixedSize(closedSize_);
    move(209, 110);

    chatListener_ = std::make_unique<chat::ServerSocket>(config.chatPort, *chatLog_, *this, *this);
    discovery_ = config.discovery();
    announcement_ = std::make_unique<lan::Announcement>(
        *discovery_, lan::ownerName(caption(Caption::UnnamedPlayer).toStdString()));
    chatClient_ = std::make_unique<chat::ChatClient>(config.chatPartnerPort);
    chatLog_->setMarks({chatText(ChatText::OwnMark), chatText(ChatText::ReceivedMark)});
    link_ = std::make_unique<link::GameLink>(*this, linkFeedback_, outbox_, config.link);
    if (config.router) {
        internet_ = std::make_unique<wan::InternetReach>(
            config.reach,
            [this](const wan::ReachView& view) { uiQueue_.post([this, view] { showReach(view); }); },
            config.router());
    }
    // The About box is built when it is asked for, not here:
    // nothing of it belongs in the first frame.

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::onFocusWindowChanged);
    refresh();
}

MainWindow::~MainWindow() = default;

void MainWindow::start()
{
    onListen();
    spareConnectButton_->hide();
    match_.resetFlags();
    refresh();
}

// ---- the board and the game menu

void MainWindow::onCellClicked(game::CellIndex n)
{
    match_.playOwnMove(n);
    refresh();
}

void MainWindow::onChooseX() { match_.chooseX(); }
void MainWindow::onChooseO() { match_.chooseO(); }
void MainWindow::onNewGame() { match_.startNewGame(); }
void MainWindow::onMute() { sounds_.setMuted(!sounds_.muted()); }

// ---- the link

void MainWindow::onListen() { link_->listen(); }
void MainWindow::onConnect()
{
    endComputerGame();
    link_->connectToPartner();
    refresh();
}
void MainWindow::onBreakLink() { link_->breakLink(); announce(); }

void MainWindow::onExit()
{
    link_->endForExit();
    close();
}

void MainWindow::onDialogTookFocus() { link_->endForDialog(); }

// ---- reachable from the internet

void MainWindow::onInternetReach()
{
    // The item's check mark is the switch; refresh() asks the router.
    showReach(reach_);
}

// The router maps the game server's port while it listens and the side
// chat's while its listener is on, unless the player switched it off.
void MainWindow::wantInternetPorts()
{
    if (!internet_)
        return;
    wan::WantedPorts ports;
    if (internetAction_->isChecked() && !closing_) {
        if (link_->serverActive())
            ports.game = link_->listenPort();
        if (chatListener_->isActive())
            ports.chat = chatListener_->serverPort();
    }
    internet_->want(ports);
}

void MainWindow::showReach(const wan::ReachView& view)
{
    reach_ = view;
    if (!internet_)
        return;
    internetPanel_->showReach(view, internetAction_->isChecked());
    testhooks::testTrace("internet", internetPanel_->fullText().toStdString());
}

QString MainWindow::internetText() const { return internetPanel_->fullText(); }

// ---- the computer as the partner

void MainWindow::onPlayComputer()
{
    if (computer_) {
        endComputerGame();
        setStatus(game::Status::Listening, {});
    } else if (!linkFeedback_.linked()) {
        startComputerGame();
    }
}

void MainWindow::onComputerLevel(game::Level level)
{
    computerLevel_ = level;
    if (computer_) {
        computer_->setLevel(level);
        statusPanel_->setText(computerStatus(level));
    }
}

// The computer takes the partner's place: the player's messages go to it,
// its lines come back the way a partner's do, and the board is cleared as
// when a partner arrives.
void MainWindow::startComputerGame()
{
    const std::uint32_t seed = computerSeed_ ? *computerSeed_ : std::random_device{}();
    computer_ = std::make_unique<game::ComputerPartner>(
        computerLevel_, seed, match_.state().symbol,
        [this](const std::string& line) { applyLine(line); },
        [this](std::chrono::milliseconds delay, std::function<void()> work) {
            if (delay.count() == 0)
                uiQueue_.post(std::move(work));
            else
                QTimer::singleShot(delay, this, std::move(work));
        },
        computerPause_);
    route_.setComputer(computer_.get());
    statusPanel_->setText(computerStatus(computerLevel_));
    newGame();
}

// Whatever the computer still meant to do is dropped with it.
void MainWindow::endComputerGame()
{
    route_.setComputer(nullptr);
    computer_.reset();
}

// The separate chat program where there is one; else the chat panel,
// opened and closed by the same menu item. The window grows to the right
// to hold it.
void MainWindow::onOpenChat()
{
    if (chatPanel_ && chatPanel_->isVisible()) {
        chatPanel_->hide();
        setFixedSize(closedSize_);
        return;
    }
    if (chat::launchChatProgram())
        return;
    // The partner's answers need our listener; the game link stays as it is.
    // The log is a conversation from now on: a partner connecting keeps it.
    chatListener_->setClearsLogOnConnect(false);
    const QString listenProblem =
        chatListener_->setActive(true) ? QString() : chatListener_->errorString();
    setFixedSize(closedSize_ + QSize(ChatPanel::kWidth, 0));
    ChatPanel& panel = chatPanelNow();
    panel.move(centralWidget()->geometry().topRight() + QPoint(1, 0));
    panel.open(QString::fromStdString(link_->partnerAddress()), listenProblem);
}

void MainWindow::onAbout()
{
    aboutBox_ = std::make_unique<AboutBox>(this);
    aboutBox_->exec();
    aboutBox_.reset();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    // The closed window lives on until the program ends; its link does not.
    link_->close();
    discovery_->withdraw();
    chatListener_->setActive(false);
    wantInternetPorts();  // the router forgets the ports now; the program waits at its end
    event->accept();
}

// A dialog or message box of this window taking the focus from it ends the
// link; switching to another application (or another main window) does not.
void MainWindow::onFocusWindowChanged(QWindow* now)
{
    // An open menu is a popup window of its own; it takes nothing from the
    // main window.
    if (now && (now->flags() & Qt::WindowType_Mask) == Qt::Popup)
        return;
    QWindow* before = lastFocusWindow_;
    lastFocusWindow_ = now;
    if (closing_ || before != windowHandle() || now == nullptr || now == before)
        return;
    for (QWindow* owner = now->transientParent(); owner; owner = owner->transientParent()) {
        if (owner == windowHandle()) {
            onDialogTookFocus();
            refresh();
            return;
        }
    }
}

// ---- showing the state

void MainWindow::refresh()
{
    for (game::CellIndex n = 1; n <= 9; ++n)
        refreshCell(n);
    const game::MatchState& s = match_.state();
    counters_[0]->setText(QString::number(s.won));
    counters_[1]->setText(QString::number(s.lost));
    counters_[2]->setText(QString::number(s.drawn));
    for (QLabel* label : counters_)
        label->adjustSize();
    chooseXAction_->setChecked(s.symbol == game::Symbol::X);
    chooseOAction_->setChecked(s.symbol == game::Symbol::O);
    newGameAction_->setEnabled(s.newGameEnabled);
    listenAction_->setChecked(listenChecked_);
    muteAction_->setChecked(sounds_.muted());
    playComputerAction_->setChecked(computer_ != nullptr);
    playComputerAction_->setEnabled(computer_ || !linkFeedback_.linked());
    announce();
    wantInternetPorts();
    voice_->refresh(match_.board(), s, linkFeedback_.linked(), statusPanel_->text());
}

void MainWindow::announce()
{
    announcement_->update(!closing_ && link_->serverActive(), link_->listenPort(),
                          linkFeedback_.linked());
}

// A disabled cell keeps its mark and colour plainly visible: the disabled
// palette group gets the same colours as the active one.
void MainWindow::refreshCell(game::CellIndex n)
{
    const game::Cell& c = match_.board().cell(n);
    CellEdit* edit = cells_[n - 1];
    const QString text = QString::fromStdString(c.text);
    if (edit->text() != text)
        edit->setText(text);
    edit->setEnabled(c.enabled);

    QPalette palette = edit->palette();
    const QColor background = cellBackground(c.colour, QApplication::palette(edit));
    const QColor foreground = QApplication::palette(edit).color(QPalette::Active, QPalette::Text);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, foreground);
    }
    if (palette != edit->palette())
        edit->setPalette(palette);
}

QString MainWindow::statusText() const { return statusPanel_->text(); }

QAction* MainWindow::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

QString MainWindow::counterText(int which) const { return counters_.at(which)->text(); }

// ---- game::Feedback

void MainWindow::playLinkSound(game::LinkSound sound) { sounds_.playLinkSound(sound::soundName(sound)); }
void MainWindow::playResultSound(game::ResultSound sound) { sounds_.playResultSound(sound::soundName(sound)); }

void MainWindow::flashWindow()
{
    QApplication::alert(this, kFlashCount * kFlashIntervalMs);
}

// ---- link::LinkWindow and chat::ChatEvents

void MainWindow::setStatus(game::Status status, const std::string& address)
{
    const QString text = ui::statusText(status, QString::fromStdString(address));
    statusPanel_->setText(text);
    testhooks::testTrace("status", text.toStdString());
}

// ---- link::LinkWindow

void MainWindow::setListenChecked(bool checked) { listenChecked_ = checked; refresh(); }
// The joined link has ended (the receive thread's last word).
void MainWindow::systemBeep()
{
    linkFeedback_.linkEnded();
    QApplication::beep();
}
void MainWindow::showProblem(const link::Problem& problem) { showMessageBox(problemText(problem)); }
void MainWindow::newGame() { match_.startNewGame(); refresh(); }
void MainWindow::applyLine(const std::string& text)
{
    const game::Board before = match_.board();
    match_.applyPartnerLine(text);
    voice_->partnerLine(before, match_.board());
    refresh();
}

std::optional<std::string> MainWindow::askAddress(const std::string& last)
{
    AddressDialog dialog(*discovery_, QString::fromStdString(last), this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

void MainWindow::setSideChatActive(bool active) { chatListener_->setActive(active); }
void MainWindow::linkChanged() { refresh(); }

// ---- chat::ChatEvents

void MainWindow::showSocketError(connection::SocketError error) { showMessageBox(socketErrorText(error)); }

void MainWindow::chatLogChanged()
{
    // A panel not yet built shows the whole log when it is.
    if (chatPanel_)
        chatPanel_->logChanged();
}

// Message boxes never block the caller: the links and the event loop go on
// while the box is open.
void MainWindow::showMessageBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

}  // namespace vexmoor::ui
