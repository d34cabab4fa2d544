#pragma once

#include <QString>
#include <QWidget>

#include "connection/SocketError.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace vexmoor::chat {
class ChatClient;
class ChatLog;
}

namespace vexmoor::ui {

// The chat beside the board: the partner's address and what the connection
// is doing above the side-chat log, the line to type below it.
// Enter sends the line to the partner's side-chat listener. A plain child
// of the main window, so using it never takes the focus from that window.
class ChatPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 353;   // what the window grows by
    static constexpr int kHeight = 434;  // the window's client area

    // Takes `memo` over where it stands in the window's client area, whose
    // left edge is `left` pixels to the left of the panel's, and shows what
    // `log` holds in it. The log's owner gives it its marks.
    ChatPanel(chat::ChatClient& client, chat::ChatLog& log, QPlainTextEdit* memo, int left,
              QWidget* parent);

    // Shows the panel with the focus in the input line. `partner` fills the
    // address unless empty; `listenProblem` says why the answers of the
    // partner cannot arrive, if they cannot.
    void open(const QString& partner, const QString& listenProblem = {});

    // The log has new text: the log view shows it soon, once per burst.
    void logChanged();

    QLineEdit* addressField() const { return address_; }
    QLineEdit* inputLine() const { return input_; }
    QPlainTextEdit* memo() const { return memo_; }
    QString statusText() const;

private:
    void sendLine();
    void onFailed(const QString& host, connection::SocketError error, const QString& reason,
                  const QStringList& unsent);
    void showLog();
    void setStatus(const QString& text);

    chat::ChatClient& client_;
    chat::ChatLog& log_;
    QPlainTextEdit* memo_;
    QLineEdit* address_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* input_ = nullptr;
    QTimer* logUpdate_ = nullptr;
};

}  // namespace vexmoor::ui
