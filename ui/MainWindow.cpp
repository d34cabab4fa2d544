#include "MainWindow.h"

#include "AboutBox.h"
#include "Accessibility.h"
#include "AddressDialog.h"
#include "CellEdit.h"
#include "ChatPanel.h"
#include "InternetPanel.h"
#include "InviteDialog.h"
#include "NameDialog.h"
#include "RelayDialog.h"
#include "Texts.h"
#include "WaylandAttention.h"
#include "WaylandBell.h"
#include "WindowCaption.h"
#include "chat/ChatLog.h"
#include "testhooks/TestTrace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QWindow>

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

MainWindow::MainWindow(link::Outbox& outbox, sound::SoundPlayer& sounds, table::TableConfig config,
                       QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(caption(Caption::ProductName));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    if (WindowCaption::drawnByProgram())
        new WindowCaption(this);
    buildControls();
    buildMenus();
    adjustSize();
    closedSize_ = size();
    setFixedSize(closedSize_);
    move(209, 110);

    if (config.unnamedPlayer.empty())
        config.unnamedPlayer = caption(Caption::UnnamedPlayer).toStdString();
    table_ = std::make_unique<table::GameTable>(*this, outbox, sounds, std::move(config));
    table_->chatLog().setMarks({chatText(ChatText::OwnMark), chatText(ChatText::ReceivedMark),
                                chatText(ChatText::UndeliveredMark)});
    // The About box is built when it is asked for, not here:
    // nothing of it belongs in the first frame.

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &MainWindow::onFocusWindowChanged);
}

MainWindow::~MainWindow() = default;

void MainWindow::start()
{
    spareConnectButton_->hide();
    table_->start();
}

void MainWindow::onExit()
{
    table_->exit();
    close();
}

void MainWindow::endSession()
{
    // A dialog's exec() holds a loop of its own on the stack: it returns
    // first, then the exit runs from the window's loop.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    QMetaObject::invokeMethod(this, &MainWindow::onExit, Qt::QueuedConnection);
}

void MainWindow::displayLost()
{
    closing_ = true;
    table_->exit();
    table_->windowClosing();
    table_.reset();
}

// The separate chat program where there is one; else the chat panel,
// opened and closed by the same menu item. The window grows to the right
// to hold it.
void MainWindow::onOpenChat()
{
    if (chatPanel_ && chatPanel_->isVisible()) {
        chatPanel_->hide();
        setFixedSize(closedSize_);
        table_->closeChat();
        return;
    }
    const table::ChatOpening opening = table_->openChat();
    if (opening.ownProgram)
        return;
    setFixedSize(closedSize_ + QSize(ChatPanel::kWidth, 0));
    ChatPanel& panel = chatPanelNow();
    panel.move(centralWidget()->geometry().topRight() + QPoint(1, 0));
    panel.open(QString::fromStdString(opening.partner), opening.listenProblem);
}

void MainWindow::onAbout()
{
    aboutBox_ = std::make_unique<AboutBox>(this);
    aboutBox_->exec();
    aboutBox_.reset();
}

// The name other players on the local network see; the table keeps only
// one it can announce.
void MainWindow::onPlayerName()
{
    NameDialog dialog(QString::fromStdString(table_->playerName()), table::kMaxPlayerNameLength, this);
    if (dialog.exec() == QDialog::Accepted)
        table_->setPlayerName(dialog.textValue().toStdString());
}

// The relay where partners meet by game code; the table keeps only an
// address, and says whether VEXMOOR_RELAY wins over it for this run.
void MainWindow::onRelay()
{
    const table::RelaySetting setting = table_->relaySetting();
    std::optional<QString> environment;
    if (setting.environment)
        environment = QString::fromLocal8Bit(*setting.environment);
    RelayDialog dialog(QString::fromStdString(setting.chosen), environment, &table::GameTable::relayFault, this);
    if (dialog.exec() == QDialog::Accepted)
        table_->setRelay(dialog.textValue().toStdString());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    table_->windowClosing();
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
            table_->dialogTookFocus();
            return;
        }
    }
}

// ---- what the table tells

void MainWindow::showTable(const table::TableState& state)
{
    for (game::CellIndex n = 1; n <= 9; ++n)
        showCell(state.board.cell(n), cells_[n - 1]);
    const game::MatchState& s = state.match;
    counters_[0]->setText(QString::number(s.won));
    counters_[1]->setText(QString::number(s.lost));
    counters_[2]->setText(QString::number(s.drawn));
    for (QLabel* label : counters_)
        label->adjustSize();
    chooseXAction_->setChecked(s.symbol == game::Symbol::X);
    chooseOAction_->setChecked(s.symbol == game::Symbol::O);
    newGameAction_->setEnabled(s.newGameEnabled);
    listenAction_->setChecked(state.listening);
    muteAction_->setChecked(state.muted);
    playComputerAction_->setChecked(state.playingComputer);
    playComputerAction_->setEnabled(state.computerOffered);
    internetAction_->setChecked(state.internetWanted);
    levelActions_[std::size_t(state.level)]->setChecked(true);
    showChat(state.chatOpen, state.chatUnread);
    if (internetPanel_->showListening(state.serverListening))
        testhooks::testTrace("internet", internetPanel_->fullText().toStdString());
    voice_->showNames(state.board, s);
    showTurn(state.turn, s.symbol);
}

// On his turn a free cell previews the player's mark; while he waits the
// board says for what, and a screen reader hears it either way.
void MainWindow::showTurn(table::Turn turn, game::Symbol symbol)
{
    const QString mark = QString::fromLatin1(symbol == game::Symbol::X ? game::kMarkX : game::kMarkO);
    const QString tip = waitingTip(turn);
    for (CellEdit* cell : cells_) {
        cell->setPreviewMark(turn == table::Turn::Yours ? mark : QString());
        if (cell->toolTip() != tip)
            cell->setToolTip(tip);
    }
    voice_->showTurn(turn, symbol);
}

// "&Open Chatten" keeps its caption: the unread lines are its mark, its
// tooltip and the dot at the status bar's end.
void MainWindow::showChat(bool open, bool unread)
{
    openChatAction_->setChecked(open);
    if (unread == !unreadChat_->isHidden())
        return;
    openChatAction_->setIcon(unread ? unreadChat_->icon() : QIcon());
    openChatAction_->setToolTip(unread ? caption(Caption::UnreadChat) : QString());
    unreadChat_->setVisible(unread);
}

// A disabled cell keeps its mark and colour plainly visible: the disabled
// palette group gets the same colours as the active one.
void MainWindow::showCell(const game::Cell& c, CellEdit* edit)
{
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

void MainWindow::showStatus(game::Status status, const std::string& address)
{
    const QString text = ui::statusText(status, QString::fromStdString(address));
    statusPanel_->setText(text);
    testhooks::testTrace("status", text.toStdString());
}

void MainWindow::showComputerStatus(game::Level level)
{
    statusPanel_->setText(computerStatus(level));
}

void MainWindow::showReach(const wan::ReachView& reach, bool switchedOn)
{
    internetPanel_->showReach(reach, switchedOn);
    testhooks::testTrace("internet", internetPanel_->fullText().toStdString());
}

void MainWindow::tellNews(const std::vector<table::News>& news)
{
    voice_->tell(news, statusPanel_->text());
}

void MainWindow::showProblem(const link::Problem& problem) { showMessageBox(problemText(problem)); }

void MainWindow::showRelayProblem(table::RelayProblem problem, const std::string& reason)
{
    showMessageBox(relayProblemText(problem, QString::fromStdString(reason)));
}

void MainWindow::showInvitation(const std::string& code)
{
    if (!inviteDialog_) {
        inviteDialog_ = new InviteDialog(this);
        connect(inviteDialog_, &InviteDialog::cancelled, this, [this] { table_->cancelInvitation(); });
    }
    inviteDialog_->showCode(QString::fromStdString(code));
    testhooks::testTrace("invitation", code);
}

void MainWindow::invitationEnded()
{
    if (inviteDialog_)
        inviteDialog_->closeQuietly();
}

void MainWindow::showSocketError(connection::SocketError error)
{
    showMessageBox(socketErrorText(error));
}

void MainWindow::joinedLinkEnded()
{
    QApplication::beep();
    WaylandBell::ringFor(this);
}

void MainWindow::flash()
{
    QApplication::alert(this, kFlashCount * kFlashIntervalMs);
    WaylandAttention::askFor(this);
}

void MainWindow::chatLogChanged()
{
    // A panel not yet built shows the whole log when it is.
    if (chatPanel_)
        chatPanel_->logChanged();
}

std::optional<std::string> MainWindow::askAddress(const std::string& last)
{
    AddressDialog dialog(table_->discovery(), QString::fromStdString(last), this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

// Message boxes never block the caller: the links and the event loop go on
// while the box is open.
void MainWindow::showMessageBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    testhooks::testTrace("problem", text.toStdString());
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

QString MainWindow::statusText() const { return statusPanel_->text(); }

QString MainWindow::internetText() const { return internetPanel_->fullText(); }

QAction* MainWindow::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

QString MainWindow::counterText(int which) const { return counters_.at(which)->text(); }

}  // namespace vexmoor::ui
