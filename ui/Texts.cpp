/*
 * Turns the states, faults and labels that other layers pass as enums and small structs into the
 * text shown to the user. Most functions are a switch that picks a Dutch source string, has
 * Texts::tr look it up at the moment of the call and fills its %1 and %2. The longer texts are
 * built from shorter ones: cell names and news use cellPlace and caption, turnDescription rests on
 * waitingTip, and problemText on typedFaultText. No changing state is kept here, so a result
 * depends on the arguments and the installed translator; a text fetched before a translator is
 * installed stays Dutch until it is fetched again.
 */
#include "ui/Texts.h"

#include "link/GameLink.h"
#include "net/PartnerAddress.h"

#include <QCoreApplication>
#include <QStringList>

// Every word below is written in Dutch, the program's own language, and
// looked up in the translation the user's language chose (Language.h);
// "Texts" is their context in the translation files.
class Texts {
    // Gives the class a static tr() bound to the context "Texts", so the free functions below can
    // translate without a QObject. The context is part of the lookup key: if it is renamed here,
    // existing translations are no longer found and the Dutch text appears.
    Q_DECLARE_TR_FUNCTIONS(Texts)
};

namespace vexmoor::ui {

// The address is used by Connecting and ConnectedTo only; the other statuses ignore it, which is
// why the header can default it to empty.
QString statusText(game::Status status, const QString& address)
{
    switch (status) {
    case game::Status::Listening: return Texts::tr("Luisteren...");
    case game::Status::ListenFailed: return Texts::tr("Luisteren mislukt");
    case game::Status::Connecting: return Texts::tr("Verbinden met %1...").arg(address);
    case game::Status::ConnectedTo: return Texts::tr("Verbonden met: %1").arg(address);
    case game::Status::InternalError: return Texts::tr("500-Onbekende Interne Fout");
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point at
    // a status added without a text. Such a value would end up here and give an empty string. The
    // other switches in these functions follow the same pattern.
    return {};
}

// Each text is a fragment without a closing full stop, because it is set into another sentence:
// after ">>>kon niet verbinden: " or into RelayNotAddress, which adds its own full stop.
QString typedFaultText(net::AddressFault fault)
{
    using net::AddressFault;
    switch (fault) {
    case AddressFault::NoHost: return Texts::tr("er staat geen naam of IP-adres");
    case AddressFault::BadPort: return Texts::tr("een poort is een getal van 1 tot en met 65535");
    case AddressFault::UnclosedBracket: return Texts::tr("het haakje [ wordt niet gesloten met ]");
    case AddressFault::StrayBracket:
        return Texts::tr("een haakje staat verkeerd: alleen [IPv6-adres] of [IPv6-adres]:poort");
    case AddressFault::Blank: return Texts::tr("een adres heeft geen spaties of stuurtekens");
    case AddressFault::TooLong:
        // The limits are words only; nothing here measures the name. If the check that reports
        // TooLong changes its limits, this text and its translations must change with it.
        return Texts::tr("te lang voor een naam (hoogstens 253 tekens, 63 tussen twee punten)");
    case AddressFault::BadIPv4:
        return Texts::tr("geen IPv4-adres: dat zijn vier getallen van 0 tot en met 255 met punten ertussen");
    case AddressFault::NotGameCode: return Texts::tr("geen spelcode: codes hebben geen B, I, L, O, S of Z");
    }
    return {};
}

QString problemText(const link::Problem& problem)
{
    // A fault in the typed address takes precedence over the reason text; `typed` is dereferenced
    // only after the test shows it is set. Otherwise the reason is read as UTF-8, as fromStdString
    // does.
    const QString reason = problem.typed ? typedFaultText(*problem.typed) : QString::fromStdString(problem.reason);
    switch (problem.kind) {
    case link::Problem::Kind::CannotConnect: return Texts::tr(">>>kon niet verbinden: %1").arg(reason);
    case link::Problem::Kind::CannotListen:
        // Both values go into one arg() call, which fills the pattern in a single pass. With two
        // chained calls, a "%2" inside the first value would be taken for a placeholder. That form
        // of arg() takes strings, hence QString::number for the port.
        return Texts::tr("Kan niet luisteren op poort %1: %2").arg(QString::number(problem.port), reason);
    case link::Problem::Kind::HostingError:
        // On one line: each CR LF of the error text becomes one space.
        return QStringLiteral("500 ") + QString(reason).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    }
    return {};
}

// The reason is shown for Unreachable, Refused and Faulty; the other problems have a fixed text
// and ignore it.
QString relayProblemText(table::RelayProblem problem, const QString& reason)
{
    using table::RelayProblem;
    switch (problem) {
    case RelayProblem::NoRelay:
        // Menu paths are spelled out in these sentences, without the "&" that caption() has in
        // them. When a menu item such as RelaySettings or InviteRelay is reworded, the sentences
        // that name it must follow, in the translations too.
        return Texts::tr("Er is geen relay ingesteld. Kies Bestand > Relay instellen... en vul het adres in "
                         "van een relay die jij en je partner allebei gebruiken.");
    case RelayProblem::NoRelayThisRun:
        return Texts::tr("VEXMOOR_RELAY is voor dit spel gezet en noemt geen relay. Start het spel zonder "
                         "VEXMOOR_RELAY om de relay uit Bestand > Relay instellen... te gebruiken.");
    case RelayProblem::Unreachable: return Texts::tr("De relay is niet bereikbaar: %1").arg(reason);
    case RelayProblem::Refused: return Texts::tr("De relay weigert: %1").arg(reason);
    case RelayProblem::Closed:
        return Texts::tr("De relay verbrak de verbinding voordat je partner er was.");
    case RelayProblem::Faulty: return Texts::tr("De relay geeft niet door wat je partner stuurt: %1").arg(reason);
    case RelayProblem::WrongCode:
        return Texts::tr("Niemand wacht met deze code bij de relay. Klopt de code, en wacht je "
                              "partner nog (zijn venster met de code is open)?");
    case RelayProblem::Expired:
        return Texts::tr("Je partner is niet gekomen; de code geldt niet meer. Kies opnieuw "
                              "Uitnodigen via relay... voor een nieuwe code.");
    }
    return {};
}

QString socketErrorText(connection::SocketError error)
{
    // The number shown is the enumerator's own value, so renumbering SocketError changes what
    // users read and report. The cast is needed to pick arg()'s integer form for the enum.
    return Texts::tr("Asynchronous socket error %1").arg(static_cast<int>(error));
}

// Unlike statusText, this returns the patterns with %1 and %2 still in them; the caller fills them
// in.
QString chatText(ChatText text)
{
    switch (text) {
    // The marks end in a space, so that the chat line can follow directly. A translation has to
    // keep that space.
    case ChatText::OwnMark: return Texts::tr("Ik: ");
    case ChatText::UndeliveredMark: return Texts::tr("Ik (niet aangekomen): ");
    case ChatText::ReceivedMark: return Texts::tr("Partner: ");
    case ChatText::AddressLabel: return Texts::tr("Adres van de partner:");
    case ChatText::NoAddress: return Texts::tr("Vul eerst het adres van de partner in.");
    case ChatText::Connecting: return Texts::tr("Verbinden met %1...");
    case ChatText::Connected: return Texts::tr("Verbonden met %1");
    case ChatText::CannotConnect: return Texts::tr("Kan niet verbinden met %1: %2");
    case ChatText::RefusedHint:
        // Here %1 is a whole sentence, the CannotConnect text already filled in. That text ends
        // without a full stop because this pattern supplies it.
        return Texts::tr("%1. De partner luistert pas naar de chat als zijn chatvenster open is"
                         " of nadat hij \"Verbinding verbreken\" heeft gekozen.");
    case ChatText::Dropped:
        return Texts::tr("Verbinding met %1 verbroken. De volgende regel verbindt opnieuw.");
    case ChatText::NotListening: return Texts::tr("Antwoorden komen niet aan: %1");
    case ChatText::LogName: return Texts::tr("Chatgesprek");
    case ChatText::InputName: return Texts::tr("Bericht aan de partner");
    }
    return {};
}

// Menu texts are returned with their "&" still in place. Where a caption is shown or spoken
// outside a menu or label, the "&" has to be removed first, as computerStatus does.
QString caption(Caption caption)
{
    switch (caption) {
    // QStringLiteral instead of tr() keeps a text out of the translation files, so product names
    // and the marks X and O cannot differ between languages.
    case Caption::ProductName: return QStringLiteral("Vexmoor");
    case Caption::ApplicationName: return QStringLiteral("Quillon");
    case Caption::WonLabel: return Texts::tr("Gewonnen:");
    case Caption::LostLabel: return Texts::tr("Verloren:");
    case Caption::DrawnLabel: return Texts::tr("Gelijk:");
    case Caption::ConnectButtonTip: return Texts::tr("Verbinden...");
    case Caption::FileMenu: return Texts::tr("&Bestand");
    // The Alt letters within the file menu are all different: O, L, V, B, A, and further down I,
    // N, R and S. A new item needs a free letter, since Qt does not trigger an item directly when
    // two share one. Each translation needs its own set of distinct letters.
    case Caption::OpenChat: return Texts::tr("&Open Chatten");
    case Caption::Listen: return Texts::tr("&Luisteren");
    case Caption::Connect: return Texts::tr("&Verbinden...");
    case Caption::BreakLink: return Texts::tr("Verbinding ver&breken");
    case Caption::Exit: return Texts::tr("&Afsluiten");
    case Caption::GameMenu: return Texts::tr("&Spel");
    case Caption::ChooseX: return QStringLiteral("X");
    case Caption::ChooseO: return QStringLiteral("O");
    case Caption::NewGame: return Texts::tr("Nieuw Spel");
    case Caption::SoundMenu: return Texts::tr("&Geluid");
    case Caption::Mute: return Texts::tr("&Dempen");
    case Caption::HelpMenu: return Texts::tr("&Help");
    case Caption::About: return Texts::tr("&Over quillon");
    case Caption::AddressTitle: return Texts::tr("IP-adres");
    case Caption::AddressPrompt: return Texts::tr("Server om naar te verbinden: ");
    case Caption::Ok: return Texts::tr("OK");
    case Caption::Cancel: return Texts::tr("Cancel");
    case Caption::PartnerPlaying: return Texts::tr("speelt");
    case Caption::NoPartnerSearch: return Texts::tr("Automatisch zoeken niet beschikbaar");
    case Caption::AboutTitle: return Texts::tr("Over dit spel");
    case Caption::VersionPrefix: return Texts::tr("Versie ");
    case Caption::FreeSoftware: return Texts::tr("Vrije software voor twee spelers.");
    case Caption::Thanks:
        return Texts::tr("Boter, kaas en eieren over het netwerk. Met dank aan "
                              "iedereen die meespeelde en meetestte.");
    // Part of the name announced to the network, the same in every language.
    case Caption::UnnamedPlayer: return QStringLiteral("speler");
    case Caption::PlayComputer: return Texts::tr("Tegen de &computer");
    case Caption::LevelMenu: return Texts::tr("&Niveau");
    case Caption::LevelEasy: return Texts::tr("&Makkelijk");
    case Caption::LevelMedium: return Texts::tr("&Gemiddeld");
    case Caption::LevelPerfect: return Texts::tr("&Onverslaanbaar");
    case Caption::InternetReach: return Texts::tr("Via &internet bereikbaar");
    case Caption::PlayerName: return Texts::tr("&Naam op het netwerk...");
    case Caption::PlayerNameTitle: return Texts::tr("Naam op het netwerk");
    case Caption::PlayerNamePrompt:
        return Texts::tr("&Naam waaronder andere spelers op je netwerk je zien "
                              "(leeg: je gebruikersnaam):");
    case Caption::InviteRelay: return Texts::tr("Uitnodigen via &relay...");
    case Caption::InviteTitle: return Texts::tr("Uitnodigen via relay");
    case Caption::InvitePrompt:
        return Texts::tr("Geef je partner deze code. Hij kiest Bestand > Verbinden... en typt de code "
                              "in waar het IP-adres gaat. Dit venster sluit zodra hij er is.");
    case Caption::GameCodeName: return Texts::tr("Spelcode");
    case Caption::CancelInvitation: return Texts::tr("&Annuleren");
    case Caption::RelaySettings: return Texts::tr("Relay in&stellen...");
    case Caption::RelayTitle: return Texts::tr("Relay instellen");
    case Caption::RelayPrompt: return Texts::tr("&Adres van de relay:");
    case Caption::RelayHint:
        return Texts::tr("Een naam of IP-adres, met :poort als die niet %1 is. Jij en je partner "
                         "kiezen dezelfde relay; leeg is geen relay.");
    case Caption::RelayNotAddress: return Texts::tr("Dit is geen adres: %1.");
    case Caption::RelayFromEnvironment:
        return Texts::tr("Dit spel gebruikt VEXMOOR_RELAY=%1 zolang het loopt; wat je hier invult, "
                         "geldt vanaf een start zonder.");
    case Caption::PartnerListName: return Texts::tr("Partners op het netwerk");
    case Caption::EmptyCell: return Texts::tr("leeg");
    case Caption::OwnLine: return Texts::tr("winnende rij");
    case Caption::PartnerLine: return Texts::tr("winnende rij van de partner");
    case Caption::GameWonNews: return Texts::tr("Je hebt gewonnen.");
    case Caption::GameLostNews: return Texts::tr("Je hebt verloren.");
    case Caption::GameDrawnNews: return Texts::tr("Gelijkspel.");
    case Caption::NewGameNews: return Texts::tr("Nieuw spel.");
    case Caption::LinkLostNews: return Texts::tr("Verbinding met de partner verbroken.");
    case Caption::NotListeningNews:
        return Texts::tr("Luistert niet. Kies Bestand > Luisteren om een partner toe te laten.");
    case Caption::ChatArrivedNews: return Texts::tr("Nieuw chatbericht. Kies Bestand > Open Chatten om het te lezen.");
    case Caption::UnreadChat: return Texts::tr("Ongelezen chatberichten: kies Bestand > Open Chatten");
    case Caption::CloseWindow: return Texts::tr("&Sluiten");
    }
    return {};
}

namespace {

// Where each cell lies, row by row from the top-left.
QString cellPlace(game::CellIndex n)
{
    // QT_TRANSLATE_NOOP only marks a literal for the translation tools and leaves it in Dutch. The
    // table is built once, so translating its entries here would fix them in the language of the
    // first call. The context must match the one in Texts, or the lookup below fails.
    static const char* const places[] = {
        QT_TRANSLATE_NOOP("Texts", "linksboven"), QT_TRANSLATE_NOOP("Texts", "middenboven"),
        QT_TRANSLATE_NOOP("Texts", "rechtsboven"), QT_TRANSLATE_NOOP("Texts", "linksmidden"),
        QT_TRANSLATE_NOOP("Texts", "midden"), QT_TRANSLATE_NOOP("Texts", "rechtsmidden"),
        QT_TRANSLATE_NOOP("Texts", "linksonder"), QT_TRANSLATE_NOOP("Texts", "middenonder"),
        QT_TRANSLATE_NOOP("Texts", "rechtsonder"),
    };
    // Cells count from 1 and the table from 0: cell 1 reads places[0], "linksboven", and cell 9
    // reads places[8], "rechtsonder". The index is not checked, so n must lie between 1 and 9.
    return Texts::tr(places[n - 1]);
}

}  // namespace

// Builds the place and content first and then appends the line's owner. Cell 5 with "X" in green
// gives "Vak 5, midden: X, winnende rij"; colours other than green and red add nothing.
QString cellName(game::CellIndex n, const QString& content, game::CellColour colour)
{
    // Trimming first makes a cell that holds only spaces count as empty, so it is read as "leeg"
    // and not as silence.
    const QString shown = content.trimmed();
    // One pass over the pattern: typed text may hold a "%1" of its own.
    QString name = Texts::tr("Vak %1, %2: %3")
                       .arg(QString::number(n), cellPlace(n),
                            shown.isEmpty() ? caption(Caption::EmptyCell) : shown);
    if (colour == game::CellColour::Green)
        name += QStringLiteral(", ") + caption(Caption::OwnLine);
    else if (colour == game::CellColour::Red)
        name += QStringLiteral(", ") + caption(Caption::PartnerLine);
    return name;
}

// WonLabel with 3 gives "Gewonnen: 3". The label is used as it stands, so it should be a caption
// without "&".
QString counterName(Caption label, int count)
{
    return caption(label) + QLatin1Char(' ') + QString::number(count);
}

QString partnerMoveNews(game::CellIndex n, const QString& mark)
{
    // For cell 1 and mark "O" this reads "De partner zet O in vak 1, linksboven."
    return Texts::tr("De partner zet %1 in vak %2, %3.")
        .arg(mark.trimmed(), QString::number(n), cellPlace(n));
}

QString turnDescription(table::Turn turn, game::Symbol symbol)
{
    const QString mark = Texts::tr("Je speelt %1.").arg(symbol == game::Symbol::X ? QLatin1Char('X') : QLatin1Char('O'));
    const QString waiting = waitingTip(turn);
    // An empty tip is the sign that the player may move. A Turn value for which waitingTip has no
    // text would therefore be announced as "Je bent aan zet."
    return mark + QLatin1Char(' ') + (waiting.isEmpty() ? Texts::tr("Je bent aan zet.") : waiting);
}

QString waitingTip(table::Turn turn)
{
    using table::Turn;
    switch (turn) {
    // Leaves the switch for the empty string at the end, which turnDescription relies on.
    case Turn::Yours: break;
    case Turn::PartnersMove:
        return Texts::tr("Je wacht op de zet van je partner. Wacht hij ook op jou, kies dan Spel > X "
                         "om zelf te beginnen.");
    case Turn::ComputersMove: return Texts::tr("Je wacht op de zet van de computer.");
    case Turn::NobodysMove:
        return Texts::tr("Je wacht op een zet, maar er is geen partner. Kies Spel > X om zelf te beginnen.");
    case Turn::YourNewGame: return Texts::tr("Het spel is uit. Kies Spel > Nieuw Spel voor het volgende.");
    case Turn::PartnersNewGame: return Texts::tr("Het spel is uit. Je wacht tot je partner een nieuw spel begint.");
    case Turn::ComputersNewGame:
        return Texts::tr("De computer heeft gewonnen en begint zo een nieuw spel. Klik op een leeg vak "
                         "om meteen verder te gaan.");
    case Turn::NoNewGame:
        return Texts::tr("Het spel is uit. Een nieuw spel begint als een partner verbindt, of kies "
                         "Spel > Tegen de computer.");
    }
    return {};
}

Caption levelCaption(game::Level level)
{
    switch (level) {
    case game::Level::Easy: return Caption::LevelEasy;
    case game::Level::Medium: return Caption::LevelMedium;
    // Perfect shares the final return with any value outside the enum, because Caption has no
    // empty member to fall back on.
    case game::Level::Perfect: break;
    }
    return Caption::LevelPerfect;
}

QString computerStatus(game::Level level)
{
    // The level's name is borrowed from its menu item and stripped of the Alt mark: Medium gives
    // "&Gemiddeld" and so "Tegen de computer (Gemiddeld)". remove() works on the temporary string,
    // so nothing else is altered.
    return Texts::tr("Tegen de computer (%1)")
        .arg(caption(levelCaption(level)).remove(QLatin1Char('&')));
}

std::string serviceName(const std::string& owner, const std::string& host)
{
    // Joined without tr(), so the name is the same whatever language this copy runs in: "speler"
    // and "pc1" give "speler op pc1".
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

// Addresses that can be given out come first; the state is put into words only when there are
// none.
QString internetText(const wan::ReachView& view, bool switchedOn)
{
    using wan::Reachability;
    if (!switchedOn)
        return Texts::tr("Internet: uit");
    QStringList addresses;
    if (view.state == Reachability::Reachable)
        addresses << reachableAddress(view.publicAddress, view.gamePort);
    // The IPv6 address does not depend on the router's answer: in every state but Off it is listed
    // if known. With NoRouter and an IPv6 address, the panel therefore shows that address and not
    // "geen router gevonden". It is paired with kGamePort, while view.gamePort belongs to the
    // public address.
    if (view.state != Reachability::Off && !view.ipv6Address.empty())
        addresses << reachableAddress(view.ipv6Address, link::kGamePort);
    // The second argument of tr() tells translators what " of " means, and it is part of the
    // lookup key, so changing it loses the translation. Two addresses A and B read "Internet: A of
    // B"; a single one appears without the separator.
    if (!addresses.isEmpty())
        return Texts::tr("Internet: %1").arg(addresses.join(Texts::tr(" of ", "between two addresses")));
    switch (view.state) {
    case Reachability::Off: return {};
    case Reachability::Searching: return Texts::tr("Internet: router zoeken...");
    case Reachability::BehindAnotherNat: return Texts::tr("Internet: niet bereikbaar (tweede router)");
    case Reachability::NoRouter: return Texts::tr("Internet: geen router gevonden");
    case Reachability::Refused: return Texts::tr("Internet: de router opent de poort niet");
    // Reachable has always put an address in the list and returned above; the case is here to keep
    // the switch complete.
    case Reachability::Reachable: break;
    }
    return {};
}

// The state alone chooses the tooltip; the IPv6 address is not consulted. A panel that shows just
// an IPv6 address can thus carry the advice for NoRouter or Refused.
QString internetHelp(const wan::ReachView& view, bool switchedOn)
{
    using wan::Reachability;
    if (!switchedOn)
        return Texts::tr("Niet bereikbaar vanaf internet. Zet Bestand > Via internet bereikbaar "
                         "aan om een partner op internet te laten verbinden.");
    switch (view.state) {
    case Reachability::Reachable:
        return Texts::tr("Geef je partner dit adres: hij kiest Verbinden... en typt het in.");
    case Reachability::BehindAnotherNat:
        // Port 1200 is written out in this text and the next, and in their translations, so it
        // does not follow link::kGamePort by itself.
        return Texts::tr(
            "Je router zit zelf achter een andere router (%1), dus vanaf internet kan niemand "
            "je bereiken. Wat helpt: laat je partner luisteren en maak zelf verbinding, "
            "speel via IPv6, nodig je partner uit via een relay (Bestand > Uitnodigen via "
            "relay...), of stel op de buitenste router poort 1200 in naar deze computer.")
            .arg(QString::fromStdString(view.publicAddress));
    // Without a router that answers or with one that refuses, the player has the same ways out, so
    // both states share one text.
    case Reachability::NoRouter:
    case Reachability::Refused:
        return Texts::tr(
            "Je router opent geen poort voor dit programma (UPnP of NAT-PMP staat uit of "
            "ontbreekt). Wat helpt: laat je partner luisteren en maak zelf verbinding, "
            "speel via IPv6, nodig je partner uit via een relay (Bestand > Uitnodigen via "
            "relay...), of stel op je router poort 1200 in naar deze computer.");
    // No tooltip while the search still runs or when nothing is asked of the router.
    case Reachability::Searching:
    case Reachability::Off: break;
    }
    return {};
}

QString notListeningText() { return Texts::tr("Luistert niet"); }

// NotListeningNews in caption() says this sentence and the panel's text in one string of its own.
// The three are translated separately, so a new wording has to be made in each.
QString notListeningHelp() { return Texts::tr("Kies Bestand > Luisteren om een partner toe te laten."); }

}  // namespace vexmoor::ui
