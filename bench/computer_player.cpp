// How long the computer takes to choose a move, at each level, over every
// position of an unfinished game where it is to move.

#include "game/ComputerPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vexmoor::game;
using Clock = std::chrono::steady_clock;

namespace {

struct Position {
    Board board;
    const char* mark;  // of the side to move
};

// Every placement of marks that a game opened by X can reach and that is
// not over: X has as many marks as O or one more, nobody has a line, and a
// cell is free. Without a line now there was none before, so each is
// reached by some order of the same moves.
std::vector<Position> openPositions()
{
    std::vector<Position> positions;
    for (int code = 0; code < 19683; ++code) {
        Board board;
        int x = 0, o = 0;
        for (CellIndex n = 1, rest = code; n <= 9; ++n, rest /= 3) {
            if (rest % 3 == 1) {
                board.place(n, kMarkX);
                ++x;
            } else if (rest % 3 == 2) {
                board.place(n, kMarkO);
                ++o;
            }
        }
        bool line = false;
        for (const Line& l : kLines)
            line = line || board.lineComplete(l.a, l.b, l.c);
        if ((x == o || x == o + 1) && !line && x + o < 9)
            positions.push_back({board, x == o ? kMarkX : kMarkO});
    }
    return positions;
}

double micros(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main()
{
    const std::vector<Position> positions = openPositions();
    constexpr int kPasses = 21;
    std::printf("%zu positions, %d passes; per position the median of its passes\n",
                positions.size(), kPasses);
    std::printf("%-8s %12s %12s %12s %12s\n", "level", "first call", "median us", "worst us",
                "max sample");

    const std::pair<Level, const char*> levels[] = {
        {Level::Easy, "easy"}, {Level::Medium, "medium"}, {Level::Perfect, "perfect"}};
    long sink = 0;
    for (const auto& [level, name] : levels) {
        ComputerPlayer player(level, 1);
        // The first call pays for what is built once (the perfect level's table).
        const Clock::time_point start = Clock::now();
        sink += player.chooseCell(positions.front().board, positions.front().mark).value_or(0);
        const double first = micros(Clock::now() - start);

        std::vector<std::vector<double>> samples(positions.size());
        double maxSample = 0;
        for (int pass = 0; pass < kPasses; ++pass) {
            for (std::size_t i = 0; i < positions.size(); ++i) {
                const Clock::time_point t0 = Clock::now();
                sink += player.chooseCell(positions[i].board, positions[i].mark).value_or(0);
                const double us = micros(Clock::now() - t0);
                samples[i].push_back(us);
                maxSample = std::max(maxSample, us);
            }
        }
        std::vector<double> perPosition;
        for (std::vector<double>& s : samples) {
            std::nth_element(s.begin(), s.begin() + s.size() / 2, s.end());
            perPosition.push_back(s[s.size() / 2]);
        }
        std::sort(perPosition.begin(), perPosition.end());
        std::printf("%-8s %12.3f %12.3f %12.3f %12.3f\n", name, first,
                    perPosition[perPosition.size() / 2], perPosition.back(), maxSample);
    }
    return sink == 42 ? 1 : 0;  // keeps the calls from being optimised away
}
