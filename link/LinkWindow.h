#pragma once

#include "game/Feedback.h"
#include "link/Problem.h"

#include <optional>
#include <string>

namespace vexmoor::link {

// What the game link asks of the window, besides the status panel and the
// sounds (game::Feedback).
// Every call is made on the UI thread: work raised on a network thread
// reaches it through the UiQueue.
class LinkWindow : public game::StatusPanel {
public:
    virtual void setListenChecked(bool checked) = 0;           // "&Luisteren"
    virtual void systemBeep() = 0;
    virtual void showProblem(const Problem& problem) = 0;      // a message box; never waits for the user
    virtual void newGame() = 0;                                // a partner arrived: the board is cleared
    virtual void applyLine(const std::string& text) = 0;       // a line the partner sent
    // The address dialog, offering `last` fully selected. nullopt on Cancel.
    virtual std::optional<std::string> askAddress(const std::string& last) = 0;
    virtual void setSideChatActive(bool active) = 0;           // the listener on port 1024
};

}  // namespace vexmoor::link
