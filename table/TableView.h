#pragma once

#include "connection/SocketError.h"
#include "game/Board.h"
#include "game/ComputerPlayer.h"
#include "game/MatchState.h"
#include "game/Notices.h"
#include "link/Problem.h"
#include "table/Turn.h"
#include "wan/Reach.h"

#include <optional>
#include <string>
#include <vector>

namespace vexmoor::table {

// Where the table stands, as the window shows it after every change: the
// board, the counters, the state of each menu item and whose turn it is.
struct TableState {
    const game::Board& board;
    const game::MatchState& match;  // counters, whose symbol, "Nieuw Spel" enabled
    bool listening = false;         // "&Luisteren" checked
    bool muted = false;
    bool playingComputer = false;   // "Tegen de computer" checked
    bool computerOffered = false;   // ... and enabled: not while a partner is linked
    game::Level level = game::Level::Medium;
    bool internetWanted = false;    // "Via internet bereikbaar" checked
    // Whether the game server takes partners now, whatever the check mark
    // says: a dialog or "Verbinding verbreken" stops it and leaves the mark.
    bool serverListening = false;
    bool chatOpen = false;    // the side chat's panel is open: "&Open Chatten" checked
    bool chatUnread = false;  // lines arrived while it was closed, not yet seen
    Turn turn = Turn::Yours;        // whose move, or what the player waits for
};

// What a screen reader is told, beside the names of the cells and counters.
struct News {
    enum class Kind {
        NewGame,        // the partner cleared the board
        PartnerMoved,   // on `cell`, which now shows `mark`
        GameWon,
        GameLost,
        GameDrawn,
        Linked,         // a partner's link came up: the status says with whom
        LinkLost,
        // Nobody can reach this copy any more: its game server does not
        // listen, no partner is linked and the player is not on his way to one.
        NotListening,
        ChatArrived,    // a line of the side chat arrived while its panel was closed
    };
    Kind kind;
    game::CellIndex cell = 0;
    std::string mark;

    friend bool operator==(const News&, const News&) = default;
};

// Why meeting a partner at the relay came to nothing.
enum class RelayProblem {
    NoRelay,      // no relay is set
    NoRelayThisRun,  // VEXMOOR_RELAY, set for this run, names none
    Unreachable,  // the relay could not be connected to (`reason`: the system's words)
    Refused,      // it refused, or is no such relay
    Closed,       // it closed the connection before the partner came
    WrongCode,    // the guest met nobody with its code: wrong, or no longer waited for
    Expired,      // the host waited for its partner in vain
    Faulty,       // it passed on what was not the partner's, or nothing at all,
                  // at the meeting or during the game (`reason`: what it did)
};

// What the table asks of the window: every call names what is to be shown
// or heard, never the words, which are the window's. Calls come on the UI
// thread.
class TableView {
public:
    virtual ~TableView() = default;

    virtual void showTable(const TableState& state) = 0;
    // The status text: the link's or the side chat's (`address` follows
    // Connecting and ConnectedTo), or the computer's while it plays.
    virtual void showStatus(game::Status status, const std::string& address) = 0;
    virtual void showComputerStatus(game::Level level) = 0;
    // Where this copy can be reached from the internet; `switchedOn` is the
    // player's switch.
    virtual void showReach(const wan::ReachView& reach, bool switchedOn) = 0;
    // A message box; neither call waits for the player.
    virtual void showProblem(const link::Problem& problem) = 0;
    virtual void showSocketError(connection::SocketError error) = 0;
    // The news gathered while one event was handled, in order, told at once.
    virtual void tellNews(const std::vector<News>& news) = 0;
    virtual void joinedLinkEnded() = 0;  // the system's beep
    virtual void flash() = 0;            // the window asks for attention
    virtual void chatLogChanged() = 0;
    // The game code to pass on, while this copy waits for its partner at the
    // relay; and the end of that wait (met, failed or given up).
    virtual void showInvitation(const std::string& code) = 0;
    virtual void invitationEnded() = 0;
    // A message box that says why no partner was met at the relay; never
    // waits for the player.
    virtual void showRelayProblem(RelayProblem problem, const std::string& reason) = 0;
    // The address dialog, offering `last` fully selected; nullopt on Cancel.
    virtual std::optional<std::string> askAddress(const std::string& last) = 0;
};

}  // namespace vexmoor::table
