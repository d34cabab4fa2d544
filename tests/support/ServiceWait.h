#pragma once

// Waiting on the services a test starts as child processes.
#include <QByteArray>

#include <sys/types.h>

// True once something accepts connections on the unix socket at `path`.
bool acceptsConnections(const QByteArray& path);
// Waits for the child to end, up to `ms`; true when it has (and is reaped).
bool reapedWithin(pid_t pid, int ms);
