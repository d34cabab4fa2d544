#pragma once

#include "game/Board.h"
#include "game/MatchState.h"
#include "table/TableView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QWidget;

namespace vexmoor::ui {

// News for a screen reader, told without moving the focus: the text
// becomes the accessible description of the widget that has the focus in
// the window (the window itself when none has), with Qt's description
// change event. Screen readers speak a change of the focused object's
// description at once; Qt 6.4 has no announcement event of its own.
// The description goes back to the widget's resting one when the focus
// moves on, so the next visit to that control does not read old news; a
// widget whose description says something of its own (a cell: whose turn
// it is) has it told after the news too.
class Announcer : public QObject {
public:
    // `resting`: a widget's description while it holds no news, "" for most.
    using Resting = std::function<QString(const QWidget*)>;
    Announcer(QWidget& window, Resting resting);

    // News gathered while one handler runs is told as one text by `flush`.
    void add(const QString& news);
    void flush();

private:
    void forget();

    QWidget& window_;
    const Resting resting_;
    QStringList pending_;
    QPointer<QWidget> holder_;  // whose description holds the last news
};

// What a screen reader hears of the board: each cell and counter named
// after what it shows, each cell's description saying whose turn it is,
// and the table's news worded and told.
class BoardVoice {
public:
    BoardVoice(QWidget& window, const std::array<QWidget*, 9>& cells,
               const std::array<QLabel*, 3>& counters);

    // Names follow the board and the counters.
    void showNames(const game::Board& board, const game::MatchState& state);
    void showTurn(table::Turn turn, game::Symbol symbol);
    // The news of one event, told as one text; a link that came up is told
    // as the `status` that says with whom.
    void tell(const std::vector<table::News>& news, const QString& status);

private:
    bool isCell(const QWidget* widget) const;
    void describeEveryCell();

    QWidget& window_;
    std::array<QWidget*, 9> cells_;
    std::array<QLabel*, 3> counters_;
    QString turn_;  // every cell's description, but for news
    // The focused cell's new description waits for the news of the same
    // event, which tells it along: heard once, not twice.
    bool focusedCellDue_ = false;
    Announcer announcer_;
};

}  // namespace vexmoor::ui
