// The address dialog with partners found on the local network: what it
// lists, how choosing one fills the edit box, and the dialog without a
// daemon. A recording Discovery stands in for the daemon.
#include "QtTestMain.h"
#include "ui/AddressDialog.h"
#include "ui/Language.h"
#include "ui/Texts.h"

#include "relay/GameCode.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTranslator>
#include <QTreeWidget>
#include <QtTest>

using vexmoor::ui::Caption;
using vexmoor::ui::caption;
using vexmoor::lan::BrowseListener;
using vexmoor::lan::Sighting;
using vexmoor::lan::SightingKey;
using vexmoor::ui::AddressDialog;

namespace {

class FakeDiscovery : public vexmoor::lan::Discovery {
public:
    bool available() const override { return up; }
    void publish(const std::string&, std::uint16_t, bool) override {}
    void withdraw() override {}
    std::string publishedName() const override { return ownName; }
    std::vector<std::string> ownAddresses() const override { return machine; }
    void browse(BrowseListener* l) override
    {
        listener = l;
        if (l)
            ++browses;
    }

    void found(int interface, const std::string& name, const std::string& address, bool playing = false)
    {
        listener->found(Sighting{SightingKey{interface, name}, address, playing, false});
    }
    void gone(int interface, const std::string& name) { listener->gone(SightingKey{interface, name}); }

    bool up = true;
    std::string ownName = "ik op hier";
    std::vector<std::string> machine;
    BrowseListener* listener = nullptr;
    int browses = 0;
};

}  // namespace

class AddressDialogTest : public QObject {
    Q_OBJECT
private slots:
    void listsPartnersLiveAndOnce();
    void choosingAPartnerFillsTheEditBox();
    void typingAndEnterStillConnect();
    void withoutDaemonOneQuietLine();
    void neighbourNamesShownInertOnce();
    void aFloodIsBoundedAndScrolls();
    void aWholeGameCodeFitsTheBox();
};

// Every opening browses anew and every closing stops; what is found and
// lost shows at once, one line per service, never this copy itself.
void AddressDialogTest::listsPartnersLiveAndOnce()
{
    FakeDiscovery lan;
    {
        AddressDialog dialog(lan, QString());
        QCOMPARE(lan.browses, 1);
        QVERIFY(lan.listener);
        QCOMPARE(dialog.listedRows(), QStringList());
        lan.found(2, "bert op zolder", "192.0.2.2", true);
        lan.found(2, "anna op keuken", "192.0.2.1");
        lan.found(3, "anna op keuken", "198.51.100.1");
        lan.found(2, "ik op hier", "192.0.2.9");
        QCOMPARE(dialog.listedRows(), (QStringList{"anna op keuken\t192.0.2.1\t", "bert op zolder\t192.0.2.2\t" + caption(Caption::PartnerPlaying)}));
        lan.gone(2, "bert op zolder");
        QCOMPARE(dialog.listedRows(), QStringList{"anna op keuken\t192.0.2.1\t"});
    }
    QVERIFY(!lan.listener);
    AddressDialog again(lan, QString());
    QCOMPARE(lan.browses, 2);
    QCOMPARE(again.listedRows(), QStringList());
}

// A click, or the arrow keys in the list, put the partner's address into
// the edit box; Enter there then accepts it. A list update meanwhile
// changes nothing the user chose.
void AddressDialogTest::choosingAPartnerFillsTheEditBox()
{
    FakeDiscovery lan;
    AddressDialog dialog(lan, QStringLiteral("10.0.0.5"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    lan.found(2, "anna op keuken", "192.0.2.1");
    lan.found(2, "bert op zolder", "192.0.2.2");
    QCOMPARE(dialog.textValue(), QStringLiteral("10.0.0.5"));  // nothing chosen yet

    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("PartnerList"));
    QVERIFY(list);
    const QRect second = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(dialog.textValue(), QStringLiteral("192.0.2.2"));

    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(dialog.textValue(), QStringLiteral("192.0.2.1"));
    lan.found(2, "carla op zolder", "192.0.2.3");
    QCOMPARE(dialog.textValue(), QStringLiteral("192.0.2.1"));
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("anna op keuken"));

    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.textValue(), QStringLiteral("192.0.2.1"));
}

// As before there was a list: the last address offered fully selected in
// the focused edit box, at most 255 characters, typing and Enter accept
// what was typed, Esc cancels.
void AddressDialogTest::typingAndEnterStillConnect()
{
    FakeDiscovery lan;
    AddressDialog dialog(lan, QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog.windowTitle(), caption(Caption::AddressTitle));
    QCOMPARE(dialog.labelText(), caption(Caption::AddressPrompt));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    lan.found(2, "anna op keuken", "192.0.2.1");
    auto* edit = dialog.findChild<QLineEdit*>();
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), QStringLiteral("127.0.0.1"));
    QCOMPARE(edit->maxLength(), 255);
    QStringList captions;
    for (auto* button : dialog.findChildren<QPushButton*>())
        captions << button->text() + (button->isDefault() ? "*" : "");
    captions.sort();
    QCOMPARE(captions, (QStringList{"Cancel", "OK*"}));

    QTest::keyClicks(edit, QStringLiteral("192.0.2.77"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.textValue(), QStringLiteral("192.0.2.77"));

    // An address with a port goes to the link as typed: the link reads it.
    for (const QString& typed : {QStringLiteral("192.0.2.77:40123"), QStringLiteral("[2001:db8::1]:40123")}) {
        AddressDialog ported(lan, QStringLiteral("127.0.0.1"));
        ported.show();
        QVERIFY(QTest::qWaitForWindowActive(&ported));
        QTest::keyClicks(ported.findChild<QLineEdit*>(), typed);
        QTest::keyClick(ported.findChild<QLineEdit*>(), Qt::Key_Return);
        QCOMPARE(ported.result(), int(QDialog::Accepted));
        QCOMPARE(ported.textValue(), typed);
    }

    AddressDialog cancelled(lan, QStringLiteral("127.0.0.1"));
    cancelled.show();
    QVERIFY(QTest::qWaitForWindowActive(&cancelled));
    QTest::keyClick(cancelled.findChild<QLineEdit*>(), Qt::Key_Escape);
    QCOMPARE(cancelled.result(), int(QDialog::Rejected));
}

// No daemon: the list area holds one quiet line instead of a list; when
// the daemon comes, the list does, and when it goes, the line is back.
void AddressDialogTest::withoutDaemonOneQuietLine()
{
    FakeDiscovery lan;
    lan.up = false;
    AddressDialog dialog(lan, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QStringList note{caption(Caption::NoPartnerSearch)};
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("PartnerList"));
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("PartnerNote"));
    QCOMPARE(dialog.listedRows(), note);
    QVERIFY(line->isVisible() && !list->isVisible());
    QCOMPARE(line->text(), note.first());

    lan.listener->availabilityChanged(true);
    lan.found(2, "anna op keuken", "192.0.2.1");
    QCOMPARE(dialog.listedRows(), QStringList{"anna op keuken\t192.0.2.1\t"});
    QVERIFY(list->isVisible() && !line->isVisible());

    lan.listener->availabilityChanged(false);
    QCOMPARE(dialog.listedRows(), note);
    lan.listener->availabilityChanged(true);
    QCOMPARE(dialog.listedRows(), QStringList());
}

// Names are a neighbour's text: controls, direction overrides and line
// breaks show as visible stand-ins (as in the chat), markup as the letters
// it is made of; two names alike once inert are one row. A service at an
// address of this machine is not offered.
void AddressDialogTest::neighbourNamesShownInertOnce()
{
    FakeDiscovery lan;
    lan.machine = {"192.0.2.18"};
    AddressDialog dialog(lan, QString());
    lan.found(2, "ik op hier, echt", "192.0.2.18");
    const std::string longest(63, 'x');
    lan.found(2, "\x1b[31mrood", "192.0.2.11");
    lan.found(2, "links\u202Erechts", "192.0.2.12");
    lan.found(2, "links<U+202E>rechts", "192.0.2.13");
    lan.found(2, "iso\u2066late\u2069", "192.0.2.14");
    lan.found(2, "<b>vet</b><img src=x>", "192.0.2.15");
    lan.found(2, "een\ntwee\tdrie", "192.0.2.16");
    lan.found(2, longest, "192.0.2.17");
    // In the order of the names as shown; of two alike, the one found first.
    const QStringList expected{
        "<b>vet</b><img src=x>\t192.0.2.15\t",
        "een\u240Atwee\u2409drie\t192.0.2.16\t",
        "iso<U+2066>late<U+2069>\t192.0.2.14\t",
        "links<U+202E>rechts\t192.0.2.12\t",
        QString::fromStdString(longest) + "\t192.0.2.17\t",
        "\u241B[31mrood\t192.0.2.11\t",
    };
    QCOMPARE(dialog.listedRows(), expected);
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("PartnerList"));
    QCOMPARE(list->topLevelItemCount(), int(expected.size()));
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        QCOMPARE(list->topLevelItem(i)->text(0), expected[i].section(u'\t', 0, 0));
    // The dialog's labels still say only what they said.
    for (auto* label : dialog.findChildren<QLabel*>())
        QVERIFY(!label->text().contains(QStringLiteral("vet")));
}

// Five hundred services at once: the list holds the bound, with a scroll
// bar, and the last row chosen by keyboard puts its address, and only that,
// into the edit box.
void AddressDialogTest::aFloodIsBoundedAndScrolls()
{
    FakeDiscovery lan;
    AddressDialog dialog(lan, QStringLiteral("10.0.0.5"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    for (int i = 0; i < 500; ++i)
        lan.found(2, "vloed " + std::to_string(1000 + i), "192.0.2." + std::to_string(1 + i % 200));
    QCOMPARE(dialog.listedRows().size(), qsizetype(vexmoor::lan::kMaxPartners));
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("PartnerList"));
    QCOMPARE(list->topLevelItemCount(), int(vexmoor::lan::kMaxPartners));
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->currentItem()->text(0), QStringLiteral("vloed 1099"));
    QCOMPARE(dialog.textValue(), QStringLiteral("192.0.2.100"));
}

// A game code typed into the box stays whole in view, even in the widest of
// its letters and whatever the prompt's length in either language: with
// the cursor after its last letter the box has not scrolled, so from its
// first letter to that cursor lies the code's whole width.
void AddressDialogTest::aWholeGameCodeFitsTheBox()
{
    using vexmoor::ui::Language;
    const auto speak = [](Language language) {
        for (QTranslator* old : qApp->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(old);
            delete old;
        }
        vexmoor::ui::installTranslations(*qApp, language);
    };
    FakeDiscovery lan;
    const QString codes[] = {QStringLiteral("WWWW-WWWW-WWWW"), QStringLiteral("MMMM-MMMM-MMMM"),
                             QString::fromStdString(vexmoor::relay::makeGameCode())};
    for (const Language language : {Language::English, Language::Dutch}) {
        speak(language);
        AddressDialog dialog(lan, QString());
        QCOMPARE(dialog.labelText(), caption(Caption::AddressPrompt));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* edit = dialog.findChild<QLineEdit*>();
        const auto cursor = [edit] { return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect(); };
        for (const QString& code : codes) {
            edit->setText(code);  // the cursor after its last letter
            edit->repaint();
            const int end = cursor().center().x();
            edit->setCursorPosition(0);
            edit->repaint();
            const int start = cursor().center().x();
            QVERIFY2(end - start >= edit->fontMetrics().horizontalAdvance(code) - 1,
                     qPrintable(QStringLiteral("%1 in a box %2 wide").arg(code).arg(edit->width())));
        }
    }
}

VEXMOOR_TEST(tst_addressdialog, AddressDialogTest)
#include "tst_addressdialog.moc"
