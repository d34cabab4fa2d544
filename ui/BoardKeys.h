#pragma once

#include "game/Board.h"

#include <QObject>

#include <array>
#include <functional>

class QWidget;

namespace vexmoor::ui {

// The board by keyboard. The arrow keys move the focus to the neighbouring
// cell as the cells lie in the grid, passing over taken (disabled) cells
// and stopping at the edge; Enter plays the focused cell as a click does.
// A cell that is disabled while it has the focus hands the focus to the
// next free cell in reading order (else the nearest before it), so a move
// never leaves the player on the connect button, where Enter would break
// the game link.
class BoardKeys : public QObject {
public:
    using Play = std::function<void(game::CellIndex)>;

    // `cells` row by row from the top-left; `play` is the click's handler.
    BoardKeys(const std::array<QWidget*, 9>& cells, Play play, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int indexOf(const QObject* cell) const;  // 0..8, or -1
    void step(int from, int rows, int columns);
    void keepFocusOnBoard(int from);

    std::array<QWidget*, 9> cells_;
    Play play_;
    int displaced_ = -1;  // the cell that just lost the focus by being disabled
};

}  // namespace vexmoor::ui
