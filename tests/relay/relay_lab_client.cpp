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
// success, 1 with the reason otherwise.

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
    auto finishIfDone = [&] {
        if (sent == lines.size() && got.count("\r\n") >= lines.size()) {
            std::printf("got %s", got.constData());
            stream->close();
            QCoreApplication::exit(0);
        }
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
            if (got.count("\r\n") < lines.size())
                quit("partner left:", reason);
        });
        QObject::connect(stream.get(), &RelayStream::errorOccurred,
                         [&](auto, const QString& reason) { quit("error:", reason); });
        sender.start(100);
    });
    QTimer::singleShot(60000, [] { quit("no end within a minute"); });
    clock.start();
    job.start(*letters);
    return app.exec();
}
