// The window and the home router: the internet panel beside the status text
// says what to give a partner, or that nobody can connect while the game
// server does not listen, and the menu item switches the mapping. Which
// ports are mapped when, and when the server listens, is the table's
// (tests/table). The router is one in memory.
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "FakeRouter.h"
#include "ui/CellEdit.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"
#include "ui/Texts.h"

#include "chat/ServerSocket.h"
#include "link/Outbox.h"
#include "sound/SoundPlayer.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTranslator>
#include <QtTest>

using vexmoor::test::FakeRouter;
using vexmoor::test::RouterTable;
using vexmoor::ui::MainWindow;
using vexmoor::table::TableConfig;

namespace {

struct Copy {
    explicit Copy(std::shared_ptr<RouterTable> table, std::string ipv6 = {}) : table(std::move(table))
    {
        TableConfig config = vexmoor::ui::test::privateConfig(dir);
        config.router = [this] { return std::make_unique<FakeRouter>(this->table); };
        config.reach.findIpv6 = [ipv6] { return ipv6; };
        window = std::make_unique<MainWindow>(outbox, sounds, config);
        window->start();
        window->show();
        // Nothing goes to the router until the player asks.
        window->action(QStringLiteral("internetReach"))->trigger();
    }

    quint16 gamePort() const { return window->table().gameLink().listenPort(); }
    quint16 chatPort() const { return window->table().chatListener().serverPort(); }
    bool routerMaps(quint16 port) { return table->mapsNow(port, port); }
    bool routerEmpty()
    {
        std::lock_guard lock(table->mutex);
        return table->entries.empty();
    }

    std::shared_ptr<RouterTable> table;
    QTemporaryDir dir;
    vexmoor::link::Outbox outbox;
    vexmoor::sound::SoundPlayer sounds{vexmoor::sound::makePulseSoundOutput()};
    std::unique_ptr<MainWindow> window;
};

bool messageBoxShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox*>(widget) && widget->isVisible())
            return true;
    return false;
}

constexpr int kGuardMs = 20000;  // a hang, not a slow machine

}  // namespace

class InternetTest : public QObject {
    Q_OBJECT
private slots:
    void thePanelOffersTheMappedGamePort();
    void thePanelSaysWhenNobodyCanConnect();
    void switchedOffAndOn();
    void refusalIsShownQuietly();
};

// The panel offers the router's address with the game port while it is
// mapped, beside the link's own status; breaking the link stops the game
// server, and the side chat's port, mapped then, is no address to give.
void InternetTest::thePanelOffersTheMappedGamePort()
{
    auto table = std::make_shared<RouterTable>();
    Copy copy(table);
    const quint16 game = copy.gamePort();
    QTRY_COMPARE_WITH_TIMEOUT(copy.window->internetText(),
                              QStringLiteral("Internet: 80.100.100.1:%1").arg(game), kGuardMs);
    QCOMPARE(copy.window->statusText(), vexmoor::ui::statusText(vexmoor::game::Status::Listening));

    copy.window->action(QStringLiteral("breakLink"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(copy.routerMaps(copy.chatPort()), kGuardMs);
    QCOMPARE(copy.window->internetText(), vexmoor::ui::notListeningText());
}

namespace {

// The application speaks `language` until the next call.
void speak(vexmoor::ui::Language language)
{
    for (QTranslator* old : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    vexmoor::ui::installTranslations(*qApp, language);
}

}  // namespace

// "Verbinding verbreken" leaves the status saying "Luisteren...": the panel
// beside it says the copy does not listen, whole in either language, its
// tooltip and its description the way back, and a screen reader is told
// where the focus is. "Luisteren" brings the address back.
void InternetTest::thePanelSaysWhenNobodyCanConnect()
{
    using vexmoor::ui::Language;
    for (Language language : {Language::Dutch, Language::English}) {
        speak(language);
        auto table = std::make_shared<RouterTable>();
        Copy copy(table);
        const QString offered = QStringLiteral("Internet: 80.100.100.1:%1").arg(copy.gamePort());
        QTRY_COMPARE_WITH_TIMEOUT(copy.window->internetText(), offered, kGuardMs);
        copy.window->cell(5)->setFocus();

        copy.window->action(QStringLiteral("breakLink"))->trigger();
        QCOMPARE(copy.window->statusText(), vexmoor::ui::statusText(vexmoor::game::Status::Listening));
        const QString text = vexmoor::ui::notListeningText();
        const QString help = vexmoor::ui::notListeningHelp();
        QCOMPARE(copy.window->internetText(), text);
        auto* panel = copy.window->findChild<QLabel*>(QStringLiteral("internetText"));
        QVERIFY(panel);
        QCOMPARE(panel->text(), text);  // not cut short
        QCOMPARE(panel->toolTip(), text + QLatin1Char('\n') + help);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(panel);
        QCOMPARE(read->text(QAccessible::Name), text);
        QCOMPARE(read->text(QAccessible::Description), help);
        // The news first, whose turn it is after it.
        QVERIFY2(copy.window->cell(5)->accessibleDescription().startsWith(
                     vexmoor::ui::caption(vexmoor::ui::Caption::NotListeningNews) + QLatin1Char(' ')),
                 qPrintable(copy.window->cell(5)->accessibleDescription()));

        copy.window->action(QStringLiteral("listen"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(copy.window->internetText(), offered, kGuardMs);
        QVERIFY(!panel->toolTip().contains(help));
    }
    speak(Language::Dutch);
}

// The menu item is the switch: checked once the player turned it on, the
// panel says "uit" at once when it is off, and the address again once it
// is on.
void InternetTest::switchedOffAndOn()
{
    auto table = std::make_shared<RouterTable>();
    Copy copy(table);
    QAction* item = copy.window->action(QStringLiteral("internetReach"));
    QVERIFY(item && item->isCheckable() && item->isChecked());
    QCOMPARE(item->text(), vexmoor::ui::caption(vexmoor::ui::Caption::InternetReach));
    const QString offered = QStringLiteral("Internet: 80.100.100.1:%1").arg(copy.gamePort());
    QTRY_COMPARE_WITH_TIMEOUT(copy.window->internetText(), offered, kGuardMs);

    item->trigger();
    QVERIFY(!item->isChecked());
    QCOMPARE(copy.window->internetText(), QStringLiteral("Internet: uit"));

    item->trigger();
    QVERIFY(item->isChecked());
    QTRY_COMPARE_WITH_TIMEOUT(copy.window->internetText(), offered, kGuardMs);
}

// Whatever the router answers, the player sees it in the panel and nowhere
// else: no message box.
void InternetTest::refusalIsShownQuietly()
{
    const struct {
        const char* name;
        void (*setUp)(RouterTable&);
        const char* ipv6;
        const char* shown;
    } cases[] = {
        {"refused", [](RouterTable& t) { t.refuse = true; }, "", "Internet: de router opent de poort niet"},
        {"no router", [](RouterTable& t) { t.address.reset(); }, "", "Internet: geen router gevonden"},
        {"second NAT", [](RouterTable& t) { t.address = "100.64.3.4"; }, "",
         "Internet: niet bereikbaar (tweede router)"},
        // With a global IPv6 address a partner reaches the computer anyway.
        {"second NAT, IPv6", [](RouterTable& t) { t.address = "100.64.3.4"; }, "2001:db8::7",
         "Internet: 2001:db8::7"},
    };
    for (const auto& c : cases) {
        auto table = std::make_shared<RouterTable>();
        c.setUp(*table);
        Copy copy(table, c.ipv6);
        QTRY_COMPARE_WITH_TIMEOUT(copy.window->internetText(), QString::fromUtf8(c.shown), kGuardMs);
        QVERIFY2(!messageBoxShown(), c.name);
        QVERIFY2(copy.routerEmpty(), c.name);
    }
}

VEXMOOR_TEST(tst_internet, InternetTest)
#include "tst_internet.moc"
