#include "ChatPanel.h"

#include "Texts.h"

#include "chat/ChatClient.h"
#include "chat/ChatLog.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

namespace vexmoor::ui {

namespace {

constexpr int kMargin = 7;          // from the board to the log
constexpr int kLogTop = 227;
constexpr int kLineHeight = 22;
constexpr int kLogUpdateMs = 100;

}  // namespace

ChatPanel::ChatPanel(chat::ChatClient& client, chat::ChatLog& log, QPlainTextEdit* memo,
                     int left, QWidget* parent)
    : QWidget(parent), client_(client), log_(log), memo_(memo)
{
    setObjectName(QStringLiteral("ChatPanel"));
    // Covers what lies beneath it, the status bar's right end included.
    setAutoFillBackground(true);
    resize(kWidth, kHeight);
    const int width = memo_->width();

    auto* edge = new QFrame(this);
    edge->setFrameShape(QFrame::VLine);
    edge->setFrameShadow(QFrame::Sunken);
    edge->setGeometry(0, 0, 2, kHeight);

    auto* label = new QLabel(chatText(ChatText::AddressLabel), this);
    label->setGeometry(kMargin, 40, width, 16);

    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("ChatAddress"));
    address_->setMaxLength(255);
    address_->setGeometry(kMargin, 58, width, kLineHeight);
    label->setBuddy(address_);  // which names it for screen readers

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("ChatStatus"));
    // Names typed by the user and the system's words: never markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    status_->setGeometry(kMargin, 88, width, kLogTop - 88 - 4);

    // The log keeps the place the window's layout has always given it.
    const QPoint inClient = memo_->pos();
    memo_->setParent(this);
    // Read-only, but a player may select and copy from it with the keys too.
    memo_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo_->move(inClient - QPoint(left, 0));
    memo_->show();
    memo_->setAccessibleName(chatText(ChatText::LogName));

    input_ = new QLineEdit(this);
    input_->setObjectName(QStringLiteral("ChatInput"));
    input_->setGeometry(kMargin, memo_->geometry().bottom() + 3, width, kLineHeight);
    input_->setAccessibleName(chatText(ChatText::InputName));

    logUpdate_ = new QTimer(this);
    logUpdate_->setSingleShot(true);
    logUpdate_->setInterval(kLogUpdateMs);
    connect(logUpdate_, &QTimer::timeout, this, &ChatPanel::showLog);

    connect(input_, &QLineEdit::returnPressed, this, &ChatPanel::sendLine);
    connect(&client_, &chat::ChatClient::connecting, this,
            [this](const QString& host) { setStatus(chatText(ChatText::Connecting).arg(host)); });
    connect(&client_, &chat::ChatClient::connected, this,
            [this](const QString& host) { setStatus(chatText(ChatText::Connected).arg(host)); });
    connect(&client_, &chat::ChatClient::dropped, this,
            [this](const QString& host) { setStatus(chatText(ChatText::Dropped).arg(host)); });
    connect(&client_, &chat::ChatClient::failed, this, &ChatPanel::onFailed);
    connect(&client_, &chat::ChatClient::lineSent, this, [this](const QString& line) {
        log_.addOwn(line);
        logChanged();
    });
    connect(&client_, &chat::ChatClient::notDelivered, this, [this](const QStringList& lines) {
        log_.markUndelivered(lines.size());
        logChanged();
    });
    showLog();  // what the log already holds
    hide();
}

void ChatPanel::open(const QString& partner, const QString& listenProblem)
{
    if (!partner.isEmpty())
        address_->setText(partner);
    if (!listenProblem.isEmpty())
        setStatus(chatText(ChatText::NotListening).arg(listenProblem));
    showLog();
    show();
    raise();
    input_->setFocus(Qt::OtherFocusReason);
}

QString ChatPanel::statusText() const
{
    return status_->text();
}

void ChatPanel::sendLine()
{
    const QString line = input_->text();
    if (line.isEmpty())
        return;
    const QString host = address_->text().trimmed();
    if (host.isEmpty()) {
        setStatus(chatText(ChatText::NoAddress));
        return;
    }
    input_->clear();
    client_.send(host, line);
}

// What was typed but not sent goes back into the input line, so nothing is
// lost and Enter tries again.
void ChatPanel::onFailed(const QString& host, connection::SocketError error,
                         const QString& reason, const QStringList& unsent)
{
    QString status = chatText(ChatText::CannotConnect).arg(host, reason);
    if (error == connection::SocketError::ConnectionRefused)
        status = chatText(ChatText::RefusedHint).arg(status);
    setStatus(status);
    QStringList back = unsent;
    if (!input_->text().isEmpty())
        back.append(input_->text());
    input_->setText(back.join(QLatin1Char(' ')));
}

void ChatPanel::logChanged()
{
    if (!logUpdate_->isActive())
        logUpdate_->start();
}

// Rewriting the whole log is cheap as its lines are short; the newest line
// stays in sight.
void ChatPanel::showLog()
{
    logUpdate_->stop();
    memo_->setPlainText(log_.text());
    memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
}

void ChatPanel::setStatus(const QString& text)
{
    status_->setText(text);
}

}  // namespace vexmoor::ui
