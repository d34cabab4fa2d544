#pragma once

#include <array>
#include <string>

namespace vexmoor::game {

// Cells are numbered 1..9, row by row from the top-left.
using CellIndex = int;

inline constexpr const char* kMarkX = " X";
inline constexpr const char* kMarkO = " O";

// Background of a cell: the normal window colour, green (0,128,0) for a
// line the local player made, red (255,0,0) for one the partner made.
enum class CellColour { Window, Green, Red };

struct Cell {
    std::string text;   // "", " X", " O", or whatever the user typed
    bool enabled = true;
    CellColour colour = CellColour::Window;
};

struct Line {
    CellIndex a, b, c;
};

// The eight lines in the order they are scanned. The second diagonal
// starts bottom-left.
inline constexpr std::array<Line, 8> kLines{{
    {1, 2, 3}, {4, 5, 6}, {7, 8, 9},
    {1, 4, 7}, {2, 5, 8}, {3, 6, 9},
    {1, 5, 9}, {7, 5, 3},
}};

// The 3x3 grid. It knows marks and lines, nothing of turns or players.
class Board {
public:
    bool lineComplete(CellIndex a, CellIndex b, CellIndex c) const;
    // Colours every complete line (a line of any text counts) and tells
    // whether there was one.
    bool scanLines(CellColour colour);
    int markedCount() const;

    void place(CellIndex n, const std::string& mark);
    void reset();
    // Text the user typed into an enabled cell.
    void setText(CellIndex n, const std::string& text);

    const Cell& cell(CellIndex n) const { return cells_.at(n - 1); }
    const std::string& text(CellIndex n) const { return cell(n).text; }
    bool enabled(CellIndex n) const { return cell(n).enabled; }
    CellColour colour(CellIndex n) const { return cell(n).colour; }

private:
    Cell& at(CellIndex n) { return cells_.at(n - 1); }
    std::array<Cell, 9> cells_{};
};

}  // namespace vexmoor::game
