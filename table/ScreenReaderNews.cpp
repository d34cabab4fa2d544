/*
 * Turns changes on the board and in the match into a list of news. Board changes queue up in
 * gathered_ as a partner's lines are applied; take() empties that queue, appends what differs from
 * the state it stored last time, and stores the new state for the next comparison.
 */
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

std::vector<News> ScreenReaderNews::take(const game::MatchState& now, const Standing& standing)
{
    std::vector<News> news = std::move(gathered_);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    gathered_.clear();
    if (lastTold_) {
        auto add = [&news](News::Kind kind) { news.push_back({kind, 0, {}}); };
        // One item however far the counter rose: from 1 to 3 still tells a single win.
        if (now.won > lastTold_->won)
            add(News::Kind::GameWon);
        if (now.lost > lastTold_->lost)
            add(News::Kind::GameLost);
        if (now.drawn > lastTold_->drawn)
            add(News::Kind::GameDrawn);
        if (standing.linked && !standingTold_.linked)
            add(News::Kind::Linked);
        if (!standing.linked && standingTold_.linked)
            add(News::Kind::LinkLost);
        if (!standing.reachable && standingTold_.reachable)
            add(News::Kind::NotListening);
        if (standing.chatUnread && !standingTold_.chatUnread)
            add(News::Kind::ChatArrived);
    }
    lastTold_ = now;
    standingTold_ = standing;
    return news;
}

}  // namespace vexmoor::table
