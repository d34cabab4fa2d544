// The words a person reads, written out once: every other test asks the
// table for them, so a wording changes in one place and is checked here.
#include "ui/Texts.h"

#include <QtTest>

using vexmoor::game::Status;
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

QTEST_GUILESS_MAIN(TextsTest)
#include "tst_texts.moc"
