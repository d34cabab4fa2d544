// The player's choices kept from one run to the next: the file read back
// whole or not at all, value by value, and the table starting with what was
// read and telling the store each change. Every file lives in a folder of
// the test's own, never in the user's settings.
#include "FakeRouter.h"
#include "FileKinds.h"
#include "TestTable.h"

#include "lan/ServiceName.h"
#include "table/RememberedChoices.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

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

// The file the program keeps is where QSettings keeps an application's
// INI file for the user, as it always was.
TEST(Choices, TheUsersFileIsWhereQSettingsKeepsIt)
{
    EXPECT_EQ(RememberedChoices::usersFile(),
              QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vexmoor"),
                        QStringLiteral("vexmoor"))
                  .fileName());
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
    Choices c = file.read();
    EXPECT_TRUE(c.muted);
    EXPECT_EQ(c.level, game::Level::Perfect);
    EXPECT_TRUE(c.internetWanted);
    EXPECT_EQ(c.playerName, "Joost");

    store.rememberMuted(false);
    store.rememberLevel(game::Level::Easy);
    store.rememberInternetWanted(false);
    store.rememberPlayerName("");
    c = file.read();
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
