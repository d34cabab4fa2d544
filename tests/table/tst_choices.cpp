// The player's choices kept from one run to the next: the file read back
// whole or not at all, value by value, and the table starting with what was
// read and telling the store each change. Every file lives in a folder of
// the test's own, never in the user's settings.
#include "FakeRouter.h"
#include "FileKinds.h"
#include "TestTable.h"

#include "lan/ServiceName.h"
#include "table/RememberedChoices.h"
#include "table/UsersChoices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

namespace vexmoor::table::test {
namespace {

using vexmoor::test::FakeRouter;
using vexmoor::test::RouterTable;

struct ChoicesFile {
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/vexmoor/vexmoor.conf");

    void holds(const QByteArray& contents)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/vexmoor"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    Choices read() const { return RememberedChoices(path).read(); }
};

void expectDefaults(const Choices& c)
{
    const Choices defaults;
    EXPECT_EQ(c.muted, defaults.muted);
    EXPECT_EQ(c.level, defaults.level);
    EXPECT_FALSE(c.internetWanted);
    EXPECT_FALSE(c.relay.has_value());
    EXPECT_EQ(c.playerName, "");
}

// Whatever lies where the file should be, the program starts with the
// defaults; a value it cannot use leaves its own default and no other.
TEST(Choices, BadFilesReadAsTheDefaults)
{
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 131 + 7) % 256);
    const struct {
        const char* what;
        QByteArray contents;  // nothing written for "missing"
    } rows[] = {
        {"missing", {}},
        {"empty", ""},
        {"binary garbage", binary},
        {"unbalanced section", "[sound\nmuted=true\n[[[\n"},
        {"a level of 7", "[computer]\nlevel=7\n"},
        {"a level's other spelling", "[computer]\nlevel=Perfect\n"},
        {"flags as words of other programs", "[sound]\nmuted=yes\n[internet]\nreachable=1\n"},
        {"a variant of Qt's own", "[sound]\nmuted=@Variant(\\0\\0\\0\\x1\\x1)\n"},
        {"a name of 10 000 characters", "[network]\nname=" + QByteArray(10000, 'a') + "\n"},
        {"a name with a control character", "[network]\nname=anna\\tbob\n"},
        {"a name with a line break", "[network]\nname=\"anna\\nbob\"\n"},
        {"a name with a direction override", "[network]\nname=anna\xe2\x80\xae" "bob\n"},
        {"a name that is no UTF-8", "[network]\nname=anna\xff\xfe\n"},
        {"a relay that does not parse", "[relay]\naddress=relay.example:99999\n"},
        {"a relay with a blank", "[relay]\naddress=relay example\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ChoicesFile file;
        if (!row.contents.isNull())
            file.holds(row.contents);
        expectDefaults(file.read());
    }

    // A folder where the file should be.
    ChoicesFile folder;
    QDir().mkpath(folder.path);
    expectDefaults(folder.read());
}

// Whatever lies where the file should be, reading it never waits (the
// window would never appear on a FIFO), nor reads a huge file whole; it
// reads as the defaults. A choice made then keeps nothing in it and leaves
// it as it was, but for a regular file too large to be ours, which holds
// nothing to keep and is written afresh.
TEST(Choices, AnythingButASmallRegularFileReadsAsTheDefaultsAndIsLeftAlone)
{
    auto kinds = vexmoor::test::unusableFileKinds();
    kinds.push_back({"a gigabyte", [](const std::string& path) {
                         return vexmoor::test::makeSparseFile(path, "[sound]\nmuted=true\n", off_t(1) << 30);
                     }});
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        ChoicesFile file;
        QDir().mkpath(file.dir.path() + QStringLiteral("/vexmoor"));
        const std::string path = QFile::encodeName(file.path).toStdString();
        ASSERT_TRUE(kind.make(path));
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);
        Choices read;
        read.muted = true;
        EXPECT_TRUE(vexmoor::test::returnsInTime([&] { read = file.read(); }, path));
        expectDefaults(read);

        if (!kind.mayWrite) {
            vexmoor::test::removeFileKind(path);
            continue;
        }
        EXPECT_TRUE(vexmoor::test::returnsInTime([&] { RememberedChoices(file.path).rememberLevel(game::Level::Easy); },
                                                 path));
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0);
        if (S_ISREG(before.st_mode)) {
            EXPECT_EQ(file.read().level, game::Level::Easy);
            EXPECT_FALSE(file.read().muted);
        } else {
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        vexmoor::test::removeFileKind(path);
    }
}

// A write that fails (here the file size limit, as a full disk would)
// leaves the old file whole, and no scrap of the new one beside it.
TEST(Choices, AWriteThatFailsLeavesTheOldFileWhole)
{
    ChoicesFile file;
    const QByteArray kept = "[sound]\nmuted=true\n";
    file.holds(kept);
    {
        const vexmoor::test::FileSizeLimit limit(4);
        RememberedChoices(file.path).rememberPlayerName("Anna de Vries");
    }
    QFile written(file.path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), kept);
    EXPECT_EQ(QDir(file.dir.path() + QStringLiteral("/vexmoor")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("vexmoor.conf")});
    RememberedChoices(file.path).rememberPlayerName("Anna de Vries");
    EXPECT_TRUE(file.read().muted);
    EXPECT_EQ(file.read().playerName, "Anna de Vries");
}

// The file the manual pages name, at the place XDG_CONFIG_HOME gives, is the
// one the program starts with, read as main reads it: a relay written there
// by hand counts, and the environment's VEXMOOR_RELAY is taken for the run.
TEST(Choices, TheFileTheManualPagesNameCountsAtStart)
{
    for (const char* page : {VEXMOOR_MANUAL_PAGE, VEXMOOR_DUTCH_MANUAL_PAGE}) {
        SCOPED_TRACE(page);
        QFile manual(QString::fromUtf8(page));
        ASSERT_TRUE(manual.open(QIODevice::ReadOnly));
        const QRegularExpression named(QStringLiteral("^\\.I \\$XDG_CONFIG_HOME/(\\S+)$"),
                                       QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = named.match(QString::fromUtf8(manual.readAll()));
        ASSERT_TRUE(match.hasMatch()) << "no settings file under FILES";

        QTemporaryDir config;
        const QByteArray before = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        ::unsetenv("VEXMOOR_RELAY");
        const QString path = config.path() + QLatin1Char('/') + match.captured(1);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[sound]\nmuted=true\n[relay]\naddress=relay.example:4100\n");
        file.close();

        TableConfig read;
        takeUsersChoices(read);
        EXPECT_TRUE(read.choices.muted);
        EXPECT_EQ(read.choices.relay, (net::PartnerAddress{"relay.example", 4100}));
        EXPECT_FALSE(read.relayFromEnvironment);
        EXPECT_EQ(read.remember->file(), path);
        ::setenv("VEXMOOR_RELAY", "", 1);
        takeUsersChoices(read);
        EXPECT_EQ(read.relayFromEnvironment, std::string());
        ::unsetenv("VEXMOOR_RELAY");
        qputenv("XDG_CONFIG_HOME", before);
    }
}

// The choices an earlier version kept as vexmoor.ini are read while the
// file of this name is missing; the first choice made carries them over
// into it and the old file goes, so that nothing is lost and a hand editing
// the old one is not fooled. A file under the new name wins over the old.
TEST(Choices, TheFormerFileIsCarriedOverOnce)
{
    ChoicesFile file;
    const QString former = file.dir.path() + QStringLiteral("/vexmoor/vexmoor.ini");
    QDir().mkpath(QFileInfo(former).absolutePath());
    QFile old(former);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[sound]\nmuted=true\n[computer]\nlevel=perfect\n");
    old.close();

    RememberedChoices store(file.path, former);
    EXPECT_TRUE(store.read().muted);
    EXPECT_EQ(store.read().level, game::Level::Perfect);
    EXPECT_TRUE(QFile::exists(former)) << "reading alone changes nothing";

    store.rememberPlayerName("Joost");
    EXPECT_FALSE(QFile::exists(former));
    const Choices c = file.read();
    EXPECT_TRUE(c.muted);
    EXPECT_EQ(c.level, game::Level::Perfect);
    EXPECT_EQ(c.playerName, "Joost");

    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[sound]\nmuted=false\n");
    old.close();
    EXPECT_TRUE(RememberedChoices(file.path, former).read().muted);
}

// One bad value among good ones costs only itself.
TEST(Choices, GoodValuesBesideABadOne)
{
    ChoicesFile file;
    file.holds("[sound]\nmuted=true\n[computer]\nlevel=11\n[internet]\nreachable=true\n"
               "[relay]\naddress=relay.example:4100\n[network]\nname=  Anna de Vries  \n");
    const Choices c = file.read();
    EXPECT_TRUE(c.muted);
    EXPECT_EQ(c.level, game::Level::Medium);
    EXPECT_TRUE(c.internetWanted);
    ASSERT_TRUE(c.relay.has_value());
    EXPECT_EQ(*c.relay, (net::PartnerAddress{"relay.example", 4100}));
    EXPECT_EQ(c.playerName, "Anna de Vries");
}

// What is remembered reads back; a file that was garbage is replaced by
// one that holds the new choice; an emptied name is forgotten.
TEST(Choices, RememberedAndReadBack)
{
    ChoicesFile file;
    file.holds("[sound\n\xff\xfe garbage [[[\n");
    RememberedChoices store(file.path);
    store.rememberMuted(true);
    store.rememberLevel(game::Level::Perfect);
    store.rememberInternetWanted(true);
    store.rememberPlayerName("Joost");
    store.rememberRelay("relay.example:4100");
    Choices c = file.read();
    EXPECT_EQ(c.relay, (net::PartnerAddress{"relay.example", 4100}));
    EXPECT_TRUE(c.muted);
    EXPECT_EQ(c.level, game::Level::Perfect);
    EXPECT_TRUE(c.internetWanted);
    EXPECT_EQ(c.playerName, "Joost");

    store.rememberMuted(false);
    store.rememberLevel(game::Level::Easy);
    store.rememberInternetWanted(false);
    store.rememberPlayerName("");
    store.rememberRelay("");
    c = file.read();
    EXPECT_FALSE(c.relay);
    EXPECT_FALSE(c.muted);
    EXPECT_EQ(c.level, game::Level::Easy);
    EXPECT_FALSE(c.internetWanted);
    EXPECT_EQ(c.playerName, "");
}

TEST(Choices, PlayerNamesThatCanBeAnnounced)
{
    const struct {
        std::string typed;
        std::optional<std::string> accepted;
    } rows[] = {
        {"Anna", "Anna"},
        {"  Anna  ", "Anna"},
        {"", ""},
        {"   ", ""},
        {"Zoë van Dijk", "Zoë van Dijk"},
        {std::string(kMaxPlayerNameLength, 'x'), std::string(kMaxPlayerNameLength, 'x')},
        {std::string(kMaxPlayerNameLength + 1, 'x'), std::nullopt},
        {"anna\x01", std::nullopt},
        {"anna\x7f", std::nullopt},
        {"an\nna", std::nullopt},
        {"anna\xe2\x80\x8b", std::nullopt},  // a zero-width space, a format character
        {"anna\xc3", std::nullopt},          // cut off inside a character
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(acceptablePlayerName(row.typed), row.accepted);
    }
}

// A table made with remembered choices shows them; each change the player
// makes is told to the store, so that the next run starts with it.
TEST(Choices, TheTableStartsWithThemAndRemembersEachChange)
{
    ChoicesFile file;
    auto store = std::make_shared<RememberedChoices>(file.path);
    TestTable t([&](TableConfig& config) {
        config.choices.muted = true;
        config.choices.level = game::Level::Easy;
        config.choices.playerName = "Anna";
        config.remember = store;
    });
    EXPECT_TRUE(t.shown().muted);
    EXPECT_TRUE(t.sounds.muted());
    EXPECT_EQ(t.shown().level, game::Level::Easy);
    EXPECT_FALSE(t.shown().internetWanted);
    EXPECT_EQ(t.announced.owner, "Anna");
    EXPECT_EQ(t->playerName(), "Anna");

    t->toggleMute();
    t->setComputerLevel(game::Level::Perfect);
    t->setInternetWanted(true);
    EXPECT_TRUE(t->setPlayerName(" Bob "));
    EXPECT_EQ(t.announced.owner, "Bob");
    EXPECT_TRUE(t.announced.published);
    Choices c = file.read();
    EXPECT_FALSE(c.muted);
    EXPECT_EQ(c.level, game::Level::Perfect);
    EXPECT_TRUE(c.internetWanted);
    EXPECT_EQ(c.playerName, "Bob");

    // A name that cannot be announced changes nothing.
    EXPECT_FALSE(t->setPlayerName(std::string(10000, 'x')));
    EXPECT_FALSE(t->setPlayerName("Bob\x07"));
    EXPECT_EQ(t.announced.owner, "Bob");
    EXPECT_EQ(file.read().playerName, "Bob");

    // Emptied, the login name stands again and nothing is kept.
    EXPECT_TRUE(t->setPlayerName(""));
    EXPECT_EQ(t.announced.owner, lan::ownerName(""));
    EXPECT_EQ(t->playerName(), lan::ownerName(""));
    EXPECT_EQ(file.read().playerName, "");
}

// The relay is chosen at the table: text that is no address says why and
// changes nothing; an address is kept for later runs and used at once, a
// wait at the old relay given up; emptied, there is none. While
// VEXMOOR_RELAY is set for the run it wins, and the player is told so.
TEST(Choices, TheRelayIsChosenCheckedAndKept)
{
    ChoicesFile file;
    auto store = std::make_shared<RememberedChoices>(file.path);
    QTcpServer silentRelay;
    ASSERT_TRUE(silentRelay.listen(QHostAddress::LocalHost));
    const std::string at = "127.0.0.1:" + std::to_string(silentRelay.serverPort());
    {
        TestTable t([&](TableConfig& config) { config.remember = store; });
        EXPECT_EQ(t->relaySetting().chosen, "");
        EXPECT_FALSE(t->relaySetting().environment);
        const std::pair<const char*, net::AddressFault> bad[] = {
            {"10.77.0.2:99999", net::AddressFault::BadPort},
            {"[::1", net::AddressFault::UnclosedBracket},
            {"relay example", net::AddressFault::Blank},
            {":4001", net::AddressFault::NoHost},
        };
        for (const auto& [typed, fault] : bad) {
            EXPECT_EQ(GameTable::relayFault(typed), fault) << typed;
            EXPECT_FALSE(t->setRelay(typed)) << typed;
        }
        EXPECT_EQ(GameTable::relayFault("  "), std::nullopt);
        EXPECT_FALSE(file.read().relay);
        t->inviteViaRelay();
        EXPECT_EQ(t.view.relayProblems, std::vector<RelayProblem>{RelayProblem::NoRelay});

        ASSERT_TRUE(t->setRelay(" " + at + " "));
        EXPECT_EQ(t->relaySetting().chosen, at);
        EXPECT_EQ(file.read().relay, (net::PartnerAddress{"127.0.0.1", silentRelay.serverPort()}));
        t->inviteViaRelay();
        EXPECT_TRUE(t.view.invitation) << "waiting at the relay just chosen";
        ASSERT_TRUE(t->setRelay(at));
        EXPECT_TRUE(t.view.invitation) << "the same relay again keeps the wait";
        ASSERT_TRUE(t->setRelay(""));
        EXPECT_FALSE(t.view.invitation);
        EXPECT_FALSE(file.read().relay);
        t->inviteViaRelay();
        EXPECT_EQ(t.view.relayProblems.size(), 2u);
    }
    TestTable t([&](TableConfig& config) {
        config.remember = store;
        config.choices.relay = net::PartnerAddress{"127.0.0.1", silentRelay.serverPort()};
        config.relayFromEnvironment = "";
    });
    EXPECT_EQ(t->relaySetting().chosen, at);
    EXPECT_EQ(t->relaySetting().environment, std::string());
    t->inviteViaRelay();
    ASSERT_TRUE(t->setRelay(at));
    EXPECT_EQ(file.read().relay, (net::PartnerAddress{"127.0.0.1", silentRelay.serverPort()}));
    t->inviteViaRelay();
    EXPECT_EQ(t.view.relayProblems, (std::vector<RelayProblem>{RelayProblem::NoRelayThisRun, RelayProblem::NoRelayThisRun}));
    EXPECT_FALSE(t.view.invitation);
}

// Nothing is opened on the router until the player asks; a later start
// with the switch remembered maps at once, without touching it.
TEST(Choices, TheRouterIsAskedOnlyOnceTheSwitchIsOn)
{
    ChoicesFile file;
    auto store = std::make_shared<RememberedChoices>(file.path);
    auto router = std::make_shared<RouterTable>();
    auto withRouter = [&](TableConfig& config) {
        config.router = [router] { return std::make_unique<FakeRouter>(router); };
        config.reach.findIpv6 = [] { return std::string(); };
        config.choices = file.read();
        config.remember = store;
    };
    {
        NoChatProgram noProgram;
        TestTable fresh(withRouter);
        // The panel is told at start that it is off, so it can offer it.
        ASSERT_FALSE(fresh.view.reaches.empty());
        EXPECT_FALSE(fresh.view.reaches.back().switchedOn);
        fresh->openChat();
        fresh->breakLink();
        fresh->listen();
        {
            std::lock_guard lock(router->mutex);
            EXPECT_EQ(router->mapCalls, 0);
            EXPECT_TRUE(router->entries.empty());
        }
        fresh->setInternetWanted(true);
        const std::uint16_t game = fresh->gameLink().listenPort();
        EXPECT_TRUE(fresh.runUntil([&] { return router->mapsNow(game, game); }));
        fresh->windowClosing();
        EXPECT_TRUE(fresh.runUntil([&] {
            std::lock_guard lock(router->mutex);
            return router->entries.empty();
        }));
    }
    TestTable later(withRouter);
    EXPECT_TRUE(later.shown().internetWanted);
    const std::uint16_t game = later->gameLink().listenPort();
    EXPECT_TRUE(later.runUntil([&] { return router->mapsNow(game, game); }));
}

}  // namespace
}  // namespace vexmoor::table::test
