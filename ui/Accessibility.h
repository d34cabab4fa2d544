#pragma once

#include "game/Board.h"
#include "game/MatchState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

class QLabel;
class QWidget;

namespace vexmoor::ui {

// News for a screen reader, told without moving the focus: the text
// becomes the accessible description of the widget that has the focus in
// the window (the window itself when none has), with Qt's description
// change event. Screen readers speak a change of the focused object's
// description at once; Qt 6.4 has no announcement event of its own.
// The description is cleared again when the focus moves on, so the next
// visit to that control does not read old news.
class Announcer : public QObject {
public:
    explicit Announcer(QWidget& window);

    // News gathered while one handler runs is told as one text by `flush`.
    void add(const QString& news);
    void flush();

private:
    void forget();

    QWidget& window_;
    QStringList pending_;
    QPointer<QWidget> holder_;  // whose description holds the last news
};

// What a screen reader hears of the board: each cell and counter named
// after what it shows, and the news of a partner's move, a game's end and
// the game link coming or going.
class BoardVoice {
public:
    BoardVoice(QWidget& window, const std::array<QWidget*, 9>& cells,
               const std::array<QLabel*, 3>& counters);

    // A partner's line was applied; `before` is the board it found.
    void partnerLine(const game::Board& before, const game::Board& after);
    // The window has been brought up to date: names follow the board, the
    // results and the link become news, and the news is told.
    void refresh(const game::Board& board, const game::MatchState& state, bool linked,
                 const QString& status);

private:
    std::array<QWidget*, 9> cells_;
    std::array<QLabel*, 3> counters_;
    Announcer announcer_;
    bool seen_ = false;  // the first refresh only takes note
    game::MatchState last_;
    bool linked_ = false;
};

}  // namespace vexmoor::ui
