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

bool hasLine(Cells cells)
{
    for (Cells line : kLineCells)
        if ((cells & line) == line)
            return true;
    return false;
}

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
// quicker win and a later loss are preferred. 3^9 entries, filled once.
constexpr int kPositions = 19683;
using ValueTable = std::array<signed char, kPositions>;

constexpr std::array<int, 9> kPow3{1, 3, 9, 27, 81, 243, 729, 2187, 6561};

int positionIndex(Cells toMove, Cells other)
{
    int index = 0;
    for (int i = 0; i < 9; ++i)
        index += ((toMove >> i & 1u) + 2 * (other >> i & 1u)) * kPow3[i];
    return index;
}

class TableBuilder {
public:
    ValueTable build()
    {
        known_.fill(false);
        for (int index = 0; index < kPositions; ++index) {
            Cells toMove = 0, other = 0;
            for (int i = 0, rest = index; i < 9; ++i, rest /= 3) {
                toMove |= (rest % 3 == 1 ? 1u : 0u) << i;
                other |= (rest % 3 == 2 ? 1u : 0u) << i;
            }
            value(toMove, other);
        }
        return table_;
    }

private:
    int value(Cells toMove, Cells other)
    {
        const int index = positionIndex(toMove, other);
        if (known_[index])
            return table_[index];
        const int free = 9 - std::popcount(toMove | other);
        int best;
        if (hasLine(other))
            best = -(1 + free);
        else if (hasLine(toMove))  // only in a position no game reaches
            best = 1 + free;
        else if (free == 0)
            best = 0;
        else {
            best = -10;
            for (CellIndex n = 1; n <= 9; ++n)
                if (!((toMove | other) & cellBit(n)))
                    best = std::max(best, -value(other, toMove | cellBit(n)));
        }
        known_[index] = true;
        table_[index] = static_cast<signed char>(best);
        return best;
    }

    ValueTable table_{};
    std::array<bool, kPositions> known_{};
};

const ValueTable& valueTable()
{
    static const ValueTable table = TableBuilder{}.build();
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
