#pragma once

#include "connection/SocketError.h"
#include "wan/Reach.h"
#include "game/Board.h"
#include "game/ComputerPlayer.h"
#include "game/MatchState.h"
#include "game/Notices.h"
#include "link/Problem.h"
#include "table/TableView.h"

#include <QString>

#include <string>

// The words the user reads, for what the layers below the window name. The
// one place to change a wording. They are written in Dutch and come out in
// the user's language: translations/vexmoor_en.ts holds the English (see
// Language.h). Names ("Vexmoor", "Quillon"), the marks X and O and what
// travels to other computers stay as they are in every language. (The
// sounds' files are named in the sound layer, sound/SoundNames.h.)
namespace vexmoor::ui {

// The status panel's text; `address` follows "Verbonden met: ".
QString statusText(game::Status status, const QString& address = {});

// The message box for a problem of the game link, with its reason.
QString problemText(const link::Problem& problem);
// What is wrong with what was typed as an address, as a reason after
// ">>>kon niet verbinden: " (and in the relay's dialog).
QString typedFaultText(net::AddressFault fault);
// The message box for a meeting at the relay that came to nothing.
QString relayProblemText(table::RelayProblem problem, const QString& reason);
// The error box for a side-chat client that failed, by its number.
QString socketErrorText(connection::SocketError error);

// The chat panel's words. Where a text takes them, %1 is the partner's
// address and %2 the system's reason.
enum class ChatText {
    OwnMark,        // before each line this side sent
    UndeliveredMark, // instead, before a line the partner never received
    ReceivedMark,   // before each line that arrived
    AddressLabel,
    NoAddress,
    Connecting,     // %1
    Connected,      // %1
    CannotConnect,  // %1, %2
    RefusedHint,    // %1 is CannotConnect's text, when the partner refused
    Dropped,        // %1
    NotListening,   // %1 is why the listener could not start
    // What a screen reader calls the log view and the input line.
    LogName,
    InputName,
};
QString chatText(ChatText text);

// The window's own words: its titles, menus, labels and dialogs. A "&"
// marks the letter that Alt reaches the item by.
enum class Caption {
    ProductName,       // the window's title and the About box's heading
    ApplicationName,   // the taskbar entry and the caption of every message box
    // The counters at the top of the window.
    WonLabel,
    LostLabel,
    DrawnLabel,
    ConnectButtonTip,
    // The menus and their items, in their order.
    FileMenu,
    OpenChat,
    Listen,
    Connect,
    BreakLink,
    Exit,
    GameMenu,
    ChooseX,
    ChooseO,
    NewGame,
    SoundMenu,
    Mute,
    HelpMenu,
    About,
    // The address dialog.
    AddressTitle,
    AddressPrompt,
    Ok,
    Cancel,
    PartnerPlaying,    // beside a partner that is in a game
    NoPartnerSearch,   // where partners cannot be looked for
    // The About box.
    AboutTitle,
    VersionPrefix,
    FreeSoftware,
    Thanks,
    UnnamedPlayer,     // the player's name on the network when the system knows none
    // Playing against the computer, under the game menu.
    PlayComputer,
    LevelMenu,
    LevelEasy,
    LevelMedium,
    LevelPerfect,
    // Reachable from the internet, under the file menu.
    InternetReach,
    // The player's name on the local network, under the file menu, and its
    // dialog.
    PlayerName,
    PlayerNameTitle,
    PlayerNamePrompt,
    // Inviting a partner through a relay, under the file menu, and the
    // dialog that shows the game code.
    InviteRelay,
    InviteTitle,
    InvitePrompt,
    GameCodeName,      // what a screen reader calls the code
    CancelInvitation,
    // The relay's address, under the file menu, and its dialog: %1 in the
    // hint is the relay's own port; in the others the typed text's fault,
    // and VEXMOOR_RELAY's text when it was set for this run.
    RelaySettings,
    RelayTitle,
    RelayPrompt,
    RelayHint,
    RelayNotAddress,
    RelayFromEnvironment,
    // What a screen reader says where the window shows no words of its own,
    // and the news it is told without the focus moving.
    PartnerListName,   // the address dialog's list of partners found
    EmptyCell,
    OwnLine,           // a cell in the player's completed line (green)
    PartnerLine,       // a cell in the partner's completed line (red)
    GameWonNews,
    GameLostNews,
    GameDrawnNews,
    NewGameNews,       // the partner cleared the board
    LinkLostNews,
    NotListeningNews,  // nobody can reach this copy now
    ChatArrivedNews,   // a chat line arrived while the chat panel was closed
    // Beside "&Open Chatten" and at the status bar's end, while chat lines
    // are unread.
    UnreadChat,
    // The window menu's item and the close box of the caption bar the window
    // draws itself where the desktop draws none (native Wayland).
    CloseWindow,
};

// A cell as a screen reader names it: where it is, what it holds ("" for
// nothing) and whether it is part of a completed line.
QString cellName(game::CellIndex n, const QString& content, game::CellColour colour);
// A counter read together with its label.
QString counterName(Caption label, int count);
// The partner has put `mark` into cell n.
QString partnerMoveNews(game::CellIndex n, const QString& mark);

// Whose turn it is, as each cell's description tells it: the mark the
// player holds, then whose move it is or what he waits for.
QString turnDescription(table::Turn turn, game::Symbol symbol);
// The board's tooltip while the player waits: for what, and what lets him
// go on; "" on his turn.
QString waitingTip(table::Turn turn);

// The status panel while the computer plays the partner at `level`.
QString computerStatus(game::Level level);
// The level's item under "&Niveau".
Caption levelCaption(game::Level level);
QString caption(Caption caption);

// The status bar's second panel: the address a partner on the internet
// gives to reach this copy, or why there is none ("" while nothing is
// wanted of the router); and the panel's tooltip, which says what helps
// when the computer cannot be reached.
QString internetText(const wan::ReachView& view, bool switchedOn);
QString internetHelp(const wan::ReachView& view, bool switchedOn);
// The same panel while the game server does not listen, and its tooltip:
// the way back.
QString notListeningText();
QString notListeningHelp();

// This copy's name on the local network: who plays, on which host.
std::string serviceName(const std::string& owner, const std::string& host);

}  // namespace vexmoor::ui
