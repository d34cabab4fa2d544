// The window while a hosted partner floods the game port with well-formed
// lines: a click still gets through between two turns of lines, and every
// line of the flood is applied afterwards.

#include "QtTestMain.h"
#include "ui/CellEdit.h"
#include "ui/Texts.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "sound/SoundPlayer.h"

#include "link/Connection.h"
#include "link/Outbox.h"
#include "net/Socket.h"

#include <QMouseEvent>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <thread>

using vexmoor::game::Status;
using vexmoor::ui::statusText;
using vexmoor::link::Connection;
using vexmoor::link::Outbox;
using vexmoor::net::Socket;
using vexmoor::table::TableConfig;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::makePulseSoundOutput;
using vexmoor::ui::MainWindow;

namespace {

// Long enough to tell a hang from a slow machine; nothing is timed.
constexpr int kHangGuardMs = 60'000;

// The main window, counting the partner's lines its table applies.
class CountingForm : public MainWindow {
public:
    CountingForm(Outbox& outbox, SoundPlayer& sounds, const TableConfig& config)
        : MainWindow(outbox, sounds, config)
    {
        connect(&table(), &vexmoor::table::GameTable::partnerLineApplied, this,
                [this] { ++applied; });
    }
    long long applied = 0;
};

Socket connectTo(quint16 port)
{
    Socket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        s.close();
    return s;
}

bool sendAll(int fd, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

class FloodTest : public QObject {
    Q_OBJECT

private slots:
    void clickGetsThroughAndEveryLineIsApplied()
    {
        QTemporaryDir dir;
        TableConfig config = vexmoor::ui::test::privateConfig(dir);
        Outbox outbox;
        SoundPlayer sounds{makePulseSoundOutput()};
        CountingForm window(outbox, sounds, config);
        window.start();
        window.show();

        Socket partner = connectTo(window.table().gameLink().listenPort());
        QVERIFY(partner.valid());
        const timeval guard{kHangGuardMs / 1000, 0};  // a move that never comes fails the test
        ::setsockopt(partner.fd(), SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        QTRY_COMPARE_WITH_TIMEOUT(window.statusText(), statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1")), kHangGuardMs);

        // "5" over and over: the first places the partner's mark, the rest
        // are moves for a taken cell.
        constexpr long long kLines = 300'000;
        std::string flood;
        for (long long i = 0; i < kLines; ++i)
            flood += "5\r\n";
        std::atomic<bool> allSent{false};
        std::thread partnerSends([&] { allSent = sendAll(partner.fd(), flood); });
        // Should a check fail, the partner stops before the window goes.
        const auto stopPartner = qScopeGuard([&] {
            ::shutdown(partner.fd(), SHUT_RDWR);
            if (partnerSends.joinable())
                partnerSends.join();
        });

        // Well into the flood, and with it the partner's mark on cell 5 and
        // our turn, a click on cell 1 is posted behind whatever is queued.
        QTRY_VERIFY_WITH_TIMEOUT(window.applied > 1000, kHangGuardMs);
        long long appliedAtClick = -1;
        connect(window.cell(1), &vexmoor::ui::CellEdit::clicked, this, [&] { appliedAtClick = window.applied; });
        const long long appliedWhenPosted = window.applied;
        const QPoint centre = window.cell(1)->rect().center();
        QCoreApplication::postEvent(window.cell(1), new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                                    window.cell(1)->mapToGlobal(centre),
                                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window.cell(1), new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                                    window.cell(1)->mapToGlobal(centre),
                                                                    Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QTRY_VERIFY_WITH_TIMEOUT(appliedAtClick >= 0, kHangGuardMs);
        qInfo("lines applied between posting the click and handling it: %lld", appliedAtClick - appliedWhenPosted);
        // Only one turn's lines were ahead of the click.
        QVERIFY(appliedAtClick - appliedWhenPosted <= Connection::kLinesPerTurn);
        QCOMPARE(window.cell(1)->text(), QStringLiteral(" X"));

        QTRY_COMPARE_WITH_TIMEOUT(window.applied, kLines, kHangGuardMs);
        partnerSends.join();
        QVERIFY(allSent);
        QCOMPARE(window.cell(5)->text(), QStringLiteral(" O"));
        // Our move went out during the flood.
        char move[3] = {};
        QCOMPARE(::recv(partner.fd(), move, sizeof move, MSG_WAITALL), ssize_t{3});
        QCOMPARE(std::string(move, 3), std::string("1\r\n"));
    }
};

VEXMOOR_TEST(tst_flood, FloodTest)
#include "tst_flood.moc"
