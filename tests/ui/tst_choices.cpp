// The window and the player's remembered choices: the menus start checked
// as they were left, and "Naam op het netwerk..." sets the name announced on
// the local network through a small dialog a keyboard and a screen reader
// can use. Reading and writing the file is the table's store's
// (tests/table); the file here lives in the test's own folder.
#include "QtTestMain.h"
#include "PrivateConfig.h"
#include "ui/MainWindow.h"
#include "ui/NameDialog.h"
#include "ui/Texts.h"

#include "lan/ServiceName.h"
#include "link/Outbox.h"
#include "sound/SoundPlayer.h"
#include "table/RememberedChoices.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using vexmoor::table::Choices;
using vexmoor::table::RememberedChoices;
using vexmoor::ui::Caption;
using vexmoor::ui::MainWindow;
using vexmoor::ui::NameDialog;

namespace {

struct Copy {
    explicit Copy(Choices choices = {})
    {
        vexmoor::table::TableConfig config = vexmoor::ui::test::privateConfig(dir);
        config.choices = choices;
        config.remember = store;
        window = std::make_unique<MainWindow>(outbox, sounds, config);
        window->start();
        window->show();
    }
    QAction* item(const char* name) const { return window->action(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    std::shared_ptr<RememberedChoices> store =
        std::make_shared<RememberedChoices>(dir.path() + QStringLiteral("/vexmoor.conf"));
    vexmoor::link::Outbox outbox;
    vexmoor::sound::SoundPlayer sounds{vexmoor::sound::makePulseSoundOutput()};
    std::unique_ptr<MainWindow> window;
};

// Runs `answer` on the name dialog once it is open, while the menu item's
// handler waits in it.
void onNameDialog(std::function<void(NameDialog*)> answer)
{
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<NameDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        answer(dialog);
    });
}

}  // namespace

class ChoicesTest : public QObject {
    Q_OBJECT
private slots:
    void menusStartAsLeft();
    void theNameIsSetByKeyboard();
};

// A first start: not muted, the medium level, and nothing opened to the
// internet. A later one: as the player left them.
void ChoicesTest::menusStartAsLeft()
{
    {
        Copy fresh;
        QVERIFY(!fresh.item("mute")->isChecked());
        QVERIFY(fresh.item("levelMedium")->isChecked());
        QVERIFY(!fresh.item("internetReach")->isChecked());
    }
    Choices left;
    left.muted = true;
    left.level = vexmoor::game::Level::Perfect;
    left.internetWanted = true;
    Copy later(left);
    QVERIFY(later.item("mute")->isChecked());
    QVERIFY(later.sounds.muted());
    QVERIFY(later.item("levelPerfect")->isChecked());
    QVERIFY(later.item("internetReach")->isChecked());
}

// The item sits under "Bestand"; its dialog offers the name in use, its
// edit box is reached by the label's letter and named by it, Enter keeps
// the typed name, Esc keeps the old one, and an emptied box brings back
// the login name.
void ChoicesTest::theNameIsSetByKeyboard()
{
    Copy copy;
    QAction* item = copy.item("playerName");
    QVERIFY(item);
    QCOMPARE(item->text(), vexmoor::ui::caption(Caption::PlayerName));
    QMenu* file = copy.window->menuBar()->actions().first()->menu();
    QVERIFY(file->actions().contains(item));
    const std::string login = vexmoor::lan::ownerName(
        vexmoor::ui::caption(Caption::UnnamedPlayer).toStdString());
    QCOMPARE(copy.window->table().playerName(), login);

    onNameDialog([&](NameDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), vexmoor::ui::caption(Caption::PlayerNameTitle));
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("PlayerName"));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QString::fromStdString(login));
        QVERIFY(!edit->accessibleName().isEmpty());
        bool labelled = false;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            labelled = labelled || (label->buddy() == edit && label->text().contains(QLatin1Char('&')));
        QVERIFY(labelled);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("Joost"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    item->trigger();
    QCOMPARE(copy.window->table().playerName(), std::string("Joost"));
    QCOMPARE(copy.store->read().playerName, std::string("Joost"));

    onNameDialog([](NameDialog* dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("PlayerName")),
                         QStringLiteral("xyz"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    item->trigger();
    QCOMPARE(copy.window->table().playerName(), std::string("Joost"));

    onNameDialog([](NameDialog* dialog) {
        dialog->setTextValue({});
        dialog->accept();
    });
    item->trigger();
    QCOMPARE(copy.window->table().playerName(), login);
    QCOMPARE(copy.store->read().playerName, std::string());
}

VEXMOOR_TEST(tst_choices, ChoicesTest)
#include "tst_choices.moc"
