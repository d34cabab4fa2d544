#pragma once

// The relay from Debian's magic-wormhole-transit-relay, started on loopback
// in a directory of its own (it writes its state there) and stopped by its
// PID. available() is false when the package is not installed.

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

#include "net/Listen.h"
#include "net/Lookup.h"

class RealRelay {
public:
    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("twist3")).isEmpty(); }

    // A port nobody listens on now: the relay's, or one to find nobody at.
    static quint16 freePort()
    {
        namespace net = vexmoor::net;
        return net::listenOn(net::numericAddresses("127.0.0.1", 0)->endpoints.front(), 1, net::Mode::NonBlocking).port;
    }

    // True once it accepts connections.
    bool start()
    {
        port_ = freePort();
        process_.setWorkingDirectory(dir_.path());
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("twist3"),
                       {QStringLiteral("transitrelay"), QStringLiteral("--port=tcp:%1:interface=127.0.0.1").arg(port_)});
        if (!process_.waitForStarted(20000))
            return false;
        for (int i = 0; i < 300; ++i) {  // twisted takes a second or so to start
            if (accepts())
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
        if (!process_.waitForFinished(20000))
            process_.kill();
        process_.waitForFinished(5000);
    }

    ~RealRelay() { stop(); }

    bool running() const { return process_.state() == QProcess::Running; }
    quint16 port() const { return port_; }
    QByteArray output() { return process_.readAll(); }

private:
    bool accepts() const
    {
        namespace net = vexmoor::net;
        const net::Connected connected = net::connectFirst(net::numericAddresses("127.0.0.1", port_)->endpoints);
        return connected.socket.valid();
    }

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};
