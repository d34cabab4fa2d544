#pragma once

#include "game/Board.h"
#include "game/MatchState.h"
#include "table/TableView.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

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
// after what it shows, and the table's news worded and told.
class BoardVoice {
public:
    BoardVoice(QWidget& window, const std::array<QWidget*, 9>& cells,
               const std::array<QLabel*, 3>& counters);

    // Names follow the board and the counters.
    void showNames(const game::Board& board, const game::MatchState& state);
    // The news of one event, told as one text; a link that came up is told
    // as the `status` that says with whom.
    void tell(const std::vector<table::News>& news, const QString& status);

private:
    std::array<QWidget*, 9> cells_;
    std::array<QLabel*, 3> counters_;
    Announcer announcer_;
};

}  // namespace vexmoor::ui
