// The words a person reads, written out once: every other test asks the
// table for them, so a wording changes in one place and is checked here.
#include "QtTestMain.h"
#include "ui/Texts.h"

#include "relay/GameCode.h"

#include <QtTest>

using vexmoor::connection::SocketError;
using vexmoor::game::Status;
using vexmoor::link::Problem;
using vexmoor::ui::Caption;
using vexmoor::ui::ChatText;

// Qt Test runs the private slots in the order declared here. They share no fields, so each test
// builds what it needs and none depends on one before it.
class TextsTest : public QObject {
    Q_OBJECT
private slots:
    void statusTexts();
    // Qt Test pairs a slot with its table by name: captions_data() fills the rows, then captions()
    // runs once for each of them. Rename both together, or the test finds no data.
    void captions_data();
    void captions();
    void chatTexts();
    void serviceName();
    void problemText_data();
    void problemText();
    void typedFaults();
    void socketErrorText();
    void internetTexts();
};

void TextsTest::statusTexts()
{
    using vexmoor::ui::statusText;
    QCOMPARE(statusText(Status::Listening), QStringLiteral("Luisteren..."));
    QCOMPARE(statusText(Status::ListenFailed), QStringLiteral("Luisteren mislukt"));
    // The address and port arrive as one string and are set into the middle of the sentence,
    // before the dots. The listening texts above take no second argument.
    QCOMPARE(statusText(Status::Connecting, QStringLiteral("10.0.0.2:40123")),
             QStringLiteral("Verbinden met 10.0.0.2:40123..."));
    QCOMPARE(statusText(Status::ConnectedTo, QStringLiteral("10.0.0.2")),
             QStringLiteral("Verbonden met: 10.0.0.2"));
    QCOMPARE(statusText(Status::InternalError), QStringLiteral("500-Onbekende Interne Fout"));
}

void TextsTest::captions_data()
{
    QTest::addColumn<Caption>("caption");
    QTest::addColumn<QString>("text");
    // Texts are compared to the letter. An & marks the shortcut key in Qt, so moving it to another
    // letter fails here too, and the blank that ends "Versie " counts. A caption is checked by
    // this table only if it has a row in it.
    const std::pair<Caption, const char*> table[] = {
        {Caption::ProductName, "Vexmoor"},
        {Caption::ApplicationName, "Quillon"},
        {Caption::WonLabel, "Gewonnen:"},
        {Caption::LostLabel, "Verloren:"},
        {Caption::DrawnLabel, "Gelijk:"},
        {Caption::ConnectButtonTip, "Verbinden..."},
        {Caption::FileMenu, "&Bestand"},
        {Caption::OpenChat, "&Open Chatten"},
        {Caption::Listen, "&Luisteren"},
        {Caption::Connect, "&Verbinden..."},
        {Caption::BreakLink, "Verbinding ver&breken"},
        {Caption::Exit, "&Afsluiten"},
        {Caption::GameMenu, "&Spel"},
        {Caption::ChooseX, "X"},
        {Caption::ChooseO, "O"},
        {Caption::NewGame, "Nieuw Spel"},
        {Caption::SoundMenu, "&Geluid"},
        {Caption::Mute, "&Dempen"},
        {Caption::HelpMenu, "&Help"},
        {Caption::About, "&Over quillon"},
        {Caption::AddressTitle, "IP-adres"},
        {Caption::AddressPrompt, "Server om naar te verbinden: "},
        {Caption::Ok, "OK"},
        {Caption::Cancel, "Cancel"},
        {Caption::PartnerPlaying, "speelt"},
        {Caption::NoPartnerSearch, "Automatisch zoeken niet beschikbaar"},
        {Caption::AboutTitle, "Over dit spel"},
        {Caption::VersionPrefix, "Versie "},
        {Caption::FreeSoftware, "Vrije software voor twee spelers."},
        {Caption::Thanks, "Boter, kaas en eieren over het netwerk. Met dank aan iedereen die "
                          "meespeelde en meetestte."},
        {Caption::UnnamedPlayer, "speler"},
        {Caption::InternetReach, "Via &internet bereikbaar"},
        {Caption::PlayerName, "&Naam op het netwerk..."},
        {Caption::PlayerNameTitle, "Naam op het netwerk"},
        {Caption::PlayerNamePrompt,
         "&Naam waaronder andere spelers op je netwerk je zien (leeg: je gebruikersnaam):"},
        {Caption::RelaySettings, "Relay in&stellen..."},
        {Caption::RelayPrompt, "&Adres van de relay:"},
    };
    // The text doubles as the row's name, so a failure in the log shows which wording was
    // expected.
    for (const auto& [caption, text] : table)
        QTest::newRow(text) << caption << QString::fromUtf8(text);
}

void TextsTest::captions()
{
    QFETCH(Caption, caption);
    QFETCH(QString, text);
    QCOMPARE(vexmoor::ui::caption(caption), text);
}

void TextsTest::chatTexts()
{
    using vexmoor::ui::chatText;
    QCOMPARE(chatText(ChatText::OwnMark), QStringLiteral("Ik: "));
    QCOMPARE(chatText(ChatText::ReceivedMark), QStringLiteral("Partner: "));
    // These entries are patterns, and the caller fills in the placeholders with arg().
    QCOMPARE(chatText(ChatText::Connected).arg(QStringLiteral("127.0.0.1")),
             QStringLiteral("Verbonden met 127.0.0.1"));
    // Both values go into one arg() call, which replaces them in a single pass. With two chained
    // calls, a host holding "%2" would have the reason written into it.
    QCOMPARE(chatText(ChatText::CannotConnect).arg(QStringLiteral("h"), QStringLiteral("r")),
             QStringLiteral("Kan niet verbinden met h: r"));
    QCOMPARE(chatText(ChatText::NotListening).arg(QStringLiteral("r")),
             QStringLiteral("Antwoorden komen niet aan: r"));
}

void TextsTest::serviceName()
{
    // Both sides are std::string here, not QString, because QCOMPARE wants the same type on either
    // side.
    QCOMPARE(vexmoor::ui::serviceName("anna", "keuken-pc"), std::string("anna op keuken-pc"));
}

void TextsTest::problemText_data()
{
    // The kind travels as a plain int, so its enum need not be known to Qt's meta-type system.
    // problemText() casts it back.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    // Values must be streamed in the order and with the types of the columns above; the helper
    // does the conversions in one place for all rows.
    const auto row = [](const char* name, Problem::Kind kind, const char* reason, int port, const QString& shown) {
        QTest::newRow(name) << int(kind) << QString::fromUtf8(reason) << port << shown;
    };
    row("cannot connect", Problem::Kind::CannotConnect, "Connection refused", 0,
        ">>>kon niet verbinden: Connection refused");
    // A port is given here but must not show up in the text: only the listening problem names one.
    row("cannot connect, no name", Problem::Kind::CannotConnect, "Name or service not known", 1200,
        ">>>kon niet verbinden: Name or service not known");
    row("cannot listen", Problem::Kind::CannotListen, "Address already in use", 1200,
        "Kan niet luisteren op poort 1200: Address already in use");
    // Port 0 is printed like any other number and not taken for a missing one.
    row("cannot listen, port 0", Problem::Kind::CannotListen, "Too many open files", 0,
        "Kan niet luisteren op poort 0: Too many open files");
    row("hosting error", Problem::Kind::HostingError, "Max line length exceeded.", 0,
        "500 Max line length exceeded.");
    row("hosting error on one line", Problem::Kind::HostingError,
        "Socket Error # 10054\r\nConnection reset by peer.", 0,
        "500 Socket Error # 10054 Connection reset by peer.");
    // Two CR LF pairs give two blanks, so runs are not merged, while the lone CR and the lone LF
    // stay as they are.
    row("only CR LF pairs become spaces", Problem::Kind::HostingError, "a\r\n\r\nb\rc\nd", 0,
        "500 a  b\rc\nd");
    // The reason must come through untouched. Filling it in first and the port in a second arg()
    // call would turn its own "%1" into 7.
    row("reason that looks like a placeholder", Problem::Kind::CannotListen, "%1 %2", 7,
        "Kan niet luisteren op poort 7: %1 %2");
}
void TextsTest::problemText()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(int, port);
    QFETCH(QString, shown);
    // The port is narrowed to 16 bits, so rows must keep it within 0 to 65535. The fault, the
    // fourth member, is left at its default.
    const Problem problem{Problem::Kind(kind), reason.toStdString(), static_cast<std::uint16_t>(port)};
    QCOMPARE(vexmoor::ui::problemText(problem), shown);
}

// What was typed and not tried follows the connect box's own words; a
// mistyped code names exactly the letters no code holds, and each fault
// has words of its own.
void TextsTest::typedFaults()
{
    using vexmoor::net::AddressFault;
    // Reason and port stay empty, so the words after the prefix can only come from the fault.
    const auto shown = [](AddressFault fault) {
        return vexmoor::ui::problemText({Problem::Kind::CannotConnect, {}, 0, fault});
    };
    QCOMPARE(shown(AddressFault::BadPort),
             QStringLiteral(">>>kon niet verbinden: een poort is een getal van 1 tot en met 65535"));
    QCOMPARE(shown(AddressFault::UnclosedBracket),
             QStringLiteral(">>>kon niet verbinden: het haakje [ wordt niet gesloten met ]"));
    QStringList letters;
    for (const char c : vexmoor::relay::lettersNoCodeHolds())
        letters << QString(QLatin1Char(c));
    // The last letter is taken off to be joined with "of": a, b and c would give "a, b of c". This
    // needs at least two letters in the list.
    const QString last = letters.takeLast();
    QVERIFY(shown(AddressFault::NotGameCode).endsWith(letters.join(QStringLiteral(", ")) + " of " + last));
    QSet<QString> words;
    // The loop counts on the faults being numbered from 0 without gaps, with NotGameCode the last.
    // One added behind it would not be visited.
    for (int f = 0; f <= static_cast<int>(AddressFault::NotGameCode); ++f) {
        const QString text = shown(static_cast<AddressFault>(f));
        QVERIFY(text.startsWith(QStringLiteral(">>>kon niet verbinden: ")));
        words << text;
    }
    // A set keeps equal texts once, so two faults sharing their words would make it smaller than
    // the number of faults.
    QCOMPARE(words.size(), static_cast<int>(AddressFault::NotGameCode) + 1);
}

void TextsTest::socketErrorText()
{
    QCOMPARE(vexmoor::ui::socketErrorText(SocketError::Network), QStringLiteral("Asynchronous socket error 7"));
    QCOMPARE(vexmoor::ui::socketErrorText(SocketError::Unknown), QStringLiteral("Asynchronous socket error -1"));
    // Zero is a real error here, not the lack of one.
    QCOMPARE(vexmoor::ui::socketErrorText(SocketError::ConnectionRefused),
             QStringLiteral("Asynchronous socket error 0"));
}

// The internet panel: the address to give, with a port only when the
// router gave another, the computer's own IPv6 address beside it, and never
// an address the router called its own when that one is private.
void TextsTest::internetTexts()
{
    using vexmoor::wan::ReachView;
    using R = vexmoor::wan::Reachability;
    // The switch outranks the state: a reachable view that is switched off reads "uit". State Off
    // with the switch on gives an empty text, even when there is an IPv6 address. Without a usable
    // router address, the IPv6 address takes the place of the failure message.
    const struct {
        ReachView view;
        bool switchedOn;
        const char* shown;
    } table[] = {
        {{R::Off, "", 0, ""}, true, ""},
        {{R::Off, "", 0, "2001:db8::7"}, true, ""},
        {{R::Reachable, "80.100.100.1", 1200, ""}, false, "Internet: uit"},
        {{R::Searching, "", 0, ""}, true, "Internet: router zoeken..."},
        {{R::Reachable, "80.100.100.1", 1200, ""}, true, "Internet: 80.100.100.1"},
        {{R::Reachable, "80.100.100.1", 40123, ""}, true, "Internet: 80.100.100.1:40123"},
        {{R::Reachable, "80.100.100.1", 1200, "2001:db8::7"}, true,
         "Internet: 80.100.100.1 of 2001:db8::7"},
        {{R::BehindAnotherNat, "100.64.0.1", 0, ""}, true, "Internet: niet bereikbaar (tweede router)"},
        {{R::BehindAnotherNat, "100.64.0.1", 0, "2001:db8::7"}, true, "Internet: 2001:db8::7"},
        {{R::NoRouter, "", 0, ""}, true, "Internet: geen router gevonden"},
        {{R::NoRouter, "", 0, "2001:db8::7"}, true, "Internet: 2001:db8::7"},
        {{R::Refused, "80.100.100.1", 0, ""}, true, "Internet: de router opent de poort niet"},
    };
    for (const auto& row : table) {
        QCOMPARE(vexmoor::ui::internetText(row.view, row.switchedOn), QString::fromUtf8(row.shown));
        const QString help = vexmoor::ui::internetHelp(row.view, row.switchedOn);
        // Read this as a condition: if the help mentions 100.64, the state must be
        // BehindAnotherNat. In that state the address may appear, but need not.
        QVERIFY(!help.contains(QStringLiteral("100.64")) || row.view.state == R::BehindAnotherNat);
    }
    // Behind a second router the help names what helps.
    const QString help = vexmoor::ui::internetHelp({R::BehindAnotherNat, "100.64.0.1", 0, ""}, true);
    QVERIFY(help.contains(QStringLiteral("IPv6")));
    QVERIFY(help.contains(QStringLiteral("1200")));
    // The title is looked up, not written out, so rewording it does not break this check.
    QVERIFY(help.contains(vexmoor::ui::caption(vexmoor::ui::Caption::InviteTitle)));
}

// The class is declared in this source file, so the moc output for its Q_OBJECT has to be included
// below.
VEXMOOR_TEST_GUILESS(tst_texts, TextsTest)
#include "tst_texts.moc"
