#pragma once

#include "link/Connection.h"
#include "link/Outbox.h"
#include "link/Wakeup.h"

#include <functional>
#include <memory>
#include <string>

namespace vexmoor::link {

// The three steps a network thread runs over and over on one connection.
// Lives on that thread, for as long as it pumps the connection.
class Pump {
public:
    static constexpr int kWaitMs = 10;
    // Where a received line goes; called on the pumping thread.
    using Deliver = std::function<void(std::string)>;

    Pump(Connection& connection, Outbox& outbox, Deliver deliver);
    ~Pump();
    Pump(const Pump&) = delete;
    Pump& operator=(const Pump&) = delete;

    // Writes what the outbox holds. A link already found closed takes
    // nothing, so the message stays for the next one.
    void Send();
    // At most kWaitMs, ended early by input or by a post to the outbox.
    void Wait();
    // One line, when input is buffered, handed to `deliver`.
    void Read();

private:
    Connection& connection_;
    Outbox& outbox_;
    Deliver deliver_;
    std::shared_ptr<Wakeup> posted_;
};

}  // namespace vexmoor::link
