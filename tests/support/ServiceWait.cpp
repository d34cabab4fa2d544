/*
 * Tries a unix socket once per call, and polls a child process until it ends or its time runs out.
 */
#include "ServiceWait.h"

#include <QElapsedTimer>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

bool acceptsConnections(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // An overlong path is cut, but stays null-terminated.
    qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

bool reapedWithin(pid_t pid, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // 0 means still running; -1, as for a child already reaped, also ends the loop and gives true.
    while (::waitpid(pid, nullptr, WNOHANG) == 0) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}
