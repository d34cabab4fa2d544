/*
 * Runs one PulseAudio daemon as a child process, with a null sink and a socket in a temporary
 * directory. start() forks it and polls the socket until it takes connections, and pause() and
 * resume() freeze and thaw it with signals. pid_ ties these together: it is set after the fork and
 * goes back to -1 once the child has been reaped.
 */
#include "PrivateSoundServer.h"
#include "ServiceWait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

PrivateSoundServer::PrivateSoundServer()
{
    // Opening for writing is enough to create the file. PULSE_CONFIG points the server at it, so
    // the machine's own daemon.conf has no say.
    QFile empty(dir_.filePath("daemon.conf"));
    empty.open(QIODevice::WriteOnly);
}

PrivateSoundServer::~PrivateSoundServer()
{
    stop();
}

QByteArray PrivateSoundServer::address() const
{
    return "unix:" + QFile::encodeName(dir_.filePath("native"));
}

bool PrivateSoundServer::start()
{
    if (running())
        return true;
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory");
        return false;
    }
    const QByteArray dir = QFile::encodeName(dir_.path());
    const QByteArray socket = dir + "/native";
    const QByteArray sink = QByteArray("module-null-sink sink_name=") + SinkName
        + " rate=44100 channels=2 format=s16le";
    const QByteArray protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
    const QByteArray log = dir + "/server.log";
    ::unlink(socket.constData());

    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        // The server goes with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("HOME", dir.constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", dir.constData(), 1);
        ::setenv("PULSE_CONFIG", (dir + "/daemon.conf").constData(), 1);
        ::setenv("PULSE_STATE_PATH", dir.constData(), 1);
        ::setenv("PULSE_RUNTIME_PATH", dir.constData(), 1);
        // No session bus, none started on the display's behalf.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir + "/no-bus").constData(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("PULSE_SERVER");
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
        }
        // Root is let in with a warning when the server is not the system one.
        const QByteArray loadSink = "--load=" + sink;
        // A module and its arguments travel as one argument; no shell is involved, so the spaces
        // need no quoting.
        const QByteArray loadProtocol = "--load=" + protocol;
        ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--system=no", "-n",
                 "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                 "--high-priority=no", "--disallow-exit", "--log-target=stderr",
                 loadSink.constData(), loadProtocol.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Set before the wait, so that stop() can reach a server that never comes up.
    pid_ = pid;

    QElapsedTimer timer;
    timer.start();
    while (!acceptsConnections(socket)) {
        // A server that ended has been reaped here, so its PID is forgotten before stop() could
        // signal it. One that is merely slow gets 15 seconds and is then stopped, after its log
        // has been read into the error.
        const bool ended = reapedWithin(pid_, 0);
        if (ended)
            pid_ = -1;
        if (ended || timer.elapsed() > 15000) {
            QFile output(QString::fromLocal8Bit(log));
            output.open(QIODevice::ReadOnly);
            error_ = QStringLiteral("pulseaudio did not come up (is it installed? "
                                    "scripts/install-deps.sh installs it):\n")
                + QString::fromLocal8Bit(output.readAll());
            stop();
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

void PrivateSoundServer::stop()
{
    // SIGCONT goes out before SIGTERM because a server frozen by pause() would not act on SIGTERM
    // until continued, and the wait would run its full 5 seconds.
    if (!running())
        return;
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    if (!reapedWithin(pid_, 5000)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

void PrivateSoundServer::pause()
{
    // A stopped process keeps its socket and connections open, so clients see a server that has
    // gone silent, not one that has gone away.
    if (running())
        ::kill(pid_, SIGSTOP);
}

void PrivateSoundServer::resume()
{
    if (running())
        ::kill(pid_, SIGCONT);
}
