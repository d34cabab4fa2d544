/*
 * Judges lines and fullness by cell text alone, not the enabled flag; numbered access is
 * bounds-checked, so a cell outside 1..9 throws.
 */
#include "Board.h"

namespace vexmoor::game {

bool Board::lineComplete(CellIndex a, CellIndex b, CellIndex c) const
{
    return text(a) == text(b) && !text(a).empty() && text(b) == text(c);
}

bool Board::scanLines(CellColour colour)
{
    bool hit = false;
    // No early exit: one move can finish two lines, as cell 5 can both diagonals, and both must be
    // coloured.
    for (const Line& line : kLines) {
        if (!lineComplete(line.a, line.b, line.c))
            continue;
        at(line.a).colour = colour;
        at(line.b).colour = colour;
        at(line.c).colour = colour;
        hit = true;
    }
    return hit;
}

int Board::markedCount() const
{
    int count = 0;
    for (const Cell& c : cells_)
        count += c.text.empty() ? 0 : 1;
    return count;
}

void Board::place(CellIndex n, const std::string& mark)
{
    at(n).text = mark;
    // Disabling marks the cell as taken; applyPartnerLine ignores moves for it from then on.
    at(n).enabled = false;
}

void Board::reset()
{
    for (Cell& c : cells_)
        c = Cell{};
}

void Board::setText(CellIndex n, const std::string& text)
{
    // The cell stays enabled, so typed text adds to markedCount while a move can still overwrite
    // it.
    at(n).text = text;
}

}  // namespace vexmoor::game
