#include "ChatForm.h"

#include "AboutBox.h"
#include "AddressDialog.h"
#include "CellEdit.h"
#include "ChatPanel.h"
#include "Texts.h"
#include "sound/SoundNames.h"
#include "sound/SoundPlayer.h"
#include "chat/ChatClient.h"
#include "chat/ChatLauncher.h"
#include "chat/ChatLog.h"
#include "chat/ServerSocket.h"
#include "lan/ServiceName.h"
#include "lan/TestTrace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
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

TChatForm::TChatForm(link::Outbox& outbox, SoundPlayer& sounds, FormConfig config,
                     QWidget* parent)
    : QMainWindow(parent),
      outbox_(outbox),
      sounds_(sounds),
      match_(outbox, *this),
      chatLog_(std::make_unique<chat::ChatLog>())
{
    setObjectName(QStringLiteral("ChatForm"));
    setWindowTitle(QStringLiteral("Vexmoor"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    buildControls();
    buildMenus();
    adjustSize();
    closedSize_ = size();
    setFixedSize(closedSize_);
    move(209, 110);

    ServerSocket = std::make_unique<chat::ServerSocket>(config.chatPort, *chatLog_, *this, *this);
    discovery_ = config.discovery();
    chatClient_ = std::make_unique<chat::ChatClient>(config.chatPartnerPort);
    chatLog_->setMarks({chatText(ChatText::OwnMark), chatText(ChatText::ReceivedMark)});
    link_ = std::make_unique<link::GameLink>(*this, linkFeedback_, *this, outbox_, config.link);
    // The About box is built when it is asked for (About1Click), not here:
    // nothing of it belongs in the first frame.

    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TChatForm::onFocusWindowChanged);
    refresh();
}

TChatForm::~TChatForm() = default;

void TChatForm::FormCreate()
{
    FileListenItemClick();
    SpeedButton2->hide();
    match_.resetFlags();
    refresh();
}

// ---- the board and the game menu

void TChatForm::EditClick(game::CellIndex n)
{
    match_.EditClick(n);
    refresh();
}

void TChatForm::X1Click() { match_.X1Click(); }
void TChatForm::O1Click() { match_.O1Click(); }
void TChatForm::Clear1Click() { match_.Clear1Click(); }
void TChatForm::Mute1Click() { sounds_.setMuted(!sounds_.muted()); }

// ---- the link

void TChatForm::FileListenItemClick() { link_->FileListenItemClick(); }
void TChatForm::FileConnectItemClick() { SpeedButton2Click(); }
void TChatForm::SpeedButton2Click() { link_->SpeedButton2Click(); refresh(); }
void TChatForm::Disconnect1Click() { link_->Disconnect1Click(); announce(); }

void TChatForm::Exit1Click()
{
    link_->Exit1Click();
    close();
}

void TChatForm::FormDeactivate() { link_->FormDeactivate(); }

// The separate chat program where there is one; else the chat panel,
// opened and closed by the same menu item. The window grows to the right
// to hold it.
void TChatForm::OpenChatten1Click()
{
    if (chatPanel_ && chatPanel_->isVisible()) {
        chatPanel_->hide();
        setFixedSize(closedSize_);
        return;
    }
    if (chat::OpenChatten1Click())
        return;
    // The partner's answers need our listener; the game link stays as it is.
    // The log is a conversation from now on: a partner connecting keeps it.
    ServerSocket->setClearsLogOnConnect(false);
    const QString listenProblem =
        ServerSocket->setActive(true) ? QString() : ServerSocket->errorString();
    setFixedSize(closedSize_ + QSize(ChatPanel::kWidth, 0));
    ChatPanel& panel = chatPanelNow();
    panel.move(centralWidget()->geometry().topRight() + QPoint(1, 0));
    panel.open(QString::fromStdString(link_->partnerAddress()), listenProblem);
}

void TChatForm::About1Click()
{
    AboutBox = std::make_unique<TAboutBox>(this);
    AboutBox->exec();
    AboutBox.reset();
}

void TChatForm::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    // The closed window lives on until the program ends; its link does not.
    link_->close();
    discovery_->withdraw();
    ServerSocket->setActive(false);
    event->accept();
}

// A dialog or message box of this window taking the focus from it ends the
// link; switching to another application (or another main window) does not.
void TChatForm::onFocusWindowChanged(QWindow* now)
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
            FormDeactivate();
            refresh();
            return;
        }
    }
}

// ---- showing the state

void TChatForm::refresh()
{
    for (game::CellIndex n = 1; n <= 9; ++n)
        refreshCell(n);
    const game::MatchState& s = match_.state();
    counters_[0]->setText(QString::number(s.won));
    counters_[1]->setText(QString::number(s.lost));
    counters_[2]->setText(QString::number(s.drawn));
    for (QLabel* label : counters_)
        label->adjustSize();
    X1->setChecked(s.symbol == game::Symbol::X);
    O1->setChecked(s.symbol == game::Symbol::O);
    Clear1->setEnabled(s.newGameEnabled);
    FileListenItem->setChecked(listenChecked_);
    Mute1->setChecked(sounds_.muted());
    announce();
}

// This copy is announced on the local network while its game server
// listens, and says whether a partner plays with it.
void TChatForm::announce()
{
    static const std::string owner = lan::ownerName();
    if (closing_ || !link_->serverActive())
        discovery_->withdraw();
    else
        discovery_->publish(owner, link_->listenPort(), linkFeedback_.linked());
}

// A disabled cell keeps its mark and colour plainly visible: the disabled
// palette group gets the same colours as the active one.
void TChatForm::refreshCell(game::CellIndex n)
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

QString TChatForm::statusText() const { return statusPanel_->text(); }

QAction* TChatForm::action(const QString& objectName) const
{
    return findChild<QAction*>(objectName);
}

QString TChatForm::counterText(int which) const { return counters_.at(which)->text(); }

// ---- game::Feedback

void TChatForm::playLinkSound(game::LinkSound sound) { sounds_.playLinkSound(sound::soundName(sound)); }
void TChatForm::playResultSound(game::ResultSound sound) { sounds_.playResultSound(sound::soundName(sound)); }

void TChatForm::flashWindow()
{
    QApplication::alert(this, kFlashCount * kFlashIntervalMs);
}

// ---- link::LinkWindow and chat::ChatEvents

void TChatForm::setStatus(game::Status status, const std::string& address)
{
    const QString text = ui::statusText(status, QString::fromStdString(address));
    statusPanel_->setText(text);
    lan::testTrace("status", text.toStdString());
}

// ---- link::LinkWindow

void TChatForm::setListenChecked(bool checked) { listenChecked_ = checked; refresh(); }
// The joined link has ended (the receive thread's last word).
void TChatForm::systemBeep()
{
    linkFeedback_.linkEnded();
    QApplication::beep();
}
void TChatForm::showMessage(const std::string& text) { showMessageBox(QString::fromStdString(text)); }
void TChatForm::newGame() { match_.Clear1Click(); refresh(); }
void TChatForm::applyLine(const std::string& text) { match_.ClientSocket1Read(text); refresh(); }

std::optional<std::string> TChatForm::askAddress(const std::string& last)
{
    AddressDialog dialog(*discovery_, QString::fromStdString(last), this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue().toStdString();
}

void TChatForm::setSideChatActive(bool active) { ServerSocket->setActive(active); }

// ---- link::UiQueue: queued calls keep the order they were posted in, and
// the poster never waits.

void TChatForm::post(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)] {
            work();
            refresh();
        },
        Qt::QueuedConnection);
}

// ---- chat::ChatEvents

void TChatForm::showError(const QString& text) { showMessageBox(text); }

void TChatForm::chatLogChanged()
{
    // A panel not yet built shows the whole log when it is.
    if (chatPanel_)
        chatPanel_->logChanged();
}

// Message boxes never block the caller: the link's threads and the event
// loop go on while the box is open.
void TChatForm::showMessageBox(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::applicationName(), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

}  // namespace vexmoor::ui
