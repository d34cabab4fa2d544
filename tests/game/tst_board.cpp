#include "game/Board.h"

#include <gtest/gtest.h>

using namespace vexmoor::game;

namespace {

// Fills a board from a row-by-row string: 'X', 'O', '.' empty, any other
// letter stands for a typed text of its own.
Board boardOf(const std::string& cells)
{
    Board b;
    for (CellIndex n = 1; n <= 9; ++n) {
        const char c = cells[n - 1];
        if (c == 'X')
            b.place(n, kMarkX);
        else if (c == 'O')
            b.place(n, kMarkO);
        else if (c != '.')
            b.setText(n, std::string(1, c));
    }
    return b;
}

std::string coloured(const Board& b)
{
    std::string s;
    for (CellIndex n = 1; n <= 9; ++n)
        s += b.colour(n) == CellColour::Green ? 'g' : b.colour(n) == CellColour::Red ? 'r' : '.';
    return s;
}

TEST(Board, LineTableOrder)
{
    const Line last = kLines.back();
    EXPECT_EQ(kLines.size(), 8u);
    EXPECT_EQ((std::array{last.a, last.b, last.c}), (std::array{7, 5, 3}));
    // Every cell lies on its row and its column; the centre on four lines.
    for (CellIndex n = 1; n <= 9; ++n) {
        int on = 0;
        for (const Line& l : kLines)
            on += (l.a == n || l.b == n || l.c == n) ? 1 : 0;
        EXPECT_EQ(on, n == 5 ? 4 : (n % 2 == 1 ? 3 : 2)) << n;
    }
}

TEST(Board, ScanColoursEveryCompleteLine)
{
    struct Row {
        const char* cells;
        CellColour colour;
        bool hit;
        const char* colours;
    };
    const CellColour g = CellColour::Green, r = CellColour::Red;
    const Row rows[] = {
        {".........", g, false, "........."},
        {"XXX......", g, true, "ggg......"},
        {"OOO......", r, true, "rrr......"},
        {"XXXX...X.", g, true, "ggg......"},
        {"XXXOX.O.X", g, true, "ggg.g...g"},  // two lines share cell 1
        {"XOOXOOXO.", r, true, "rr.rr.rr."},  // a line of each mark
        {"O.X.X.X.O", g, true, "..g.g.g.."},  // the second diagonal
        {"XOXOXOOXO", g, false, "........."},
        {"aaa......", g, true, "ggg......"},  // typed text counts by exact text
        {"aXa......", g, false, "........."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cells);
        Board b = boardOf(row.cells);
        EXPECT_EQ(b.scanLines(row.colour), row.hit);
        EXPECT_EQ(coloured(b), row.colours);
    }
}

TEST(Board, MarkedCountAndTypedText)
{
    Board b = boardOf("X.O.a....");
    EXPECT_EQ(b.markedCount(), 3);
    EXPECT_TRUE(b.enabled(5));  // typed text leaves the cell enabled
    b.place(5, kMarkO);         // so a partner's mark can still land there
    EXPECT_EQ(b.text(5), kMarkO);
    EXPECT_FALSE(b.enabled(5));
}

TEST(Board, ResetClearsTextEnabledAndColour)
{
    Board b = boardOf("XXX......");
    b.scanLines(CellColour::Red);
    b.reset();
    for (CellIndex n = 1; n <= 9; ++n) {
        EXPECT_EQ(b.text(n), "");
        EXPECT_TRUE(b.enabled(n));
        EXPECT_EQ(b.colour(n), CellColour::Window);
    }
}

TEST(Board, EmptyLineIsNotComplete)
{
    Board b;
    EXPECT_FALSE(b.lineComplete(1, 2, 3));
    b.setText(1, " X");
    b.setText(2, " X");
    EXPECT_FALSE(b.lineComplete(1, 2, 3));
    b.setText(3, " X");
    EXPECT_TRUE(b.lineComplete(1, 2, 3));
}

}  // namespace
