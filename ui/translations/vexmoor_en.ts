<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="nl">
<context>
    <name>Texts</name>
    <message>
        <source>Luisteren...</source>
        <translation>Listening...</translation>
    </message>
    <message>
        <source>Luisteren mislukt</source>
        <translation>Listening failed</translation>
    </message>
    <message>
        <source>Verbinden met %1...</source>
        <translation>Connecting to %1...</translation>
    </message>
    <message>
        <source>Verbonden met: %1</source>
        <translation>Connected to: %1</translation>
    </message>
    <message>
        <source>500-Onbekende Interne Fout</source>
        <translation>500-Unknown Internal Error</translation>
    </message>
    <message>
        <source>&gt;&gt;&gt;kon niet verbinden: %1</source>
        <translation>&gt;&gt;&gt;could not connect: %1</translation>
    </message>
    <message>
        <source>Kan niet luisteren op poort %1: %2</source>
        <translation>Cannot listen on port %1: %2</translation>
    </message>
    <message>
        <source>De relay is niet bereikbaar: %1</source>
        <translation>The relay cannot be reached: %1</translation>
    </message>
    <message>
        <source>De relay weigert: %1</source>
        <translation>The relay refuses: %1</translation>
    </message>
    <message>
        <source>De relay verbrak de verbinding voordat je partner er was.</source>
        <translation>The relay closed the connection before your partner came.</translation>
    </message>
    <message>
        <source>Niemand wacht met deze code bij de relay. Klopt de code, en wacht je partner nog (zijn venster met de code is open)?</source>
        <translation>Nobody is waiting at the relay with this code. Is the code right, and is your partner still waiting (with the window showing the code open)?</translation>
    </message>
    <message>
        <source>Je partner is niet gekomen; de code geldt niet meer. Kies opnieuw Uitnodigen via relay... voor een nieuwe code.</source>
        <translation>Your partner did not come; the code is no longer valid. Choose Invite via Relay... again for a new code.</translation>
    </message>
    <message>
        <source>Asynchronous socket error %1</source>
        <translation>Asynchronous socket error %1</translation>
    </message>
    <message>
        <source>Ik: </source>
        <translation>Me: </translation>
    </message>
    <message>
        <source>Partner: </source>
        <translation>Partner: </translation>
    </message>
    <message>
        <source>Adres van de partner:</source>
        <translation>Partner&apos;s address:</translation>
    </message>
    <message>
        <source>Vul eerst het adres van de partner in.</source>
        <translation>Fill in the partner&apos;s address first.</translation>
    </message>
    <message>
        <source>Verbonden met %1</source>
        <translation>Connected to %1</translation>
    </message>
    <message>
        <source>Kan niet verbinden met %1: %2</source>
        <translation>Cannot connect to %1: %2</translation>
    </message>
    <message>
        <source>%1. De partner luistert pas naar de chat als zijn chatvenster open is of nadat hij &quot;Verbinding verbreken&quot; heeft gekozen.</source>
        <translation>%1. The partner listens for the chat only while the chat window is open or after choosing &quot;Disconnect&quot;.</translation>
    </message>
    <message>
        <source>Verbinding met %1 verbroken. De volgende regel verbindt opnieuw.</source>
        <translation>The connection to %1 was lost. The next line connects again.</translation>
    </message>
    <message>
        <source>Antwoorden komen niet aan: %1</source>
        <translation>Replies cannot arrive: %1</translation>
    </message>
    <message>
        <source>Chatgesprek</source>
        <translation>Chat conversation</translation>
    </message>
    <message>
        <source>Bericht aan de partner</source>
        <translation>Message to the partner</translation>
    </message>
    <message>
        <source>Gewonnen:</source>
        <translation>Won:</translation>
    </message>
    <message>
        <source>Verloren:</source>
        <translation>Lost:</translation>
    </message>
    <message>
        <source>Gelijk:</source>
        <translation>Tied:</translation>
    </message>
    <message>
        <source>Verbinden...</source>
        <translation>Connect...</translation>
    </message>
    <message>
        <source>&amp;Bestand</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>&amp;Open Chatten</source>
        <translation>&amp;Open Chat</translation>
    </message>
    <message>
        <source>&amp;Luisteren</source>
        <translation>&amp;Listen</translation>
    </message>
    <message>
        <source>&amp;Verbinden...</source>
        <translation>&amp;Connect...</translation>
    </message>
    <message>
        <source>Verbinding ver&amp;breken</source>
        <translation>&amp;Disconnect</translation>
    </message>
    <message>
        <source>&amp;Afsluiten</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Spel</source>
        <translation>&amp;Game</translation>
    </message>
    <message>
        <source>Nieuw Spel</source>
        <translation>New Game</translation>
    </message>
    <message>
        <source>&amp;Geluid</source>
        <translation>&amp;Sound</translation>
    </message>
    <message>
        <source>&amp;Dempen</source>
        <translation>&amp;Mute</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Over quillon</source>
        <translation>&amp;About Quillon</translation>
    </message>
    <message>
        <source>IP-adres</source>
        <translation>IP Address</translation>
    </message>
    <message>
        <source>Server om naar te verbinden: </source>
        <translation>Server to connect to: </translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>speelt</source>
        <translation>playing</translation>
    </message>
    <message>
        <source>Automatisch zoeken niet beschikbaar</source>
        <translation>Automatic search not available</translation>
    </message>
    <message>
        <source>Over dit spel</source>
        <translation>About This Game</translation>
    </message>
    <message>
        <source>Versie </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>Vrije software voor twee spelers.</source>
        <translation>Free software for two players.</translation>
    </message>
    <message>
        <source>Boter, kaas en eieren over het netwerk. Met dank aan iedereen die meespeelde en meetestte.</source>
        <translation>Noughts and crosses over the network. With thanks to everyone who played and tested along.</translation>
    </message>
    <message>
        <source>Tegen de &amp;computer</source>
        <translation>Against the &amp;Computer</translation>
    </message>
    <message>
        <source>&amp;Niveau</source>
        <translation>&amp;Level</translation>
    </message>
    <message>
        <source>&amp;Makkelijk</source>
        <translation>&amp;Easy</translation>
    </message>
    <message>
        <source>&amp;Gemiddeld</source>
        <translation>&amp;Medium</translation>
    </message>
    <message>
        <source>&amp;Onverslaanbaar</source>
        <translation>&amp;Unbeatable</translation>
    </message>
    <message>
        <source>Via &amp;internet bereikbaar</source>
        <translation>Reachable from the &amp;Internet</translation>
    </message>
    <message>
        <source>&amp;Naam op het netwerk...</source>
        <translation>&amp;Name on the Network...</translation>
    </message>
    <message>
        <source>&amp;Sluiten</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Naam op het netwerk</source>
        <translation>Name on the Network</translation>
    </message>
    <message>
        <source>&amp;Naam waaronder andere spelers op je netwerk je zien (leeg: je gebruikersnaam):</source>
        <translation>&amp;Name other players on your network see you by (empty: your login name):</translation>
    </message>
    <message>
        <source>Uitnodigen via &amp;relay...</source>
        <translation>Invite via &amp;Relay...</translation>
    </message>
    <message>
        <source>Uitnodigen via relay</source>
        <translation>Invite via Relay</translation>
    </message>
    <message>
        <source>Geef je partner deze code. Hij kiest Bestand &gt; Verbinden... en typt de code in waar het IP-adres gaat. Dit venster sluit zodra hij er is.</source>
        <translation>Give your partner this code. Your partner chooses File &gt; Connect... and types the code where the IP address goes. This window closes as soon as your partner is there.</translation>
    </message>
    <message>
        <source>Spelcode</source>
        <translation>Game code</translation>
    </message>
    <message>
        <source>&amp;Annuleren</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Partners op het netwerk</source>
        <translation>Partners on the network</translation>
    </message>
    <message>
        <source>leeg</source>
        <translation>empty</translation>
    </message>
    <message>
        <source>winnende rij</source>
        <translation>winning line</translation>
    </message>
    <message>
        <source>winnende rij van de partner</source>
        <translation>partner&apos;s winning line</translation>
    </message>
    <message>
        <source>Je hebt gewonnen.</source>
        <translation>You won.</translation>
    </message>
    <message>
        <source>Je hebt verloren.</source>
        <translation>You lost.</translation>
    </message>
    <message>
        <source>Gelijkspel.</source>
        <translation>Draw.</translation>
    </message>
    <message>
        <source>Nieuw spel.</source>
        <translation>New game.</translation>
    </message>
    <message>
        <source>Verbinding met de partner verbroken.</source>
        <translation>The connection to the partner was lost.</translation>
    </message>
    <message>
        <source>Luistert niet. Kies Bestand &gt; Luisteren om een partner toe te laten.</source>
        <translation>Not listening. Choose File &gt; Listen to let a partner in.</translation>
    </message>
    <message>
        <source>Nieuw chatbericht. Kies Bestand &gt; Open Chatten om het te lezen.</source>
        <translation>New chat message. Choose File &gt; Open Chat to read it.</translation>
    </message>
    <message>
        <source>Ongelezen chatberichten: kies Bestand &gt; Open Chatten</source>
        <translation>Unread chat messages: choose File &gt; Open Chat</translation>
    </message>
    <message>
        <source>Je speelt %1.</source>
        <translation>You play %1.</translation>
    </message>
    <message>
        <source>Je bent aan zet.</source>
        <translation>Your turn.</translation>
    </message>
    <message>
        <source>Je wacht op de zet van je partner. Wacht hij ook op jou, kies dan Spel &gt; X om zelf te beginnen.</source>
        <translation>Waiting for your partner&apos;s move. If your partner is waiting for you too, choose Game &gt; X to start yourself.</translation>
    </message>
    <message>
        <source>Je wacht op de zet van de computer.</source>
        <translation>Waiting for the computer&apos;s move.</translation>
    </message>
    <message>
        <source>Je wacht op een zet, maar er is geen partner. Kies Spel &gt; X om zelf te beginnen.</source>
        <translation>Waiting for a move, but there is no partner. Choose Game &gt; X to start yourself.</translation>
    </message>
    <message>
        <source>Het spel is uit. Kies Spel &gt; Nieuw Spel voor het volgende.</source>
        <translation>The game is over. Choose Game &gt; New Game for the next one.</translation>
    </message>
    <message>
        <source>Het spel is uit. Je wacht tot je partner een nieuw spel begint.</source>
        <translation>The game is over. Waiting for your partner to start a new game.</translation>
    </message>
    <message>
        <source>De computer heeft gewonnen en begint zo een nieuw spel. Klik op een leeg vak om meteen verder te gaan.</source>
        <translation>The computer won and starts a new game in a moment. Click an empty square to go on at once.</translation>
    </message>
    <message>
        <source>Het spel is uit. Een nieuw spel begint als een partner verbindt, of kies Spel &gt; Tegen de computer.</source>
        <translation>The game is over. A new game starts when a partner connects, or choose Game &gt; Against the Computer.</translation>
    </message>
    <message>
        <source>linksboven</source>
        <translation>top left</translation>
    </message>
    <message>
        <source>middenboven</source>
        <translation>top centre</translation>
    </message>
    <message>
        <source>rechtsboven</source>
        <translation>top right</translation>
    </message>
    <message>
        <source>linksmidden</source>
        <translation>middle left</translation>
    </message>
    <message>
        <source>midden</source>
        <translation>centre</translation>
    </message>
    <message>
        <source>rechtsmidden</source>
        <translation>middle right</translation>
    </message>
    <message>
        <source>linksonder</source>
        <translation>bottom left</translation>
    </message>
    <message>
        <source>middenonder</source>
        <translation>bottom centre</translation>
    </message>
    <message>
        <source>rechtsonder</source>
        <translation>bottom right</translation>
    </message>
    <message>
        <source>Vak %1, %2: %3</source>
        <translation>Cell %1, %2: %3</translation>
    </message>
    <message>
        <source>De partner zet %1 in vak %2, %3.</source>
        <translation>The partner puts %1 in cell %2, %3.</translation>
    </message>
    <message>
        <source>Tegen de computer (%1)</source>
        <translation>Against the computer (%1)</translation>
    </message>
    <message>
        <source>Internet: uit</source>
        <translation>Internet: off</translation>
    </message>
    <message>
        <source>Luistert niet</source>
        <translation>Not listening</translation>
    </message>
    <message>
        <source>Kies Bestand &gt; Luisteren om een partner toe te laten.</source>
        <translation>Choose File &gt; Listen to let a partner in.</translation>
    </message>
    <message>
        <source>Internet: %1</source>
        <translation>Internet: %1</translation>
    </message>
    <message>
        <source> of </source>
        <comment>between two addresses</comment>
        <translation> or </translation>
    </message>
    <message>
        <source>Internet: router zoeken...</source>
        <translation>Internet: looking for the router...</translation>
    </message>
    <message>
        <source>Internet: niet bereikbaar (tweede router)</source>
        <translation>Internet: not reachable (second router)</translation>
    </message>
    <message>
        <source>Internet: geen router gevonden</source>
        <translation>Internet: no router found</translation>
    </message>
    <message>
        <source>Internet: de router opent de poort niet</source>
        <translation>Internet: the router does not open the port</translation>
    </message>
    <message>
        <source>Niet bereikbaar vanaf internet. Zet Bestand &gt; Via internet bereikbaar aan om een partner op internet te laten verbinden.</source>
        <translation>Not reachable from the internet. Turn on File &gt; Reachable from the Internet to let a partner on the internet connect.</translation>
    </message>
    <message>
        <source>Geef je partner dit adres: hij kiest Verbinden... en typt het in.</source>
        <translation>Give your partner this address: your partner chooses Connect... and types it in.</translation>
    </message>
    <message>
        <source>Je router zit zelf achter een andere router (%1), dus vanaf internet kan niemand je bereiken. Wat helpt: laat je partner luisteren en maak zelf verbinding, speel via IPv6, nodig je partner uit via een relay (Bestand &gt; Uitnodigen via relay...), of stel op de buitenste router poort 1200 in naar deze computer.</source>
        <translation>Your router is itself behind another router (%1), so nobody on the internet can reach you. What helps: let your partner listen and connect yourself, play over IPv6, invite your partner through a relay (File &gt; Invite via Relay...), or set up port 1200 to this computer on the outer router.</translation>
    </message>
    <message>
        <source>Je router opent geen poort voor dit programma (UPnP of NAT-PMP staat uit of ontbreekt). Wat helpt: laat je partner luisteren en maak zelf verbinding, speel via IPv6, nodig je partner uit via een relay (Bestand &gt; Uitnodigen via relay...), of stel op je router poort 1200 in naar deze computer.</source>
        <translation>Your router opens no port for this program (UPnP or NAT-PMP is off or missing). What helps: let your partner listen and connect yourself, play over IPv6, invite your partner through a relay (File &gt; Invite via Relay...), or set up port 1200 to this computer on your router.</translation>
    </message>
    <message>
        <source>De relay geeft niet door wat je partner stuurt: %1</source>
        <translation>The relay does not pass on what your partner sends: %1</translation>
    </message>
    <message>
        <source>Ik (niet aangekomen): </source>
        <translation>Me (not delivered): </translation>
    </message>
    <message>
        <source>er staat geen naam of IP-adres</source>
        <translation>no name or IP address is given</translation>
    </message>
    <message>
        <source>een poort is een getal van 1 tot en met 65535</source>
        <translation>a port is a number from 1 to 65535</translation>
    </message>
    <message>
        <source>het haakje [ wordt niet gesloten met ]</source>
        <translation>the bracket [ is not closed with ]</translation>
    </message>
    <message>
        <source>een haakje staat verkeerd: alleen [IPv6-adres] of [IPv6-adres]:poort</source>
        <translation>a bracket is out of place: only [IPv6 address] or [IPv6 address]:port</translation>
    </message>
    <message>
        <source>een adres heeft geen spaties of stuurtekens</source>
        <translation>an address has no spaces or control characters</translation>
    </message>
    <message>
        <source>te lang voor een naam (hoogstens 253 tekens, 63 tussen twee punten)</source>
        <translation>too long for a name (at most 253 characters, 63 between two dots)</translation>
    </message>
    <message>
        <source>geen IPv4-adres: dat zijn vier getallen van 0 tot en met 255 met punten ertussen</source>
        <translation>not an IPv4 address: that is four numbers from 0 to 255 with dots between them</translation>
    </message>
    <message>
        <source>geen spelcode: codes hebben geen B, I, L, O, S of Z</source>
        <translation>not a game code: codes have no B, I, L, O, S or Z</translation>
    </message>
    <message>
        <source>Er is geen relay ingesteld. Kies Bestand &gt; Relay instellen... en vul het adres in van een relay die jij en je partner allebei gebruiken.</source>
        <translation>No relay is set. Choose File &gt; Relay Server... and fill in the address of a relay that you and your partner both use.</translation>
    </message>
    <message>
        <source>VEXMOOR_RELAY is voor dit spel gezet en noemt geen relay. Start het spel zonder VEXMOOR_RELAY om de relay uit Bestand &gt; Relay instellen... te gebruiken.</source>
        <translation>VEXMOOR_RELAY is set for this game and names no relay. Start the game without VEXMOOR_RELAY to use the relay set in File &gt; Relay Server...</translation>
    </message>
    <message>
        <source>Relay in&amp;stellen...</source>
        <translation>Relay &amp;Server...</translation>
    </message>
    <message>
        <source>Relay instellen</source>
        <translation>Relay Server</translation>
    </message>
    <message>
        <source>&amp;Adres van de relay:</source>
        <translation>&amp;Address of the relay:</translation>
    </message>
    <message>
        <source>Een naam of IP-adres, met :poort als die niet %1 is. Jij en je partner kiezen dezelfde relay; leeg is geen relay.</source>
        <translation>A name or IP address, with :port when it is not %1. You and your partner choose the same relay; empty is none.</translation>
    </message>
    <message>
        <source>Dit is geen adres: %1.</source>
        <translation>Not an address: %1.</translation>
    </message>
    <message>
        <source>Dit spel gebruikt VEXMOOR_RELAY=%1 zolang het loopt; wat je hier invult, geldt vanaf een start zonder.</source>
        <translation>This game uses VEXMOOR_RELAY=%1 while it runs; what you set here counts from a start without it.</translation>
    </message>
</context>
</TS>
