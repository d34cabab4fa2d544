/*
 * Runs a complete sound stack as child processes in a temporary directory and takes it down again.
 * start() spawns the processes in order of dependence, waiting for the sockets they open, then
 * uses run() to have command-line tools create the null sink and make it the default. pids_ holds
 * the children still to be stopped: start() returns at once while it has entries, and stop()
 * empties it from the back. Failures in start() go through fail(), which keeps the reason and
 * stops whatever is already up.
 */
#include "PrivatePipeWire.h"
#include "ServiceWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Applies to each wait by itself, not to the whole start.
constexpr int StartMs = 20000;

// The end of a process's log, for a test that failed to start it.
QString tail(const QByteArray& log)
{
    QFile file(QString::fromLocal8Bit(log));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(file.readAll().right(4000));
}

}  // namespace

PrivatePipeWire::PrivatePipeWire() = default;

PrivatePipeWire::~PrivatePipeWire()
{
    stop();
}

QByteArray PrivatePipeWire::runtimeDir() const
{
    return QFile::encodeName(dir_.filePath("run"));
}

QByteArray PrivatePipeWire::busAddress() const
{
    return "unix:path=" + QFile::encodeName(dir_.filePath("bus"));
}

QByteArray PrivatePipeWire::address() const
{
    // The same path start() waits on for pipewire-pulse; the two must change together.
    return "unix:" + runtimeDir() + "/pulse/native";
}

// Always returns false, so that a caller can report, clean up and leave in one statement.
bool PrivatePipeWire::fail(const QString& why)
{
    error_ = why;
    stop();
    return false;
}

pid_t PrivatePipeWire::spawn(const char* program, const QByteArray& log)
{
    const QByteArray home = QFile::encodeName(dir_.path());
    const QByteArray run = runtimeDir();
    const QByteArray bus = busAddress();
    const pid_t pid = ::fork();
    // The parent leaves here with the child's PID, or with -1 if the fork failed, which start()
    // checks. Everything below runs in the child, which either becomes the program or exits with
    // 127.
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").constData(), 1);
    ::setenv("XDG_STATE_HOME", (home + "/state").constData(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").constData(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
    // Inherited values could lead these processes to the desktop's own display or sound server.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PIPEWIRE_REMOTE",
                             "PIPEWIRE_RUNTIME_DIR", "PULSE_RUNTIME_PATH"})
        ::unsetenv(name);
    // The descriptor itself closes on exec, but its copies on stdout and stderr do not inherit
    // that flag and stay open for the program.
    const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
    }
    // The bus needs its address as an argument. With --nofork it stays in this process, so the PID
    // handed to start() remains the one to stop.
    if (qstrcmp(program, "dbus-daemon") == 0) {
        const QByteArray listen = "--address=" + bus;
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                 listen.constData(), static_cast<char*>(nullptr));
    } else {
        ::execlp(program, program, static_cast<char*>(nullptr));
    }
    ::_exit(127);
}

bool PrivatePipeWire::run(const QStringList& command, QByteArray* out)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromLocal8Bit(runtimeDir()));
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLocal8Bit(busAddress()));
    env.insert("PULSE_SERVER", QString::fromLocal8Bit(address()));
    env.remove("PIPEWIRE_REMOTE");
    process.setProcessEnvironment(env);
    process.start(command.first(), command.mid(1));
    // The wait also fails when the program could not be started at all, so a missing tool ends up
    // here as well as a timeout, a crash or a non-zero exit.
    if (!process.waitForFinished(StartMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        error_ = command.join(' ') + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(process.readAllStandardError());
        // After a timeout the program is still running and must be ended before the QProcess goes
        // out of scope.
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (out)
        *out = process.readAllStandardOutput();
    return true;
}

bool PrivatePipeWire::start()
{
    if (!pids_.empty())
        return true;
    if (!dir_.isValid())
        return fail(QStringLiteral("no temporary directory"));
    const QByteArray home = QFile::encodeName(dir_.path());
    const QByteArray runDir = runtimeDir();
    QDir().mkpath(QString::fromLocal8Bit(runDir));
    ::chmod(runDir.constData(), 0700);

    // Each comes up before the next is started: the bus, the graph, its
    // session manager and the pulse server on top.
    struct Step {
        const char* program;
        QByteArray socket;  // empty: nothing to wait for
    };
    // wireplumber has no socket to watch, so the loop moves straight on; whether it has done its
    // work shows later, when the sink can become the default.
    const Step steps[] = {
        {"dbus-daemon", home + "/bus"},
        {"pipewire", runDir + "/pipewire-0"},
        {"wireplumber", {}},
        {"pipewire-pulse", runDir + "/pulse/native"},
    };
    for (const Step& step : steps) {
        const QByteArray log = home + "/" + step.program + ".log";
        const pid_t pid = spawn(step.program, log);
        if (pid < 0)
            return fail(QStringLiteral("fork failed"));
        // Noted before the wait, so that fail() also stops a process that hangs while starting.
        pids_.push_back(pid);
        QElapsedTimer timer;
        timer.start();
        while (!step.socket.isEmpty() && !acceptsConnections(step.socket)) {
            // A child that has ended is already reaped, so its PID leaves the list: the system may
            // reuse the number, and stop() must not signal a stranger.
            if (reapedWithin(pid, 0)) {
                pids_.pop_back();
                return fail(QStringLiteral("%1 ended at start (scripts/install-deps.sh installs it):\n%2")
                                .arg(step.program, tail(log)));
            }
            if (timer.elapsed() > StartMs)
                return fail(QStringLiteral("%1 did not come up:\n%2").arg(step.program, tail(log)));
            QThread::msleep(10);
        }
    }
    // The sink is the pulse server's own null sink, the default for every
    // stream; its monitor is what the tests record. The sink appears once
    // the session manager has taken it up, and only then can it be made the
    // default ("Not supported" before, on a busy machine).
    if (!run({"pactl", "load-module", "module-null-sink", QStringLiteral("sink_name=%1").arg(SinkName),
              "rate=48000", "channels=2"}))
        return fail(error_);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QByteArray sinks;
        // The default is set only once the list names the sink. Any of the three failing just
        // means another try in 50 ms, until StartMs has passed.
        if (run({"pactl", "list", "short", "sinks"}, &sinks) && sinks.contains(SinkName)
            && run({"pactl", "set-default-sink", SinkName}))
            break;
        if (timer.elapsed() > StartMs)
            return fail(QStringLiteral("the null sink did not become the default: %1").arg(error_));
        QThread::msleep(50);
    }
    return true;
}

bool PrivatePipeWire::forceQuantum(int frames)
{
    const QString value = QString::number(frames);
    if (!run({"pw-metadata", "-n", "settings", "0", "clock.force-quantum", value}))
        return false;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QByteArray settings;
        // Reads the setting back, since the write alone does not show that it took hold. The
        // quotes belong to the pattern: without the closing one, a search for 102 would also match
        // 1024.
        if (run({"pw-metadata", "-n", "settings", "0", "clock.force-quantum"}, &settings)
            && settings.contains("value:'" + value.toLatin1() + "'"))
            return true;
        if (timer.elapsed() > StartMs) {
            error_ = QStringLiteral("clock.force-quantum stays unset: ") + QString::fromLocal8Bit(settings);
            return false;
        }
        QThread::msleep(50);
    }
}

void PrivatePipeWire::stop()
{
    // The last started goes first: each leans on the ones before it.
    while (!pids_.empty()) {
        const pid_t pid = pids_.back();
        pids_.pop_back();
        ::kill(pid, SIGTERM);
        // SIGTERM gets 5 seconds to work. SIGKILL cannot be ignored, so the blocking waitpid()
        // after it comes back and no zombie is left.
        if (!reapedWithin(pid, 5000)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
}
