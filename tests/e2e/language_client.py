"""The window's words in the language of the user's locale, as a screen
reader reads them.

Copies of the program are started one after the other, each in a locale of
its own, on the private display and accessibility bus of atspi.py,
and read through AT-SPI. Two are read everywhere a person or a screen
reader meets words: LANG=C (Dutch, word for word as the window has always
shown them) and LANG=en_US.UTF-8 (English, and not one Dutch word). That
is the menu bar and every menu and item with its access key (each menu
opened by Alt and its letter), the counters, the status panel, the
internet panel and its tooltip, the cells, a cell's context menu (Qt's own
words), and the dialogs the keys open: the address dialog, the name on the
network, the About box, the relay invitation with the message box that
ends it (the "relay" is a socket of the test's own on loopback that takes
the connection and closes it), and last the chat panel. The other locales
only show which language the program chose, with Qt's words and a box:
the menu bar, the context menu, and the box the relay invitation opens
when no relay is set (none is, for them).

usage: /usr/bin/python3 language_client.py PROGRAM WORKDIR
"""

import os
import re
import signal
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi import Reader, cell_name, check_names, run  # noqa: E402
from xsession import Failure  # noqa: E402

TITLE = "Vexmoor"
NL, EN = 0, 1
LANGUAGES = ("Dutch", "English")

# Each word as (Dutch, English); None where the English wording is not
# fixed here (a wording of the translator's own: it is only checked for
# Dutch words). "&" marks the access key.
FILE = ("&Bestand", "&File")
OPEN_CHAT = ("&Open Chatten", "&Open Chat")
CONNECT = ("&Verbinden...", "&Connect...")
INVITE = ("Uitnodigen via &relay...", "Invite via &Relay...")
RELAY = ("Relay in&stellen...", "Relay &Server...")
PLAYER_NAME = ("&Naam op het netwerk...", "&Name on the Network...")
GAME = ("&Spel", "&Game")
LEVEL = ("&Niveau", "&Level")
HELP = ("&Help", "&Help")
ABOUT = ("&Over quillon", "&About Quillon")
# The menus in their order, each with its items in theirs; an item with a
# list is a submenu.
MENUS = [
    (FILE, [OPEN_CHAT, ("&Luisteren", "&Listen"), CONNECT, INVITE, RELAY,
            ("Verbinding ver&breken", "&Disconnect"),
            ("Via &internet bereikbaar", "Reachable from the &Internet"), PLAYER_NAME,
            ("&Afsluiten", "E&xit")]),
    (GAME, [("X", "X"), ("O", "O"), ("Nieuw Spel", "New Game"),
            ("Tegen de &computer", "Against the &Computer"),
            (LEVEL, [("&Makkelijk", "&Easy"), ("&Gemiddeld", "&Medium"),
                     ("&Onverslaanbaar", "&Unbeatable")])]),
    (("&Geluid", "&Sound"), [("&Dempen", "&Mute")]),
    (HELP, [ABOUT]),
]
# Qt's bridge reports an item's shortcut, where it has one, as its key
# binding instead of its access key.
SHORTCUTS = {"&Afsluiten": "ctrl+q", "Nieuw Spel": "ctrl+n"}
# What the main window shows a screen reader, by name, at the start.
LISTENING = ("Luisteren...", "Listening...")
INTERNET_OFF = ("Internet: uit", "Internet: off")
WINDOW = [("Gewonnen:", "Won:"), ("Verloren:", "Lost:"), ("Gelijk:", "Tied:"),
          ("Gewonnen: 0", "Won: 0"), ("Verloren: 0", "Lost: 0"), ("Gelijk: 0", "Tied: 0"),
          LISTENING, INTERNET_OFF, ("Verbinden...", "Connect...")] + [(cell_name(n), None) for n in range(1, 10)]
# The chat panel's controls: the log, the line, the partner's address.
CHAT_PANEL = [("Chatgesprek", None), ("Bericht aan de partner", None), ("Adres van de partner:", None)]
INTERNET_TIP = ("Internet: uit\nNiet bereikbaar vanaf internet. Zet Bestand > Via internet bereikbaar "
                "aan om een partner op internet te laten verbinden.",
                "Internet: off\nNot reachable from the internet. Turn on File > Reachable from the "
                "Internet to let a partner on the internet connect.")
# A cell's context menu is Qt's own (Debian's qtbase_nl.qm for Dutch).
CELL_MENU = [("Ongedaan maken", "Undo"), ("Opnieuw", "Redo"), ("Knippen", "Cut"),
             ("Kopiëren", "Copy"), ("Plakken", "Paste"), ("Verwijderen", "Delete"),
             ("Alles selecteren", "Select All")]
OK, CANCEL = ("OK", "OK"), ("Cancel", "Cancel")
# The dialogs reached by keys: the menu and item that open it, its title,
# and names it must hold.
DIALOGS = [
    (FILE, CONNECT, ("IP-adres", "IP Address"),
     [("Server om naar te verbinden: ", "Server to connect to: "), OK, CANCEL]),
    (FILE, PLAYER_NAME, ("Naam op het netwerk", "Name on the Network"), [OK, CANCEL]),
    (FILE, RELAY, ("Relay instellen", "Relay Server"),
     [("Adres van de relay:", "Address of the relay:"), OK, CANCEL]),
    (HELP, ABOUT, ("Over dit spel", "About This Game"),
     [("Vexmoor", "Vexmoor"), ("Vrije software voor twee spelers.", None), OK]),
]
INVITATION = (("Uitnodigen via relay", "Invite via Relay"),
              [("Spelcode", None), ("Annuleren", None)])
# The box when the relay closes the connection before the partner came,
# and the one when no relay is set.
RELAY_CLOSED = (("Quillon", "Quillon"), [("De relay verbrak de verbinding voordat je partner er was.", None), OK])
NO_RELAY = (("Quillon", "Quillon"), [
    ("Er is geen relay ingesteld. Kies Bestand > Relay instellen... en vul het adres in "
     "van een relay die jij en je partner allebei gebruiken.", None), OK])

# The Dutch words of the window, its dialogs and what a screen reader is
# told there; none of them is an English word, so an English window that
# shows one shows Dutch.
DUTCH = frozenset("""
    gewonnen verloren gelijk bestand chatten luisteren verbinden verbinding verbreken
    verbonden bereikbaar naam op het netwerk uitnodigen afsluiten spel nieuw tegen de
    niveau makkelijk gemiddeld onverslaanbaar geluid dempen dit adres om naar te mislukt
    uit vak leeg linksboven middenboven rechtsboven linksmidden midden rechtsmidden
    linksonder middenonder rechtsonder winnende rij versie vrije twee spelers boter kaas
    chatgesprek bericht van eieren dank iedereen meespeelde meetestte waaronder andere
    je zien gebruikersnaam geef deze hij kiest typt waar gaat venster sluit zodra
    spelcode annuleren verbrak voordat zet weer aan automatisch zoeken niet beschikbaar
    speelt ongedaan maken opnieuw knippen kopiëren plakken verwijderen alles selecteren
    vanaf laten een ingesteld poort jij allebei gebruiken
""".split())

# How a locale is chosen, as gettext does: LANGUAGE (a list, first
# language with words first) counts only when the locale is not C or
# POSIX; the locale is the first of LC_ALL, LC_MESSAGES and LANG set and
# not empty. The first two are read everywhere, the others only for which
# language is chosen.
CASES = [
    ({"LANG": "C"}, NL, True),
    ({"LANG": "en_US.UTF-8"}, EN, True),
    ({"LANG": "nl_NL.UTF-8", "LANGUAGE": "en:nl"}, EN, False),
    ({"LANG": "en_US.UTF-8", "LANGUAGE": "nl"}, NL, False),
    ({"LANG": "nl_NL.UTF-8", "LANGUAGE": "fr:en"}, EN, False),
    ({"LANG": "C", "LANGUAGE": "en"}, NL, False),
    ({"LANG": "en_GB.UTF-8", "LC_ALL": "POSIX"}, NL, False),
    ({"LANG": "nl_NL.UTF-8", "LC_MESSAGES": "en_GB.UTF-8"}, EN, False),
    ({"LANG": "en_US.UTF-8", "LC_ALL": "", "LC_MESSAGES": ""}, EN, False),
]


def plain(text):
    """A caption as a screen reader reads it: without its access key mark."""
    return text.replace("&", "")


def letter(text):
    """The access key of a caption: the letter after "&", or nothing."""
    at = text.find("&")
    return text[at + 1].lower() if at >= 0 else ""


def access_key(text):
    """The key binding a screen reader reports for an item."""
    return f"alt+{letter(text)}" if letter(text) else ""


def dutch_in(text):
    return sorted({w for w in re.findall(r"[^\W\d_]+", text.lower()) if w in DUTCH})


def children(node):
    return [c for c in (node.getChildAtIndex(i) for i in range(node.childCount)) if c is not None]


def texts(node):
    """Every name and description in node and below it."""
    found = [t for t in (node.name, node.description) if t]
    for child in children(node):
        found += texts(child)
    return found


class Copy:
    """One copy in one locale, read as a screen reader reads it, keeping
    every text it was read to show."""

    def __init__(self, session, program, workdir, label, locale, language, relay):
        self.session, self.language = session, language
        cwd = os.path.join(workdir, label)
        os.makedirs(cwd)
        # The copy's relay, if it has one: it takes the copy's connections
        # (the game's and the chat's) and says nothing until the test hangs up.
        self.relay = socket.create_server(("127.0.0.1", 0)) if relay else None
        # As with a screen reader running: the copy serves the bus.
        env = dict(locale, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        if relay:
            env["VEXMOOR_RELAY"] = f"127.0.0.1:{self.relay.getsockname()[1]}"
        self.proc = session.start([program], cwd, f"{label}.log", env=env)
        self.reader = None
        self.seen = []   # (where, text)
        # Wrong words found; a copy is read to the end whatever it shows,
        # so that one run lists them all.
        self.wrong = []

    def wait_shown(self):
        self.wid = self.session.wait_window(self.proc.pid, TITLE)
        self.reader = Reader(self.proc.pid)
        self.pyatspi = self.reader.pyatspi

    def close(self):
        if self.reader:
            self.reader.close()
        self.session.stop(self.proc)
        if self.relay:
            self.relay.close()

    def want(self, pair):
        return pair[self.language]

    def read(self, where, node):
        self.seen += [(where, t) for t in texts(node)]

    def keys(self, *names):
        """Keys to the main window."""
        self.session.keys(self.wid, *names)

    def press(self, *names):
        """Keys to the window that has the focus (a dialog)."""
        self.session.xdo("key", "--clearmodifiers", "--delay", 40, *names)

    def expect_names(self, where, node, pairs):
        """node holds every name of pairs that has a wording in the language."""
        names = [t.strip() for t in texts(node)]
        missing = [self.want(p) for p in pairs if self.want(p) is not None
                   and self.want(p).strip() not in names]
        if missing:
            self.wrong.append(f"{where}: no {missing!r} among {names!r}")

    # ---- the menus

    def menu_bar(self):
        return next(n for n, _ in self.reader.nodes() if n.getRole() == self.pyatspi.ROLE_MENU_BAR)

    @staticmethod
    def key_binding(node):
        try:
            return node.queryAction().getKeyBinding(0)
        except NotImplementedError:
            return ""

    def items(self, node):
        """(name, key binding) of the items of a menu bar or popup menu."""
        return [(item.name, self.key_binding(item)) for item in children(node)
                if item.getRole() != self.pyatspi.ROLE_SEPARATOR]

    def check_items(self, where, node, entries, with_keys=True):
        """The items' names (without a shortcut after a tab) and, with_keys,
        their access keys are those of entries."""
        def key(binding):
            return binding.lower() if with_keys else ""
        wanted = [(plain(self.want(e)), key(SHORTCUTS.get(e[NL]) or access_key(self.want(e))))
                  for e in entries]
        got = [(name.split("\t")[0], key(binding)) for name, binding in self.items(node)]
        if got != wanted:
            self.wrong.append(f"{where}: {got}, not {wanted}")
        self.seen += [(where, name) for name, _ in self.items(node)]

    def popup_of(self, item):
        """The popup menu below a menu item, once it is shown."""
        def shown():
            popup = next(iter(children(item)), None)
            return popup if popup and popup.getState().contains(self.pyatspi.STATE_SHOWING) else None
        return self.reader.wait(f"the menu {item.name!r} to open", shown)

    def close_menu(self, popup):
        self.press("Escape")
        self.reader.wait("the menu to close",
                         lambda: not popup.getState().contains(self.pyatspi.STATE_SHOWING))

    def choose(self, menu, item):
        """The item of a menu of the menu bar, chosen by their access keys."""
        self.keys("alt+" + letter(self.want(menu)), letter(self.want(item)))

    def check_menu_bar(self):
        titles = [title for title, _ in MENUS]
        self.check_items("the menu bar", self.menu_bar(), titles)

    def check_menus(self):
        bar = self.menu_bar()
        for (title, entries), item in zip(MENUS, children(bar)):
            where = f"the menu {plain(self.want(title))!r}"
            self.keys("alt+" + letter(self.want(title)))
            popup = self.popup_of(item)
            self.check_items(where, popup, [e if isinstance(e[1], str) else e[0] for e in entries])
            for sub_title, sub_entries in (e for e in entries if isinstance(e[1], list)):
                sub_item = next(c for c in children(popup) if c.name == plain(self.want(sub_title)))
                self.press(letter(self.want(sub_title)))
                sub = self.popup_of(sub_item)
                self.check_items(f"{where}, {sub_item.name!r}", sub, sub_entries)
                self.close_menu(sub)
            self.close_menu(popup)

    def check_cell_menu(self):
        """A cell's context menu, opened by the Menu key on the focused cell."""
        self.session.focus(self.wid)
        S = self.pyatspi
        self.reader.wait("the focus on a cell", lambda: any(
            state.contains(S.STATE_FOCUSED) and n.getRole() == S.ROLE_TEXT for n, state in self.reader.nodes()))
        # A sanitizer build on a busy machine now and then loses the key
        # (the menu never opens, however long one waits): it is pressed
        # again, a few times at most.
        for attempt in range(3):
            self.reader.popup = None
            self.keys("Menu")
            try:
                popup = self.reader.wait("the cell's context menu", lambda: self.reader.popup, timeout=10)
                break
            except Failure:
                if attempt == 2:
                    raise
        self.check_items("a cell's context menu", popup, CELL_MENU, with_keys=False)
        self.close_menu(popup)

    # ---- the window and its dialogs

    def main_window(self):
        return self.reader.wait("the main window", lambda: self.window(self.pyatspi.ROLE_FRAME))

    def check_window(self):
        S = self.pyatspi
        frame = self.main_window()
        self.reader.wait("the copy to listen", lambda: set(LISTENING) & set(texts(frame)))
        self.expect_names("the main window", frame, WINDOW)
        check_names(self.reader, "the main window")
        self.read("the main window", frame)

        # The internet panel's tooltip: the mouse rests on the panel.
        panel = next(n for n, _ in self.reader.nodes()
                     if n.getRole() == S.ROLE_LABEL and n.name.startswith("Internet"))
        box = panel.queryComponent().getExtents(S.DESKTOP_COORDS)
        self.session.xdo("mousemove", box.x + box.width - 10, box.y + box.height // 2)
        tip = self.reader.wait("the internet panel's tooltip", lambda: self.window(S.ROLE_TOOL_TIP))
        if self.want(INTERNET_TIP) is not None and tip.name != self.want(INTERNET_TIP):
            self.wrong.append(f"the internet panel's tooltip says {tip.name!r}, not {self.want(INTERNET_TIP)!r}")
        if not tip.name.startswith(self.want(INTERNET_OFF)):
            self.wrong.append(f"the internet panel's tooltip {tip.name!r} does not start with its text")
        self.read("the internet panel's tooltip", tip)
        self.session.xdo("mousemove", 0, 0)

    def window(self, role, name=None):
        """A window of the copy's with that role (and name), shown now."""
        S = self.pyatspi
        return next((c for c in children(self.reader.app) if c.getRole() == role
                     and c.getState().contains(S.STATE_SHOWING) and name in (None, c.name)), None)

    def dialog(self, where, role, title, pairs):
        """Waits for the dialog, checks its title and names, and reads it."""
        found = self.reader.wait(where, lambda: self.window(role))
        if found.name != self.want(title):
            self.wrong.append(f"{where} is titled {found.name!r}, not {self.want(title)!r}")
        self.expect_names(where, found, pairs)
        self.read(where, found)
        return role, found.name

    def gone(self, where, shown):
        role, name = shown
        self.reader.wait(f"{where} to close", lambda: not self.window(role, name))

    def check_dialogs(self):
        S = self.pyatspi
        for menu, item, title, pairs in DIALOGS:
            where = f"the dialog of {plain(self.want(item))!r}"
            self.choose(menu, item)
            found = self.dialog(where, S.ROLE_DIALOG, title, pairs)
            self.press("Escape")
            self.gone(where, found)

        where = f"the dialog of {plain(self.want(INVITE))!r}"
        self.choose(FILE, INVITE)
        found = self.dialog(where, S.ROLE_DIALOG, *INVITATION)
        self.relay.settimeout(10)
        try:
            connection, _ = self.relay.accept()
        except socket.timeout:
            raise Failure("the invitation did not connect to the relay")
        connection.close()
        self.gone(where, found)
        box = self.dialog("the box of the relay that closed", S.ROLE_ALERT, *RELAY_CLOSED)
        self.press("Return")
        self.gone("the box of the relay that closed", box)

    def check_no_relay(self):
        self.choose(FILE, INVITE)
        where = "the box of the invitation without a relay"
        box = self.dialog(where, self.pyatspi.ROLE_ALERT, *NO_RELAY)
        self.press("Return")
        self.gone(where, box)

    def check_chat_panel(self):
        before = len(self.reader.controls())
        self.choose(FILE, OPEN_CHAT)
        self.reader.wait("the chat panel's three controls",
                         lambda: len(self.reader.controls()) >= before + len(CHAT_PANEL))
        check_names(self.reader, "the window with the chat panel")
        frame = self.main_window()
        self.expect_names("the chat panel", frame, CHAT_PANEL)
        self.read("the window with the chat panel", frame)

    def check_no_dutch(self):
        told = set()
        for where, text in self.seen:
            if text not in told and (words := dutch_in(text)):
                told.add(text)
                self.wrong.append(f"Dutch in {where}: {text!r} ({', '.join(words)})")


def scenario(session, program, workdir):
    failures = []
    for number, (locale, language, everywhere) in enumerate(CASES, 1):
        label = " ".join(f"{name}={value}" for name, value in locale.items())
        copy = Copy(session, program, workdir, f"copy{number}", locale, language, relay=everywhere)
        try:
            copy.wait_shown()
            copy.check_menu_bar()
            copy.check_cell_menu()
            if everywhere:
                copy.check_window()
                copy.check_menus()
                copy.check_dialogs()
                copy.check_chat_panel()
            else:
                copy.check_no_relay()
        except Failure as failure:   # what was read so far still counts
            copy.wrong.append(str(failure))
        finally:
            copy.close()
        if language == EN:
            copy.check_no_dutch()
        verdict = "FAIL" if copy.wrong else "PASS"
        print(f"{verdict} {label}: {LANGUAGES[language]}{', read everywhere' if everywhere else ''}")
        if copy.wrong:
            failures.append("\n    ".join([f"{label} (copy{number}.log):"] + copy.wrong))
    if failures:
        raise Failure("\n".join(failures))


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(run(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), scenario))
