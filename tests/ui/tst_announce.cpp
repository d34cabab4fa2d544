// When the window announces itself on the local network, and as what: while
// its game server listens, "playing" while a game link is up, withdrawn on
// every way the server stops. A recording Discovery stands in for the daemon.
#include "ui/AddressDialog.h"
#include "ui/Texts.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "sound/SoundPlayer.h"
#include "chat/ServerSocket.h"
#include "link/Outbox.h"

#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using vexmoor::game::Status;
using vexmoor::ui::statusText;
using vexmoor::link::Outbox;
using vexmoor::table::TableConfig;
using vexmoor::sound::SoundPlayer;
using vexmoor::sound::makePulseSoundOutput;
using vexmoor::ui::MainWindow;

namespace {

constexpr int kGuardMs = 10000;

// What the window last asked of the daemon.
struct Announced {
    bool published = false;
    bool playing = false;
    std::uint16_t port = 0;
    std::string owner;
};

class RecordingDiscovery : public vexmoor::lan::Discovery {
public:
    explicit RecordingDiscovery(Announced& a) : a_(a) {}
    bool available() const override { return true; }
    void publish(const std::string& owner, std::uint16_t port, bool playing) override
    {
        a_ = Announced{true, playing, port, owner};
    }
    void withdraw() override { a_.published = false; }
    std::string publishedName() const override { return {}; }
    void browse(vexmoor::lan::BrowseListener*) override {}

private:
    Announced& a_;
};

struct Copy {
    Copy()
    {
        TableConfig config = vexmoor::ui::test::privateConfig(dir);
        config.discovery = [this] { return std::make_unique<RecordingDiscovery>(announced); };
        window = std::make_unique<MainWindow>(outbox, sounds, config);
        window->start();
        window->show();
    }
    quint16 port() const { return window->table().gameLink().listenPort(); }

    QTemporaryDir dir;
    Outbox outbox;
    SoundPlayer sounds{makePulseSoundOutput()};
    Announced announced;
    std::unique_ptr<MainWindow> window;
};

bool statusIs(Copy& copy, const QString& text)
{
    return QTest::qWaitFor([&] { return copy.window->statusText() == text; }, kGuardMs);
}

}  // namespace

class AnnounceTest : public QObject {
    Q_OBJECT
private slots:
    void playingFollowsTheGameLink();
    void withdrawnWheneverTheServerStops();
};

// A partner arriving makes the copy "playing", his leaving "free" again;
// a side-chat client's coming and going (with the same sounds) does not.
void AnnounceTest::playingFollowsTheGameLink()
{
    Copy copy;
    QVERIFY(copy.announced.published);
    QVERIFY(!copy.announced.playing);
    QCOMPARE(copy.announced.port, copy.port());
    QVERIFY(!copy.announced.owner.empty());

    {
        QTcpSocket partner;
        partner.connectToHost(QHostAddress::LocalHost, copy.port());
        QVERIFY(partner.waitForConnected(kGuardMs));
        QVERIFY(statusIs(copy, statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1"))));
        QVERIFY(copy.announced.published && copy.announced.playing);
    }
    QVERIFY(statusIs(copy, statusText(Status::Listening)));
    QVERIFY(copy.announced.published);
    QVERIFY(!copy.announced.playing);

    // The side chat listens only after the link is broken; then listen again.
    copy.window->onBreakLink();
    QVERIFY(!copy.announced.published);
    QTcpSocket chatter;
    chatter.connectToHost(QHostAddress::LocalHost, copy.window->table().chatListener().serverPort());
    QVERIFY(chatter.waitForConnected(kGuardMs));
    QVERIFY(statusIs(copy, statusText(Status::ConnectedTo, QStringLiteral("127.0.0.1"))));
    copy.window->onListen();
    QVERIFY(copy.announced.published);
    QVERIFY(!copy.announced.playing);
}

// Joining (already while the address dialog is open), "Verbinding
// verbreken" and closing the window all withdraw; "Luisteren" announces.
void AnnounceTest::withdrawnWheneverTheServerStops()
{
    Copy copy;
    bool publishedWhileAsking = true;
    QTimer::singleShot(0, [&] {
        publishedWhileAsking = copy.announced.published;
        auto* dialog = qobject_cast<vexmoor::ui::AddressDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->reject();
    });
    copy.window->onConnect();
    QVERIFY(!publishedWhileAsking);
    QVERIFY(!copy.announced.published);

    copy.window->onListen();
    QVERIFY(copy.announced.published);
    copy.window->onBreakLink();
    QVERIFY(!copy.announced.published);

    copy.window->onListen();
    QVERIFY(copy.announced.published);
    copy.window->close();
    QVERIFY(!copy.announced.published);
}

QTEST_MAIN(AnnounceTest)
#include "tst_announce.moc"
