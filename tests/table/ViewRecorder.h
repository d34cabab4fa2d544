#pragma once

#include "table/TableView.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vexmoor::table {

// gtest shows a news item in a failure as its kind, cell and mark.
inline void PrintTo(const News& news, std::ostream* os)
{
    *os << "News{" << static_cast<int>(news.kind) << ", " << news.cell << ", \"" << news.mark << "\"}";
}

}  // namespace vexmoor::table

namespace vexmoor::table::test {

// The table as the view last showed it, copied out of the TableState (whose
// board and match are references into the table).
struct ShownTable {
    game::Board board;
    game::MatchState match;
    bool listening = false;
    bool muted = false;
    bool playingComputer = false;
    bool computerOffered = false;
    game::Level level = game::Level::Medium;
    bool internetWanted = false;
    bool serverListening = false;
    bool chatOpen = false;
    bool chatUnread = false;
    Turn turn = Turn::Yours;
};

// One text of the status line: the link's or the side chat's status, or the
// computer's while it plays.
struct StatusShown {
    game::Status status = game::Status::InternalError;
    std::string address;
    std::optional<game::Level> computer;  // set: the computer's status instead
    friend bool operator==(const StatusShown&, const StatusShown&) = default;
};

inline void PrintTo(const StatusShown& s, std::ostream* os)
{
    if (s.computer)
        *os << "computer " << static_cast<int>(*s.computer);
    else
        *os << "status " << static_cast<int>(s.status) << " " << s.address;
}

struct ReachShown {
    wan::ReachView reach;
    bool switchedOn = false;
};

// Records what the table tells its view, and answers the address question
// with `answer` (nullopt: the player cancels), noting what was offered.
class ViewRecorder : public TableView {
public:
    void showTable(const TableState& state) override
    {
        shown = ShownTable{state.board,           state.match,           state.listening,
                           state.muted,           state.playingComputer, state.computerOffered,
                           state.level,           state.internetWanted,  state.serverListening,
                           state.chatOpen,        state.chatUnread,      state.turn};
        ++tablesShown;
    }
    void showStatus(game::Status status, const std::string& address) override
    {
        statuses.push_back({status, address, std::nullopt});
    }
    void showComputerStatus(game::Level level) override
    {
        statuses.push_back({game::Status::InternalError, {}, level});
    }
    void showReach(const wan::ReachView& reach, bool switchedOn) override
    {
        reaches.push_back({reach, switchedOn});
    }
    void showProblem(const link::Problem& problem) override { problems.push_back(problem); }
    void showSocketError(connection::SocketError error) override { socketErrors.push_back(error); }
    void tellNews(const std::vector<News>& told) override { news.push_back(told); }
    void joinedLinkEnded() override { ++beeps; }
    void flash() override { ++flashes; }
    void chatLogChanged() override { ++chatLogChanges; }
    void showInvitation(const std::string& code) override { invitation = code; }
    void invitationEnded() override
    {
        invitation.reset();
        ++invitationsEnded;
    }
    void showRelayProblem(RelayProblem problem, const std::string&) override
    {
        relayProblems.push_back(problem);
    }
    std::optional<std::string> askAddress(const std::string& last) override
    {
        offered.push_back(last);
        if (whileAsking)
            whileAsking();
        return answer;
    }

    // The status line as it reads now.
    StatusShown status() const { return statuses.empty() ? StatusShown{} : statuses.back(); }
    bool statusIs(game::Status s, const std::string& address = {}) const
    {
        return status() == StatusShown{s, address, std::nullopt};
    }
    // Every news item told, in order, whichever call told it.
    std::vector<News> allNews() const
    {
        std::vector<News> all;
        for (const std::vector<News>& told : news)
            all.insert(all.end(), told.begin(), told.end());
        return all;
    }

    // How often news of `kind` was told.
    int told(News::Kind kind) const
    {
        int times = 0;
        for (const News& item : allNews())
            times += item.kind == kind;
        return times;
    }

    std::optional<ShownTable> shown;
    int tablesShown = 0;
    std::vector<StatusShown> statuses;
    std::vector<ReachShown> reaches;
    std::vector<link::Problem> problems;
    std::vector<connection::SocketError> socketErrors;
    std::vector<std::vector<News>> news;  // one entry per call
    int beeps = 0;
    int flashes = 0;
    int chatLogChanges = 0;
    std::optional<std::string> invitation;  // the code shown while it is
    int invitationsEnded = 0;
    std::vector<RelayProblem> relayProblems;

    std::optional<std::string> answer;
    std::vector<std::string> offered;
    std::function<void()> whileAsking;  // what happens while the dialog is open
};

}  // namespace vexmoor::table::test
