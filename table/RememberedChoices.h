#pragma once

#include "game/ComputerPlayer.h"
#include "net/PartnerAddress.h"

#include <QString>

#include <optional>
#include <string>

namespace vexmoor::table {

// What the player chose in an earlier run and the program starts with.
// A default stands wherever nothing usable was remembered.
struct Choices {
    bool muted = false;                          // "Dempen"
    game::Level level = game::Level::Medium;     // the computer's level
    bool internetWanted = false;                 // "Via internet bereikbaar": off until asked for
    std::optional<net::PartnerAddress> relay;    // where partners meet by game code
    std::string playerName;                      // on the local network; "" for the login name
};

// The longest name this copy is announced under, in characters: with " op "
// and the host it has to fit DNS-SD's 63 bytes of an instance name.
inline constexpr int kMaxPlayerNameLength = 32;

// The name as the player typed it, trimmed; nullopt when it cannot be
// announced (too long, a control or format character, not UTF-8). An empty
// name is acceptable: it means the login name again.
std::optional<std::string> acceptablePlayerName(const std::string& typed);

// The player's choices in a file of their own, in Qt's INI format. The one
// place that reads or writes it: the table is handed what was read as it
// is made, and tells this store each choice as the player makes it. A
// file that is missing, unreadable or garbage reads as the defaults; a
// value that is out of range or does not parse is left at its default.
// Nothing here ever raises a box: a file that cannot be written simply
// keeps nothing.
class RememberedChoices {
public:
    // Keeps nothing and reads the defaults: where no file is wanted (tests).
    RememberedChoices() = default;
    // `formerFile`: where an earlier version kept the same choices. While
    // `file` is missing that one is read in its place, and the first choice
    // written carries what it held over into `file` and removes it.
    explicit RememberedChoices(QString file, QString formerFile = {});

    // The user's file in the desktop's place for settings:
    // $XDG_CONFIG_HOME/vexmoor/vexmoor.conf (~/.config when unset); and the
    // name earlier versions gave it, vexmoor.ini beside it.
    static QString usersFile();
    static QString formerUsersFile();
    const QString& file() const { return file_; }

    Choices read() const;

    void rememberMuted(bool muted);
    void rememberLevel(game::Level level);
    void rememberInternetWanted(bool wanted);
    // An empty name forgets the one set: the login name stands again.
    void rememberPlayerName(const std::string& name);
    // The relay as it is written back ("host" or "host:port"); an empty
    // text forgets it: no relay.
    void rememberRelay(const std::string& address);

private:
    void write(const QString& key, const QString& value);
    // What lies at the file, or at the former one while the file is missing
    // (`former` says which).
    struct Found;
    Found current() const;

    const QString file_;  // empty: nothing is kept
    const QString formerFile_;
};

}  // namespace vexmoor::table
