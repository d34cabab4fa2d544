#include "lan/AvahiSession.h"

#include <sys/time.h>

#include <atomic>
#include <cstdio>

namespace vexmoor::lan {

namespace {

timeval inMs(int ms)
{
    timeval when{};
    gettimeofday(&when, nullptr);
    const long long micros = when.tv_usec + ms * 1000LL;
    when.tv_sec += micros / 1000000;
    when.tv_usec = micros % 1000000;
    return when;
}

}  // namespace

void reportNoSearch(const std::string& why)
{
    static std::atomic<bool> reported = false;
    if (reported.exchange(true))
        return;
    std::fprintf(stderr, "vexmoor: not looking for partners on the local network: %s\n", why.c_str());
}

AvahiSession::AvahiSession(const AvahiLibrary& lib, const AvahiPoll* poll, InstanceNaming naming,
                           AvahiReports& reports)
    : lib_(lib), poll_(poll), reports_(reports), publisher_(lib, std::move(naming), reports), browser_(lib, reports)
{
    connectDaemon();
}

AvahiSession::~AvahiSession()
{
    browser_.end();
    dropDaemon();
    if (retry_)
        poll_->timeout_free(retry_);
}

void AvahiSession::connectDaemon()
{
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one and reports
    // CONNECTING, instead of failing.
    client_ = lib_.avahi_client_new(poll_, AVAHI_CLIENT_NO_FAIL, &AvahiSession::onClient, this, &error);
    if (!client_) {
        // No system bus at all: look again now and then, quietly.
        unavailable(lib_.avahi_strerror(error));
        const timeval when = inMs(retryDelay_.next());
        if (retry_)
            poll_->timeout_update(retry_, &when);
        else
            retry_ = poll_->timeout_new(poll_, &when, &AvahiSession::onRetry, this);
        return;
    }
    retryDelay_.reset();
}

void AvahiSession::onRetry(AvahiTimeout*, void* data)
{
    auto* self = static_cast<AvahiSession*>(data);
    if (!self->client_)
        self->connectDaemon();
}

// Frees everything that hangs on the client, children first.
void AvahiSession::dropDaemon()
{
    browser_.clientGone();
    publisher_.clientGone();
    if (client_) {
        lib_.avahi_client_free(client_);
        client_ = nullptr;
    }
    running_ = false;
}

void AvahiSession::unavailable(const std::string& why)
{
    reportNoSearch(why);
    if (running_) {
        running_ = false;
        reports_.availabilityChanged(false);
    }
}

void AvahiSession::onClient(AvahiClient* client, AvahiClientState state, void* data)
{
    auto* self = static_cast<AvahiSession*>(data);
    switch (state) {
    case AVAHI_CLIENT_S_RUNNING:
        self->onRunning(client);
        break;
    case AVAHI_CLIENT_S_REGISTERING:
    case AVAHI_CLIENT_S_COLLISION:
        // The daemon is settling its own host name; what we published goes
        // out again under the new one once it runs.
        self->publisher_.hostRenaming();
        break;
    case AVAHI_CLIENT_CONNECTING:
        self->unavailable("Daemon not running");
        break;
    case AVAHI_CLIENT_FAILURE: {
        const int error = self->lib_.avahi_client_errno(client);
        self->unavailable(self->lib_.avahi_strerror(error));
        // The daemon went away. A new client waits for its return; the
        // old one is freed outside its own callback.
        if (error == AVAHI_ERR_DISCONNECTED)
            self->reconnect_ = true;
        break;
    }
    }
}

void AvahiSession::onRunning(AvahiClient* client)
{
    const bool was = running_;
    running_ = true;
    publisher_.clientRunning(client);
    if (!was) {
        reports_.availabilityChanged(true);
        browser_.clientRunning(client);
    }
}

void AvahiSession::afterTurn()
{
    if (reconnect_) {
        reconnect_ = false;
        dropDaemon();
        connectDaemon();
    }
    browser_.afterTurn();
}

void AvahiSession::want(const Wanted& wanted)
{
    if (wanted.announce)
        publisher_.announce(*wanted.announce, running());
    else
        publisher_.withdraw();
    browser_.browse(wanted.browse, running());
}

}  // namespace vexmoor::lan
