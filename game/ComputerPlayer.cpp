#include "ComputerPlayer.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vexmoor::game {

namespace {

// A set of cells: bit n-1 stands for cell n.
using Cells = unsigned;

constexpr Cells cellBit(CellIndex n) { return 1u << (n - 1); }

constexpr std::array<Cells, kLines.size()> kLineCells = [] {
    std::array<Cells, kLines.size()> cells{};
    for (std::size_t i = 0; i < kLines.size(); ++i)
        cells[i] = cellBit(kLines[i].a) | cellBit(kLines[i].b) | cellBit(kLines[i].c);
    return cells;
}();

// Whether a set of cells holds a line, for each of the 512 sets.
constexpr std::array<bool, 512> kHasLine = [] {
    std::array<bool, 512> has{};
    for (Cells cells = 0; cells < 512; ++cells)
        for (Cells line : kLineCells)
            has[cells] = has[cells] || (cells & line) == line;
    return has;
}();

bool hasLine(Cells cells) { return kHasLine[cells]; }

// The free cells among `candidates` that would give `holder` a line.
Cells completing(Cells holder, Cells candidates)
{
    Cells found = 0;
    for (CellIndex n = 1; n <= 9; ++n)
        if ((candidates & cellBit(n)) && hasLine(holder | cellBit(n)))
            found |= cellBit(n);
    return found;
}

// Every position, in base 3 (0 free, 1 the side to move, 2 the other side),
// has a value for the side to move: 0 a draw, k > 0 a win that leaves k-1
// cells free, -k a loss that leaves k-1 free. Bigger is better, so a
// quicker win and a later loss are preferred. 3^9 entries, filled at the
// first perfect move.
constexpr int kPositions = 19683;
using ValueTable = std::array<signed char, kPositions>;

// A set of cells as a base-3 number with a 1 for each of its cells: a
// position's index is this of the side to move's cells plus twice this of
// the other side's.
constexpr std::array<int, 512> kTernary = [] {
    std::array<int, 512> ternary{};
    for (Cells cells = 0; cells < 512; ++cells)
        for (int i = 8; i >= 0; --i)
            ternary[cells] = ternary[cells] * 3 + static_cast<int>(cells >> i & 1u);
    return ternary;
}();

int positionIndex(Cells toMove, Cells other) { return kTernary[toMove] + 2 * kTernary[other]; }

// Fills the table from the full boards back to the empty one, so that
// every position after a move is known before the position that makes it.
ValueTable buildValueTable()
{
    ValueTable table{};
    for (int taken = 9; taken >= 0; --taken) {
        for (Cells occupied = 0; occupied < 512; ++occupied) {
            if (std::popcount(occupied) != taken)
                continue;
            // Every way to share the taken cells between the two sides.
            for (Cells toMove = occupied;; toMove = (toMove - 1) & occupied) {
                const Cells other = occupied ^ toMove;
                int best;
                if (hasLine(other))
                    best = -(10 - taken);
                else if (hasLine(toMove))  // only in a position no game reaches
                    best = 10 - taken;
                else if (taken == 9)
                    best = 0;
                else {
                    best = -10;
                    for (Cells cell = 1; cell < 512; cell <<= 1)
                        if (!(occupied & cell))
                            best = std::max(best, -table[positionIndex(other, toMove | cell)]);
                }
                table[positionIndex(toMove, other)] = static_cast<signed char>(best);
                if (toMove == 0)
                    break;
            }
        }
    }
    return table;
}

const ValueTable& valueTable()
{
    static const ValueTable table = buildValueTable();
    return table;
}

// The free cells with the best value for the side to move.
Cells bestMoves(Cells own, Cells opponent, Cells free)
{
    const ValueTable& table = valueTable();
    int best = -100;
    Cells moves = 0;
    for (CellIndex n = 1; n <= 9; ++n) {
        if (!(free & cellBit(n)))
            continue;
        const int score = -table[positionIndex(opponent, own | cellBit(n))];
        if (score > best) {
            best = score;
            moves = 0;
        }
        if (score == best)
            moves |= cellBit(n);
    }
    return moves;
}

}  // namespace

ComputerPlayer::ComputerPlayer(Level level, std::uint32_t seed) : level_(level), random_(seed)
{
}

std::optional<CellIndex> ComputerPlayer::chooseCell(const Board& board, std::string_view mark)
{
    Cells own = 0, opponent = 0, free = 0;
    for (CellIndex n = 1; n <= 9; ++n) {
        if (board.enabled(n))
            free |= cellBit(n);
        else if (board.text(n) == mark)
            own |= cellBit(n);
        else
            opponent |= cellBit(n);
    }
    if (free == 0)
        return std::nullopt;

    Cells candidates = free;
    if (level_ == Level::Perfect) {
        candidates = bestMoves(own, opponent, free);
    } else if (level_ == Level::Medium) {
        if (const Cells wins = completing(own, free))
            candidates = wins;
        else if (const Cells blocks = completing(opponent, free))
            candidates = blocks;
    }

    // Plain modulo rather than a distribution, so that a seed replays the
    // same game with any standard library.
    int pick = static_cast<int>(random_() % static_cast<unsigned>(std::popcount(candidates)));
    for (CellIndex n = 1; n <= 9; ++n)
        if ((candidates & cellBit(n)) && pick-- == 0)
            return n;
    return std::nullopt;  // not reached: candidates is never empty
}

}  // namespace vexmoor::game
