#include "table/ScreenReaderNews.h"

namespace vexmoor::table {

// The partner cleared the board, or took a cell.
void ScreenReaderNews::partnerLineApplied(const game::Board& before, const game::Board& after)
{
    if (after.markedCount() == 0 && before.markedCount() > 0)
        gathered_.push_back({News::Kind::NewGame, 0, {}});
    for (game::CellIndex n = 1; n <= 9; ++n) {
        if (before.enabled(n) && !after.enabled(n))
            gathered_.push_back({News::Kind::PartnerMoved, n, after.text(n)});
    }
}

std::vector<News> ScreenReaderNews::take(const game::MatchState& now, bool linked)
{
    std::vector<News> news = std::move(gathered_);
    gathered_.clear();
    if (lastTold_) {
        if (now.won > lastTold_->won)
            news.push_back({News::Kind::GameWon, 0, {}});
        if (now.lost > lastTold_->lost)
            news.push_back({News::Kind::GameLost, 0, {}});
        if (now.drawn > lastTold_->drawn)
            news.push_back({News::Kind::GameDrawn, 0, {}});
        if (linked && !linkedTold_)
            news.push_back({News::Kind::Linked, 0, {}});
        if (!linked && linkedTold_)
            news.push_back({News::Kind::LinkLost, 0, {}});
    }
    lastTold_ = now;
    linkedTold_ = linked;
    return news;
}

}  // namespace vexmoor::table
