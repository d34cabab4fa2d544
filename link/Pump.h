#pragma once

#include "link/Connection.h"
#include "link/HandOff.h"
#include "link/Outbox.h"
#include "link/Wakeup.h"

#include <memory>

namespace vexmoor::link {

// The three steps a network thread runs over and over on one connection.
// Lives on that thread, for as long as it pumps the connection. Between
// steps it sleeps on one doorbell and its socket, so an idle link costs no
// wakeups at all.
class Pump {
public:
    Pump(Connection& connection, Outbox& outbox, std::shared_ptr<HandOff> handOff);
    ~Pump();
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;

    // Writes what the outbox holds. A link already found closed takes
    // nothing, so the message stays for the next one.
    void Send();
    // Sleeps until input arrives or the doorbell rings: a post to the
    // outbox, the UI thread catching up, the teardown, or a ring of
    // doorbell().
    // Returns at once when a line is already buffered. While the hand-off
    // is full it reads nothing and only the doorbell ends it.
    void Wait();
    // One line, when input is buffered and the hand-off has room.
    void Read();

    // Rung from any thread when something the next Send looks at has
    // changed.
    std::shared_ptr<Wakeup> doorbell() const { return doorbell_; }

private:
    Connection& connection_;
    Outbox& outbox_;
    const std::shared_ptr<HandOff> handOff_;
    const std::shared_ptr<Wakeup> doorbell_;
};

}  // namespace vexmoor::link
