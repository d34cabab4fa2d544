// The words a person reads, written out once: every other test asks the
// table for them, so a wording changes in one place and is checked here.
#include "ui/Texts.h"

#include <QtTest>

using vexmoor::chat::SocketError;
using vexmoor::game::Status;
using vexmoor::link::Problem;
using vexmoor::ui::Caption;
using vexmoor::ui::ChatText;

class TextsTest : public QObject {
    Q_OBJECT
private slots:
    void statusTexts();
    void captions_data();
    void captions();
    void chatTexts();
    void serviceName();
    void problemText_data();
    void problemText();
    void socketErrorText();
};

void TextsTest::statusTexts()
{
    using vexmoor::ui::statusText;
    QCOMPARE(statusText(Status::Listening), QStringLiteral("Luisteren..."));
    QCOMPARE(statusText(Status::ListenFailed), QStringLiteral("Luisteren mislukt"));
    QCOMPARE(statusText(Status::ConnectedTo, QStringLiteral("10.0.0.2")),
             QStringLiteral("Verbonden met: 10.0.0.2"));
    QCOMPARE(statusText(Status::InternalError), QStringLiteral("500-Onbekende Interne Fout"));
}

void TextsTest::captions_data()
{
    QTest::addColumn<Caption>("caption");
    QTest::addColumn<QString>("text");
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
    };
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
    QCOMPARE(chatText(ChatText::Connected).arg(QStringLiteral("127.0.0.1")),
             QStringLiteral("Verbonden met 127.0.0.1"));
    QCOMPARE(chatText(ChatText::CannotConnect).arg(QStringLiteral("h"), QStringLiteral("r")),
             QStringLiteral("Kan niet verbinden met h: r"));
    QCOMPARE(chatText(ChatText::NotListening).arg(QStringLiteral("r")),
             QStringLiteral("Antwoorden komen niet aan: r"));
}

void TextsTest::serviceName()
{
    QCOMPARE(vexmoor::ui::serviceName("anna", "keuken-pc"), std::string("anna op keuken-pc"));
}

void TextsTest::problemText_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown");
    const auto row = [](const char* name, Problem::Kind kind, const char* reason, int port, const QString& shown) {
        QTest::newRow(name) << int(kind) << QString::fromUtf8(reason) << port << shown;
    };
    row("cannot connect", Problem::Kind::CannotConnect, "Connection refused", 0,
        ">>>kon niet verbinden: Connection refused");
    row("cannot connect, no name", Problem::Kind::CannotConnect, "Name or service not known", 1200,
        ">>>kon niet verbinden: Name or service not known");
    row("cannot listen", Problem::Kind::CannotListen, "Address already in use", 1200,
        "Kan niet luisteren op poort 1200: Address already in use");
    row("cannot listen, port 0", Problem::Kind::CannotListen, "Too many open files", 0,
        "Kan niet luisteren op poort 0: Too many open files");
    row("hosting error", Problem::Kind::HostingError, "Max line length exceeded.", 0,
        "500 Max line length exceeded.");
    row("hosting error on one line", Problem::Kind::HostingError,
        "Socket Error # 10054\r\nConnection reset by peer.", 0,
        "500 Socket Error # 10054 Connection reset by peer.");
    row("only CR LF pairs become spaces", Problem::Kind::HostingError, "a\r\n\r\nb\rc\nd", 0,
        "500 a  b\rc\nd");
    row("reason that looks like a placeholder", Problem::Kind::CannotListen, "%1 %2", 7,
        "Kan niet luisteren op poort 7: %1 %2");
}
void TextsTest::problemText()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(int, port);
    QFETCH(QString, shown);
    const Problem problem{Problem::Kind(kind), reason.toStdString(), static_cast<std::uint16_t>(port)};
    QCOMPARE(vexmoor::ui::problemText(problem), shown);
}

void TextsTest::socketErrorText()
{
    QCOMPARE(vexmoor::ui::socketErrorText(SocketError::Network), QStringLiteral("Asynchronous socket error 7"));
    QCOMPARE(vexmoor::ui::socketErrorText(SocketError::Unknown), QStringLiteral("Asynchronous socket error -1"));
    QCOMPARE(vexmoor::ui::socketErrorText(SocketError::ConnectionRefused),
             QStringLiteral("Asynchronous socket error 0"));
}

QTEST_GUILESS_MAIN(TextsTest)
#include "tst_texts.moc"
