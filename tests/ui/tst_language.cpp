// The window's language: which one the environment asks for, and the
// window in English with no Dutch word left in what a person or a screen
// reader meets. The exact Dutch texts are tst_texts's.
#include "QtTestMain.h"
#include "LanguageFixture.h"
#include "PrivateConfig.h"
#include "ui/AboutBox.h"
#include "ui/AddressDialog.h"
#include "ui/ChatPanel.h"
#include "ui/InviteDialog.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"
#include "ui/NameDialog.h"
#include "ui/RelayDialog.h"
#include "ui/Texts.h"

#include "lan/Discovery.h"
#include "link/Outbox.h"
#include "sound/SoundPlayer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

using vexmoor::ui::Caption;
using vexmoor::ui::ChatText;
using vexmoor::ui::Language;

namespace {

QSet<QString> wordsOf(QString text)
{
    text.remove(QLatin1Char('&'));
    QSet<QString> words;
    for (const QString& word : text.toLower().split(QRegularExpression(QStringLiteral("[^\\w]+")),
                                                    Qt::SkipEmptyParts)) {
        if (word.size() > 1)
            words.insert(word);
    }
    return words;
}

// The words of the Dutch texts that no English text uses, read from the
// translation file the program is built with.
QSet<QString> dutchOnlyWords()
{
    QFile file(QStringLiteral(VEXMOOR_TRANSLATION_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QSet<QString> dutch, english;
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source"))
            dutch.unite(wordsOf(xml.readElementText()));
        else if (xml.name() == QLatin1String("translation"))
            english.unite(wordsOf(xml.readElementText()));
    }
    return dutch.subtract(english);
}

using vexmoor::ui::test::NoDiscovery;
using vexmoor::ui::test::speak;

// Every text a widget and its children show or give a screen reader.
QStringList textsOf(QWidget* top)
{
    QStringList texts;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    for (QWidget* w : widgets) {
        texts << w->windowTitle() << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(w))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts << button->text();
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            texts << edit->placeholderText();
        if (auto* menu = qobject_cast<QMenu*>(w))
            texts << menu->title();
    }
    for (QAction* action : top->findChildren<QAction*>())
        texts << action->text() << action->toolTip() << action->statusTip();
    return texts;
}

// Every text the table of words gives, each argument filled.
QStringList everyWord()
{
    using namespace vexmoor;
    QStringList texts;
    for (auto status : {game::Status::Listening, game::Status::ListenFailed, game::Status::Connecting,
                        game::Status::ConnectedTo, game::Status::InternalError})
        texts << ui::statusText(status, QStringLiteral("10.0.0.2"));
    for (auto kind : {link::Problem::Kind::CannotConnect, link::Problem::Kind::CannotListen})
        texts << ui::problemText(link::Problem{kind, "Connection refused", 1200});
    for (auto problem : {table::RelayProblem::NoRelay, table::RelayProblem::Unreachable,
                         table::RelayProblem::Refused, table::RelayProblem::Closed,
                         table::RelayProblem::WrongCode, table::RelayProblem::Expired,
                         table::RelayProblem::Faulty, table::RelayProblem::NoRelayThisRun})
        texts << ui::relayProblemText(problem, QStringLiteral("Connection refused"));
    for (int f = 0; f <= static_cast<int>(net::AddressFault::NotGameCode); ++f)
        texts << ui::problemText({link::Problem::Kind::CannotConnect, {}, 0, static_cast<net::AddressFault>(f)});
    for (int t = 0; t <= static_cast<int>(ChatText::InputName); ++t)
        texts << ui::chatText(static_cast<ChatText>(t));
    // Not the name announced to the network for a player without one: it
    // stays as it is in every language.
    for (int c = 0; c <= static_cast<int>(Caption::CloseWindow); ++c) {
        if (static_cast<Caption>(c) != Caption::UnnamedPlayer)
            texts << ui::caption(static_cast<Caption>(c));
    }
    for (auto c : {Caption::NotListeningNews, Caption::ChatArrivedNews, Caption::UnreadChat})
        texts << ui::caption(c);
    texts << ui::notListeningText() << ui::notListeningHelp();
    for (game::CellIndex n = 1; n <= 9; ++n) {
        texts << ui::cellName(n, {}, game::CellColour::Green) << ui::cellName(n, {}, game::CellColour::Red)
              << ui::partnerMoveNews(n, QStringLiteral("X"));
    }
    for (auto level : {game::Level::Easy, game::Level::Medium, game::Level::Perfect})
        texts << ui::computerStatus(level);
    for (auto state : {wan::Reachability::Off, wan::Reachability::Searching, wan::Reachability::Reachable,
                       wan::Reachability::BehindAnotherNat, wan::Reachability::NoRouter,
                       wan::Reachability::Refused}) {
        wan::ReachView view;
        view.state = state;
        view.publicAddress = "203.0.113.7";
        view.gamePort = 1200;
        view.ipv6Address = "2001:db8::7";
        for (bool on : {false, true})
            texts << ui::internetText(view, on) << ui::internetHelp(view, on);
    }
    return texts;
}

// The texts that hold a Dutch word, each with the words.
QStringList dutchIn(const QStringList& texts, const QSet<QString>& dutch)
{
    QStringList found;
    for (const QString& text : texts) {
        const QSet<QString> words = wordsOf(text).intersect(dutch);
        if (!words.isEmpty())
            found << QStringLiteral("\"%1\" (%2)").arg(text, QStringList(words.values()).join(u' '));
    }
    return found;
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT
private slots:
    void chosenFromEnvironment_data();
    void chosenFromEnvironment();
    void englishWindowHasNoDutchWord();
    void dutchStaysAsWritten();
};

void LanguageTest::chosenFromEnvironment_data()
{
    QTest::addColumn<QString>("environment");  // NAME=value, space-separated
    QTest::addColumn<Language>("language");
    const std::pair<const char*, Language> table[] = {
        {"", Language::Dutch},
        {"LANG=C", Language::Dutch},
        {"LANG=POSIX", Language::Dutch},
        {"LANG=C.UTF-8", Language::Dutch},
        {"LANG=en_US.UTF-8", Language::English},
        {"LANG=en_GB", Language::English},
        {"LANG=nl_NL.UTF-8", Language::Dutch},
        {"LANG=de_DE.UTF-8", Language::Dutch},
        // The first set of LC_ALL, LC_MESSAGES, LANG is the locale.
        {"LC_ALL=en_US.UTF-8 LANG=nl_NL.UTF-8", Language::English},
        {"LC_MESSAGES=en_IE.UTF-8 LANG=nl_BE.UTF-8", Language::English},
        {"LC_ALL=nl_NL.UTF-8 LC_MESSAGES=en_US.UTF-8", Language::Dutch},
        {"LC_ALL=C LANG=en_US.UTF-8", Language::Dutch},
        // LANGUAGE comes first, but not in the C locale.
        {"LANGUAGE=en LANG=nl_NL.UTF-8", Language::English},
        {"LANGUAGE=nl:en LANG=en_US.UTF-8", Language::Dutch},
        {"LANGUAGE=fr:de:en_GB LANG=fr_FR.UTF-8", Language::English},
        {"LANGUAGE=fr LANG=en_US.UTF-8", Language::English},
        {"LANGUAGE=en LANG=C", Language::Dutch},
        {"LANGUAGE=en", Language::Dutch},
        {"LANGUAGE=:: LANG=en_US@euro", Language::English},
        {"LANG=english", Language::Dutch},
    };
    for (const auto& [environment, language] : table)
        QTest::newRow(*environment ? environment : "(nothing set)") << QString::fromLatin1(environment) << language;
}

void LanguageTest::chosenFromEnvironment()
{
    QFETCH(QString, environment);
    QFETCH(Language, language);
    QHash<QByteArray, QByteArray> variables;
    for (const QString& setting : environment.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = setting.indexOf(u'=');
        variables.insert(setting.left(eq).toLatin1(), setting.mid(eq + 1).toLatin1());
    }
    QCOMPARE(vexmoor::ui::languageFromEnvironment([&](const char* name) { return variables.value(name); }),
             language);
}

// In English every window, dialog and panel, every status, box and piece of
// news is free of Dutch; the counters and menus read as an English speaker
// expects, and the marks are still X and O.
void LanguageTest::englishWindowHasNoDutchWord()
{
    const QSet<QString> dutch = dutchOnlyWords();
    QVERIFY2(dutch.contains(QStringLiteral("bestand")) && dutch.contains(QStringLiteral("linksboven")),
             "the translation file was not read");
    speak(Language::English);

    QTemporaryDir dir;
    NoDiscovery lan;  // outlives the window, whose address dialog stops browsing it at the end
    vexmoor::link::Outbox outbox;
    vexmoor::sound::SoundPlayer sounds{vexmoor::sound::makePulseSoundOutput()};
    vexmoor::ui::MainWindow window(outbox, sounds, vexmoor::ui::test::privateConfig(dir));
    window.start();
    window.show();
    window.chatPanel();  // opened, so its widgets are there to read
    QStringList texts = textsOf(&window) + everyWord();
    texts += textsOf(new vexmoor::ui::AboutBox(&window));
    texts += textsOf(new vexmoor::ui::AddressDialog(lan, QStringLiteral("10.0.0.2"), &window));
    texts += textsOf(new vexmoor::ui::NameDialog(QStringLiteral("alice"), 63, &window));
    texts += textsOf(new vexmoor::ui::InviteDialog(&window));
    texts += textsOf(new vexmoor::ui::RelayDialog(QStringLiteral("relay.example:99999"), QStringLiteral("x"),
                                                  &vexmoor::table::GameTable::relayFault, &window));
    const QStringList found = dutchIn(texts, dutch);
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("Dutch in English: ") + found.join(QStringLiteral("; "))));

    QCOMPARE(window.action(QStringLiteral("exit"))->text(), QStringLiteral("E&xit"));
    QCOMPARE(window.action(QStringLiteral("chooseX"))->text(), QStringLiteral("X"));
    QVERIFY(texts.contains(QStringLiteral("Won:")));
    QCOMPARE(vexmoor::ui::statusText(vexmoor::game::Status::ConnectedTo, QStringLiteral("%1 host")),
             QStringLiteral("Connected to: %1 host"));
    QCOMPARE(vexmoor::ui::cellName(5, QStringLiteral(" O "), vexmoor::game::CellColour::Red),
             QStringLiteral("Cell 5, centre: O, partner's winning line"));
    // What other computers see of this one does not change with its language.
    QCOMPARE(vexmoor::ui::caption(Caption::UnnamedPlayer), QStringLiteral("speler"));
    QCOMPARE(vexmoor::ui::serviceName("alice", "pc"), std::string("alice op pc"));
    speak(Language::Dutch);
}

// Dutch leaves the program's own words as written, the two English ones
// included, and gives Qt's own words (a line edit's menu) in Dutch.
void LanguageTest::dutchStaysAsWritten()
{
    speak(Language::Dutch);
    QCOMPARE(vexmoor::ui::caption(Caption::FileMenu), QStringLiteral("&Bestand"));
    QCOMPARE(vexmoor::ui::caption(Caption::Cancel), QStringLiteral("Cancel"));
    QCOMPARE(vexmoor::ui::socketErrorText(vexmoor::connection::SocketError::ConnectionRefused),
             QStringLiteral("Asynchronous socket error 0"));
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Ongedaan maken"));
}

VEXMOOR_TEST(tst_language, LanguageTest)
#include "tst_language.moc"
