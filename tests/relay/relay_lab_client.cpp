// One side of a game over the relay, for the lab of two homes behind
// carrier-grade NAT (run_cgnat_lab.sh):
//
//   relay_lab_client make-code
//   relay_lab_client RELAY_HOST RELAY_PORT CODE host|guest LINE...
//
// The second form meets the partner at the relay by the code as a person
// would type it, sends each LINE (CR LF added) a tenth of a second apart,
// so each goes out alone, and ends once it has as many lines from the
// partner. It prints how long the meeting took and what it got; exit 0 on
// success, 1 with the reason otherwise. With RELAY_LAB_HOLD=1 in the
// environment it keeps the link after the lines, prints "holding", and
// ends (exit 0) when it hears the partner gone: "partner vanished: ..." or
// "partner left: ..." (run_vanish_lab.sh).

#include "relay/CodeKeyJob.h"
#include "relay/GameCode.h"
#include "relay/RelayDialer.h"
#include "relay/RelayStream.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace vexmoor::relay;

namespace {

int quit(const char* why, const QString& reason = {})
{
    std::fprintf(stderr, "%s %s\n", why, qPrintable(reason));
    QCoreApplication::exit(1);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the lab script waits for its lines
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == "make-code") {
        std::printf("%s\n", makeGameCode().c_str());
        return 0;
    }
    if (args.size() < 6)
        return quit("usage: relay_lab_client RELAY_HOST RELAY_PORT CODE host|guest LINE...");
    const auto letters = parseGameCode(args[3].toStdString());
    if (!letters)
        return quit("not a code:", args[3]);
    const Role role = args[4] == "host" ? Role::Host : Role::Guest;
    const QStringList lines = args.mid(5);

    CodeKeyJob job;
    RelayDialer dialer;
    RelayStreamPtr stream;
    QElapsedTimer clock;
    QByteArray got;
    qsizetype sent = 0;
    const bool hold = qEnvironmentVariable("RELAY_LAB_HOLD") == QLatin1String("1");
    bool holding = false;
    auto finishIfDone = [&] {
        if (!holding && sent == lines.size() && got.count("\r\n") >= lines.size()) {
            std::printf("got %s", got.constData());
            if (hold) {
                holding = true;
                std::printf("holding\n");
                return;
            }
            stream->close();
            QCoreApplication::exit(0);
        }
    };
    auto gone = [&](const char* how, const QString& reason) {
        if (!holding)
            return (void)quit(how, reason);
        std::printf("%s %s\n", how, qPrintable(reason));
        QCoreApplication::exit(0);
    };
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
        if (sent == lines.size())
            return sender.stop();
        stream->write(lines[sent++].toUtf8() + "\r\n");
        finishIfDone();
    });
    QObject::connect(&job, &CodeKeyJob::derived, [&](std::shared_ptr<const CodeKey> key) {
        if (!key)
            return (void)quit("no key");
        std::printf("key derived in %lld ms\n", static_cast<long long>(clock.restart()));
        dialer.dial(args[1], args[2].toUShort(), *key, role, Channel::Game);
    });
    QObject::connect(&dialer, &RelayDialer::failed,
                     [&](RelayFailure failure, const QString& reason) { quit("relay failed:", QString::number(int(failure)) + " " + reason); });
    dialer.handOverTo([&](RelayStreamPtr paired) {
        std::printf("paired %lld ms after dialing\n", static_cast<long long>(clock.elapsed()));
        stream = std::move(paired);
        QObject::connect(stream.get(), &RelayStream::received, [&](const QByteArray& bytes) {
            got += bytes;
            finishIfDone();
        });
        QObject::connect(stream.get(), &RelayStream::peerClosed, [&](const QString& reason) {
            if (hold || got.count("\r\n") < lines.size())
                gone("partner left:", reason);
        });
        QObject::connect(stream.get(), &RelayStream::peerVanished,
                         [&](const QString& reason) { gone("partner vanished:", reason); });
        QObject::connect(stream.get(), &RelayStream::errorOccurred,
                         [&](auto, const QString& reason) { quit("error:", reason); });
        sender.start(100);
    });
    QTimer::singleShot(hold ? 180000 : 60000, [] { quit("no end in time"); });
    clock.start();
    job.start(*letters);
    return app.exec();
}
