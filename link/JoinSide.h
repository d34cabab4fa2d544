#pragma once

#include "connection/Dialer.h"
#include "game/Feedback.h"
#include "link/Connection.h"
#include "link/LinkEvents.h"
#include "link/Outbox.h"

#include <cstdint>
#include <string>

namespace vexmoor::link {

// The joining side: the attempt to reach a partner's game server, and the
// link once it stands. Nothing here waits: the address is asked for, the
// attempt starts, and its outcome comes from the event loop. Every call is
// made on the UI thread.
class JoinSide {
public:
    JoinSide(LinkEvents& events, game::Feedback& feedback, Outbox& outbox, std::uint16_t connectPort,
             std::string hostFile);
    JoinSide(const JoinSide&) = delete;
    JoinSide& operator=(const JoinSide&) = delete;

    // Asks for the address (remembered in the host file) and starts
    // connecting to it.
    void join();
    // The partner met another way (through a relay, as meetElsewhere
    // started it), for the text typed last: linked as when connected.
    void joinThrough(connection::ByteStreamPtr stream);
    // Ends the link from this side (its disconnect effects run when it was
    // open), or abandons the attempt under way.
    void disconnect();
    // Abandons an attempt under way; a link that stands is left alone.
    void abandonAttempt();
    // Ends everything without a word: no status, no sound; a link that was
    // up is told gone, ended here.
    void close();

    bool connected() const { return link_ && link_->open(); }
    bool connecting() const { return dialer_.dialing(); }
    const std::string& host() const { return clientHost_; }  // the one connected to last, as typed
    std::string rememberedAddress() const;  // from the host file; empty when none
    const Connection* link() const { return link_.get(); }
    // How long an attempt may take in all; tests shorten it.
    void setConnectBound(std::chrono::milliseconds bound) { dialer_.setBound(bound); }

private:
    void linkEstablished(connection::ByteStreamPtr stream);
    void attemptFailed(const QString& reason);
    void linkEnded(Connection::End end, const std::string& reason);
    void disconnected();

    LinkEvents& events_;
    game::Feedback& feedback_;
    Outbox& outbox_;
    const std::uint16_t connectPort_;
    const std::string hostFile_;
    std::string hostAddress_;                // the address entered last
    std::string clientHost_ = "127.0.0.1";  // as typed, with its port if any
    connection::Dialer dialer_;
    ConnectionPtr link_;
};

}  // namespace vexmoor::link
