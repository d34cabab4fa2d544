#include "SessionEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <sys/socket.h>
#include <unistd.h>

namespace vexmoor::ui {

namespace {

// What the handler may touch: the pipe's end it writes into, set before
// any handler is installed and cleared after the last is taken away.
volatile std::sig_atomic_t signalPipe = -1;
// The one SessionEnd alive, for exit(); only ever touched on the UI thread.
SessionEnd* current = nullptr;
struct sigaction oldActions[3];
bool taken[3] = {};

extern "C" void onSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    // Full or gone: a byte is already waiting, or the end is under way.
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe, &byte, 1);
    errno = saved;
}

}  // namespace

const int SessionEnd::kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

SessionEnd::SessionEnd(std::function<void()> end, std::function<void()> lost)
    : end_(std::move(end)), lost_(std::move(lost))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pipe_) != 0)
        return;
    signalPipe = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::arrived);
    for (int i = 0; i < 3; ++i) {
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        struct sigaction old {};
        if (::sigaction(kSignals[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        taken[i] = ::sigaction(kSignals[i], &action, &oldActions[i]) == 0;
    }
    static const bool registered = std::atexit(&SessionEnd::atExit) == 0;
    (void)registered;
    current = this;
}

SessionEnd::~SessionEnd()
{
    current = nullptr;
    for (int i = 0; i < 3; ++i) {
        if (taken[i])
            ::sigaction(kSignals[i], &oldActions[i], nullptr);
        taken[i] = false;
    }
    signalPipe = -1;
    for (const int fd : pipe_) {
        if (fd >= 0)
            ::close(fd);
    }
}

void SessionEnd::arrived()
{
    char bytes[16];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    if (ended_)
        return;
    ended_ = true;
    end_();
}

void SessionEnd::atExit()
{
    SessionEnd* const alive = current;
    if (!alive || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    current = nullptr;
    alive->lost_();
}

}  // namespace vexmoor::ui
