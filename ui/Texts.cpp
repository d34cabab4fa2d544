#include "ui/Texts.h"

#include "link/GameLink.h"
#include "net/PartnerAddress.h"

#include <QStringList>

namespace vexmoor::ui {

QString statusText(game::Status status, const QString& address)
{
    switch (status) {
    case game::Status::Listening: return QStringLiteral("Luisteren...");
    case game::Status::ListenFailed: return QStringLiteral("Luisteren mislukt");
    case game::Status::Connecting: return QStringLiteral("Verbinden met ") + address + QStringLiteral("...");
    case game::Status::ConnectedTo: return QStringLiteral("Verbonden met: ") + address;
    case game::Status::InternalError: return QStringLiteral("500-Onbekende Interne Fout");
    }
    return {};
}

QString problemText(const link::Problem& problem)
{
    const QString reason = QString::fromStdString(problem.reason);
    switch (problem.kind) {
    case link::Problem::Kind::CannotConnect: return QStringLiteral(">>>kon niet verbinden: ") + reason;
    case link::Problem::Kind::CannotListen:
        return QStringLiteral("Kan niet luisteren op poort %1: ").arg(problem.port) + reason;
    case link::Problem::Kind::HostingError:
        // On one line: each CR LF of the error text becomes one space.
        return QStringLiteral("500 ") + QString(reason).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    }
    return {};
}

QString relayProblemText(table::RelayProblem problem, const QString& reason)
{
    using table::RelayProblem;
    switch (problem) {
    case RelayProblem::NoRelay:
        return QStringLiteral("Er is geen relay ingesteld. Start het spel met VEXMOOR_RELAY=adres of "
                              "VEXMOOR_RELAY=adres:poort van een relay die jij en je partner allebei gebruiken.");
    case RelayProblem::Unreachable: return QStringLiteral("De relay is niet bereikbaar: ") + reason;
    case RelayProblem::Refused: return QStringLiteral("De relay weigert: ") + reason;
    case RelayProblem::Closed:
        return QStringLiteral("De relay verbrak de verbinding voordat je partner er was.");
    case RelayProblem::WrongCode:
        return QStringLiteral("Niemand wacht met deze code bij de relay. Klopt de code, en wacht je "
                              "partner nog (zijn venster met de code is open)?");
    case RelayProblem::Expired:
        return QStringLiteral("Je partner is niet gekomen; de code geldt niet meer. Kies opnieuw "
                              "Uitnodigen via relay... voor een nieuwe code.");
    }
    return {};
}

QString socketErrorText(connection::SocketError error)
{
    return QStringLiteral("Asynchronous socket error %1").arg(static_cast<int>(error));
}

QString chatText(ChatText text)
{
    switch (text) {
    case ChatText::OwnMark: return QStringLiteral("Ik: ");
    case ChatText::ReceivedMark: return QStringLiteral("Partner: ");
    case ChatText::AddressLabel: return QStringLiteral("Adres van de partner:");
    case ChatText::NoAddress: return QStringLiteral("Vul eerst het adres van de partner in.");
    case ChatText::Connecting: return QStringLiteral("Verbinden met %1...");
    case ChatText::Connected: return QStringLiteral("Verbonden met %1");
    case ChatText::CannotConnect: return QStringLiteral("Kan niet verbinden met %1: %2");
    case ChatText::RefusedHint:
        return QStringLiteral(" De partner luistert pas naar de chat als zijn chatvenster open is"
                              " of nadat hij \"Verbinding verbreken\" heeft gekozen.");
    case ChatText::Dropped:
        return QStringLiteral("Verbinding met %1 verbroken. De volgende regel verbindt opnieuw.");
    case ChatText::NotListening: return QStringLiteral("Antwoorden komen niet aan: %1");
    case ChatText::LogName: return QStringLiteral("Chatgesprek");
    case ChatText::InputName: return QStringLiteral("Bericht aan de partner");
    }
    return {};
}

QString caption(Caption caption)
{
    switch (caption) {
    case Caption::ProductName: return QStringLiteral("Vexmoor");
    case Caption::ApplicationName: return QStringLiteral("Quillon");
    case Caption::WonLabel: return QStringLiteral("Gewonnen:");
    case Caption::LostLabel: return QStringLiteral("Verloren:");
    case Caption::DrawnLabel: return QStringLiteral("Gelijk:");
    case Caption::ConnectButtonTip: return QStringLiteral("Verbinden...");
    case Caption::FileMenu: return QStringLiteral("&Bestand");
    case Caption::OpenChat: return QStringLiteral("&Open Chatten");
    case Caption::Listen: return QStringLiteral("&Luisteren");
    case Caption::Connect: return QStringLiteral("&Verbinden...");
    case Caption::BreakLink: return QStringLiteral("Verbinding ver&breken");
    case Caption::Exit: return QStringLiteral("&Afsluiten");
    case Caption::GameMenu: return QStringLiteral("&Spel");
    case Caption::ChooseX: return QStringLiteral("X");
    case Caption::ChooseO: return QStringLiteral("O");
    case Caption::NewGame: return QStringLiteral("Nieuw Spel");
    case Caption::SoundMenu: return QStringLiteral("&Geluid");
    case Caption::Mute: return QStringLiteral("&Dempen");
    case Caption::HelpMenu: return QStringLiteral("&Help");
    case Caption::About: return QStringLiteral("&Over quillon");
    case Caption::AddressTitle: return QStringLiteral("IP-adres");
    case Caption::AddressPrompt: return QStringLiteral("Server om naar te verbinden: ");
    case Caption::Ok: return QStringLiteral("OK");
    case Caption::Cancel: return QStringLiteral("Cancel");
    case Caption::PartnerPlaying: return QStringLiteral("speelt");
    case Caption::NoPartnerSearch: return QStringLiteral("Automatisch zoeken niet beschikbaar");
    case Caption::AboutTitle: return QStringLiteral("Over dit spel");
    case Caption::VersionPrefix: return QStringLiteral("Versie ");
    case Caption::FreeSoftware: return QStringLiteral("Vrije software voor twee spelers.");
    case Caption::Thanks:
        return QStringLiteral("Boter, kaas en eieren over het netwerk. Met dank aan "
                              "iedereen die meespeelde en meetestte.");
    case Caption::UnnamedPlayer: return QStringLiteral("speler");
    case Caption::PlayComputer: return QStringLiteral("Tegen de &computer");
    case Caption::LevelMenu: return QStringLiteral("&Niveau");
    case Caption::LevelEasy: return QStringLiteral("&Makkelijk");
    case Caption::LevelMedium: return QStringLiteral("&Gemiddeld");
    case Caption::LevelPerfect: return QStringLiteral("&Onverslaanbaar");
    case Caption::InternetReach: return QStringLiteral("Via &internet bereikbaar");
    case Caption::PlayerName: return QStringLiteral("&Naam op het netwerk...");
    case Caption::PlayerNameTitle: return QStringLiteral("Naam op het netwerk");
    case Caption::PlayerNamePrompt:
        return QStringLiteral("&Naam waaronder andere spelers op je netwerk je zien "
                              "(leeg: je gebruikersnaam):");
    case Caption::InviteRelay: return QStringLiteral("Uitnodigen via &relay...");
    case Caption::InviteTitle: return QStringLiteral("Uitnodigen via relay");
    case Caption::InvitePrompt:
        return QStringLiteral("Geef je partner deze code. Hij kiest Bestand > Verbinden... en typt de code "
                              "in waar het IP-adres gaat. Dit venster sluit zodra hij er is.");
    case Caption::GameCodeName: return QStringLiteral("Spelcode");
    case Caption::CancelInvitation: return QStringLiteral("&Annuleren");
    case Caption::PartnerListName: return QStringLiteral("Partners op het netwerk");
    case Caption::EmptyCell: return QStringLiteral("leeg");
    case Caption::OwnLine: return QStringLiteral("winnende rij");
    case Caption::PartnerLine: return QStringLiteral("winnende rij van de partner");
    case Caption::GameWonNews: return QStringLiteral("Je hebt gewonnen.");
    case Caption::GameLostNews: return QStringLiteral("Je hebt verloren.");
    case Caption::GameDrawnNews: return QStringLiteral("Gelijkspel.");
    case Caption::NewGameNews: return QStringLiteral("Nieuw spel.");
    case Caption::LinkLostNews: return QStringLiteral("Verbinding met de partner verbroken.");
    }
    return {};
}

namespace {

// Where each cell lies, row by row from the top-left.
QString cellPlace(game::CellIndex n)
{
    static const char* const places[] = {
        "linksboven", "middenboven", "rechtsboven",
        "linksmidden", "midden", "rechtsmidden",
        "linksonder", "middenonder", "rechtsonder",
    };
    return QString::fromLatin1(places[n - 1]);
}

}  // namespace

QString cellName(game::CellIndex n, const QString& content, game::CellColour colour)
{
    const QString shown = content.trimmed();
    // One pass over the pattern: typed text may hold a "%1" of its own.
    QString name = QStringLiteral("Vak %1, %2: %3")
                       .arg(QString::number(n), cellPlace(n),
                            shown.isEmpty() ? caption(Caption::EmptyCell) : shown);
    if (colour == game::CellColour::Green)
        name += QStringLiteral(", ") + caption(Caption::OwnLine);
    else if (colour == game::CellColour::Red)
        name += QStringLiteral(", ") + caption(Caption::PartnerLine);
    return name;
}

QString counterName(Caption label, int count)
{
    return caption(label) + QLatin1Char(' ') + QString::number(count);
}

QString partnerMoveNews(game::CellIndex n, const QString& mark)
{
    return QStringLiteral("De partner zet %1 in vak %2, %3.")
        .arg(mark.trimmed(), QString::number(n), cellPlace(n));
}

Caption levelCaption(game::Level level)
{
    switch (level) {
    case game::Level::Easy: return Caption::LevelEasy;
    case game::Level::Medium: return Caption::LevelMedium;
    case game::Level::Perfect: break;
    }
    return Caption::LevelPerfect;
}

QString computerStatus(game::Level level)
{
    return QStringLiteral("Tegen de computer (%1)")
        .arg(caption(levelCaption(level)).remove(QLatin1Char('&')));
}

std::string serviceName(const std::string& owner, const std::string& host)
{
    return owner + " op " + host;
}

namespace {

// What a partner types to reach the game server: the port only when it
// is not the one a bare address means.
QString reachableAddress(const std::string& host, std::uint16_t port)
{
    return QString::fromStdString(net::partnerAddressText({host, port}, link::kGamePort));
}

}  // namespace

QString internetText(const wan::ReachView& view, bool switchedOn)
{
    using wan::Reachability;
    if (!switchedOn)
        return QStringLiteral("Internet: uit");
    QStringList addresses;
    if (view.state == Reachability::Reachable)
        addresses << reachableAddress(view.publicAddress, view.gamePort);
    if (view.state != Reachability::Off && !view.ipv6Address.empty())
        addresses << reachableAddress(view.ipv6Address, link::kGamePort);
    if (!addresses.isEmpty())
        return QStringLiteral("Internet: ") + addresses.join(QStringLiteral(" of "));
    switch (view.state) {
    case Reachability::Off: return {};
    case Reachability::Searching: return QStringLiteral("Internet: router zoeken...");
    case Reachability::BehindAnotherNat: return QStringLiteral("Internet: niet bereikbaar (tweede router)");
    case Reachability::NoRouter: return QStringLiteral("Internet: geen router gevonden");
    case Reachability::Refused: return QStringLiteral("Internet: de router opent de poort niet");
    case Reachability::Reachable: break;
    }
    return {};
}

QString internetHelp(const wan::ReachView& view, bool switchedOn)
{
    using wan::Reachability;
    if (!switchedOn)
        return QStringLiteral("Bestand > Via internet bereikbaar zet het weer aan.");
    switch (view.state) {
    case Reachability::Reachable:
        return QStringLiteral("Geef je partner dit adres: hij kiest Verbinden... en typt het in.");
    case Reachability::BehindAnotherNat:
        return QStringLiteral(
            "Je router zit zelf achter een andere router (%1), dus vanaf internet kan niemand "
            "je bereiken. Wat helpt: laat je partner luisteren en maak zelf verbinding, "
            "speel via IPv6, nodig je partner uit via een relay (Bestand > Uitnodigen via "
            "relay...), of stel op de buitenste router poort 1200 in naar deze computer.")
            .arg(QString::fromStdString(view.publicAddress));
    case Reachability::NoRouter:
    case Reachability::Refused:
        return QStringLiteral(
            "Je router opent geen poort voor dit programma (UPnP of NAT-PMP staat uit of "
            "ontbreekt). Wat helpt: laat je partner luisteren en maak zelf verbinding, "
            "speel via IPv6, nodig je partner uit via een relay (Bestand > Uitnodigen via "
            "relay...), of stel op je router poort 1200 in naar deze computer.");
    case Reachability::Searching:
    case Reachability::Off: break;
    }
    return {};
}

}  // namespace vexmoor::ui
