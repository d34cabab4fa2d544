/*
 * Filters the events of the nine cells, so the cells need no keyboard code of their own. Key
 * presses become a focus step or a call of play_, and returning true keeps them from the cell.
 * Losing the focus by being disabled takes two events: FocusOut notes the cell in displaced_, and
 * the EnabledChange after it moves the focus.
 */
#include "BoardKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace vexmoor::ui {

BoardKeys::BoardKeys(const std::array<QWidget*, 9>& cells, Play play, QObject* parent)
    : QObject(parent), cells_(cells), play_(std::move(play))
{
    for (QWidget* cell : cells_)
        cell->installEventFilter(this);
}

int BoardKeys::indexOf(const QObject* cell) const
{
    for (int i = 0; i < 9; ++i)
        if (cells_[i] == cell)
            return i;
    return -1;
}

bool BoardKeys::eventFilter(QObject* watched, QEvent* event)
{
    const int i = indexOf(watched);
    if (i < 0)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Keys on the numeric keypad carry KeypadModifier, so it is masked out and they work like
        // the others.
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift and Ctrl with an arrow still select and move in the text.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Left: step(i, 0, -1); return true;
        case Qt::Key_Right: step(i, 0, 1); return true;
        case Qt::Key_Up: step(i, -1, 0); return true;
        case Qt::Key_Down: step(i, 1, 0); return true;
        case Qt::Key_Return:
        // The index here runs from 0 to 8, but play_ expects cells 1 to 9.
        case Qt::Key_Enter: play_(i + 1); return true;
        default: return false;
        }
    }
    case QEvent::FocusOut:
        // Qt has already passed the focus on along the tab chain, which
        // after the last cell leads off the board.
        if (!cells_[i]->isEnabled())
            displaced_ = i;
        return false;
    case QEvent::EnabledChange:
        // A cell disabled without having the focus was not noted, so the focus stays where it is.
        if (displaced_ == i && !cells_[i]->isEnabled()) {
            // Reset first, because setFocus sends new events through this filter.
            displaced_ = -1;
            keepFocusOnBoard(i);
        }
        return false;
    default:
        return false;
    }
}

// One of rows and columns is 0, so the walk stays in a line. From cell 3 to the right it tries 4,
// then 5, and then leaves the grid; if both are disabled, the focus stays put.
void BoardKeys::step(int from, int rows, int columns)
{
    int row = from / 3 + rows;
    int column = from % 3 + columns;
    for (; row >= 0 && row < 3 && column >= 0 && column < 3; row += rows, column += columns) {
        QWidget* cell = cells_[row * 3 + column];
        if (cell->isEnabled()) {
            cell->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

// From cell 4 it tries 5 to 8, then 3 down to 0. With every cell disabled there is no target and
// the focus is left alone.
void BoardKeys::keepFocusOnBoard(int from)
{
    QWidget* target = nullptr;
    for (int i = from + 1; i < 9 && !target; ++i)
        if (cells_[i]->isEnabled())
            target = cells_[i];
    for (int i = from - 1; i >= 0 && !target; --i)
        if (cells_[i]->isEnabled())
            target = cells_[i];
    if (target && !target->hasFocus())
        target->setFocus(Qt::OtherFocusReason);
}

}  // namespace vexmoor::ui
