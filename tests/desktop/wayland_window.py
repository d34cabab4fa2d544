"""The window on native Wayland: its own size, the X11 window's content,
and a caption bar with no minimise or maximise box.

mutter: the real program on Qt's Wayland platform under a private headless
mutter (wayland_session.py), its protocol log on. The window asks for one
fixed size (smallest and largest the same) and its visible part, the
window geometry, is that same size: nothing drawn around it by Qt, whose
own bar adds a border of 3 pixels and a bar of 30 with a minimise and a
maximise box.

weston: the program first on X11 under weston's Xwayland, as the X11
desktop has it, then on native Wayland under the same weston. Below its
caption bar the Wayland window shows, pixel for pixel, what the X11 window
shows (the menu bar, the counters, the board, the status bar) at the same
size; its caption bar holds the icon, the title and one box at the right
end, the close box.

As root each run is in a network namespace of its own (loopback only), so
port 1200 is the copy's alone; without one it is skipped.

usage: /usr/bin/python3 wayland_window.py mutter|weston PROGRAM WORKDIR
WORKDIR is emptied first; the logs and screenshots of the last run stay in it.
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wayland_session import TIMEOUT, Failure, WestonDesktop, main, wait_for  # noqa: E402
from xsession import Image  # noqa: E402

QUIET = {"PULSE_SERVER": "unix:/nonexistent/vexmoor-tests"}
# The caption bar's contents lie inside its edges: a close box at the right
# end stays within this many pixels of it.
CLOSE_BOX_REACH = 40
# Pixels allowed to differ between the two platforms' content: the focus
# frame of the first cell, where one window has the keyboard and the other not.
FOCUS_FRAME_PIXELS = 2 * (121 + 118) * 2
# The board's cells (left, top) in the window's client area, 121 x 118 each,
# under the menu bar.
CELLS = [(8, 40), (135, 40), (262, 39), (8, 164), (135, 164), (262, 164), (8, 288), (135, 288), (262, 288)]
CELL_SIZE = (121, 118)
CLIENT_HEIGHT = 434


def cell_inside(x, y, menu_bar, inset=4):
    """The cell whose inside (its frame left out) holds the window's pixel
    at x, y; None for any other pixel."""
    for n, (left, top) in enumerate(CELLS):
        if (left + inset <= x < left + CELL_SIZE[0] - inset
                and menu_bar + top + inset <= y < menu_bar + top + CELL_SIZE[1] - inset):
            return n
    return None


class Protocol:
    def __init__(self, desktop, log):
        self.desktop, self.name = desktop, log

    def sizes(self, request):
        return [tuple(map(int, found)) for found in re.findall(
            rf"-> xdg_(?:toplevel|surface)@\d+\.{request}\((?:0, 0, )?(\d+), (\d+)\)", self.desktop.log(self.name))]


def start_on_wayland(desktop, program):
    cwd = os.path.join(desktop.workdir, "wayland-copy")
    os.makedirs(cwd)
    proc = desktop.start([program], cwd, "program.log", env=QUIET, protocol=True)
    protocol = Protocol(desktop, "program.log")
    wait_for("the window's first frame", lambda: protocol.sizes("set_window_geometry"), timeout=TIMEOUT)
    smallest, largest = protocol.sizes("set_min_size"), protocol.sizes("set_max_size")
    shown = protocol.sizes("set_window_geometry")[-1]
    print(f"Wayland window: smallest {smallest[-1:]}, largest {largest[-1:]}, shown {shown}")
    if not smallest or smallest[-1] != largest[-1]:
        raise Failure(f"the window is not of one fixed size: smallest {smallest}, largest {largest}")
    if shown != smallest[-1]:
        raise Failure(f"the window shows {shown[0]} x {shown[1]} for its {smallest[-1][0]} x "
                      f"{smallest[-1][1]}: Qt draws a frame of its own around it")
    return proc, shown


def mutter_scenario(desktop, program):
    _, (width, height) = start_on_wayland(desktop, program)
    if width != 393 or height < 434:
        raise Failure(f"the window is {width} x {height}, not 393 wide with the 434 high client area")


def x11_window(desktop, program):
    """The program's window on X11 under weston's Xwayland: its size and
    what it shows, read from the X server."""
    cwd = os.path.join(desktop.workdir, "x11-copy")
    os.makedirs(cwd)
    display = wait_for("weston's Xwayland display", desktop.x_display, timeout=TIMEOUT)
    proc = desktop.start([program], cwd, "x11-program.log", env=dict(QUIET, QT_QPA_PLATFORM="xcb", DISPLAY=display))
    x_env = dict(desktop.env, DISPLAY=display)

    def window():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", "^Vexmoor$"],
                               env=x_env, capture_output=True, text=True, timeout=15).stdout.split()
        return found[0] if found else None
    wid = wait_for("the program's X11 window", window, timeout=TIMEOUT)

    def picture():
        shot = subprocess.run(["xwd", "-id", wid, "-silent"], env=x_env, capture_output=True, timeout=15)
        return Image(shot.stdout) if shot.returncode == 0 and shot.stdout else None

    def rows(image):
        return [bytes(image.pixel(x, y)[c] for x in range(image.width) for c in range(3))
                for y in range(image.height)]
    # Painted some time after it is mapped: the picture counts once two
    # looks half a second apart see the same.
    last = []

    def settled():
        image = wait_for("the X11 window's picture", picture, timeout=TIMEOUT)
        seen, last[:] = last[:1], [rows(image), image]
        return image if seen and seen[0] == last[0] else None
    image = wait_for("the X11 window to be painted", settled, timeout=TIMEOUT, interval=0.5)
    image.save_png(os.path.join(desktop.workdir, "x11-window.png"))
    print(f"X11 window: {image.width} x {image.height}")
    desktop.stop(proc)
    return image


def window_box(shot, background):
    """Where the one window lies on weston's flat background: (x, y, w, h)."""
    xs, ys = [], []
    for y in range(0, shot.height, 2):
        for x in range(0, shot.width, 2):
            if shot.pixel(x, y) != background:
                xs.append(x)
                ys.append(y)
    if not xs:
        raise Failure("no window on the screen")
    x0, y0 = min(xs), min(ys)
    # The edges found on the even grid, then exactly.
    while x0 > 0 and shot.pixel(x0 - 1, y0 + 10) != background:
        x0 -= 1
    while y0 > 0 and shot.pixel(x0 + 10, y0 - 1) != background:
        y0 -= 1
    x1, y1 = x0, y0
    while x1 + 1 < shot.width and shot.pixel(x1 + 1, y0 + 10) != background:
        x1 += 1
    while y1 + 1 < shot.height and shot.pixel(x0 + 10, y1 + 1) != background:
        y1 += 1
    return x0, y0, x1 - x0 + 1, y1 - y0 + 1


def marks_in_row_band(shot, x0, y0, width, top, bottom):
    """The runs of columns, left to right, where the band of rows from top
    to bottom (of the window at x0, y0) holds anything but its own colour."""
    plain = shot.pixel(x0 + width // 2, y0 + top)
    runs, start = [], None
    for x in range(width):
        marked = any(shot.pixel(x0 + x, y0 + y) != plain for y in range(top, bottom))
        if marked and start is None:
            start = x
        elif not marked and start is not None:
            runs.append((start, x))
            start = None
    if start is not None:
        runs.append((start, width))
    return runs


def weston_scenario(desktop, program):
    x11 = x11_window(desktop, program)
    _, (width, height) = start_on_wayland(desktop, program)
    if width != x11.width:
        raise Failure(f"the Wayland window is {width} wide, the X11 one {x11.width}")
    caption = height - x11.height
    if caption <= 0:
        raise Failure(f"the Wayland window ({width} x {height}) has no room for a caption bar above "
                      f"the X11 window's content ({x11.width} x {x11.height})")

    # The same pixels below the caption bar, once the window is painted.
    found = {}

    def same_content():
        shot = desktop.screenshot()
        box = window_box(shot, desktop.BACKGROUND)
        if box[2:] != (width, height):
            found.update(differ=f"the window on the screen is {box[2]} x {box[3]}")
            return None
        x0, y0 = box[:2]
        points = [(x, y) for y in range(x11.height) for x in range(x11.width)
                  if shot.pixel(x0 + x, y0 + caption + y) != x11.pixel(x, y)]
        # X11 puts the pointer over the window as it maps, and a free cell
        # under it shows the player's mark faintly; the Wayland window has
        # no pointer on it. That one cell, plain on Wayland, is no difference.
        menu_bar = x11.height - CLIENT_HEIGHT
        cells = {cell_inside(x, y, menu_bar) for x, y in points} - {None}
        if len(cells) == 1:
            (n,) = cells
            left, top = CELLS[n]
            inside = [shot.pixel(x0 + x, y0 + caption + y)
                      for y in range(menu_bar + top + 4, menu_bar + top + CELL_SIZE[1] - 4)
                      for x in range(left + 4, left + CELL_SIZE[0] - 4)]
            if len(set(inside)) == 1:
                points = [(x, y) for x, y in points if cell_inside(x, y, menu_bar) is None]
        differ = len(points)
        found.update(shot=shot, box=box, differ=f"{differ} of {x11.width * x11.height} pixels differ")
        return differ <= FOCUS_FRAME_PIXELS
    try:
        wait_for("the Wayland window to show the X11 window's content", same_content,
                 timeout=TIMEOUT, interval=0.5)
    except Failure:
        raise Failure(f"below its caption bar the Wayland window does not show what the X11 window "
                      f"shows: {found.get('differ')} (screenshots in {desktop.workdir})")
    print(f"content: {found['differ']} from the X11 window's")
    shot, (x0, y0, _, _) = found["shot"], found["box"]

    # The right half of the caption bar, past the centred title: one box, at the end.
    runs = marks_in_row_band(shot, x0, y0, width, 3, caption - 3)
    right = [run for run in runs if run[0] > width // 2 + 60]
    print(f"caption bar {caption} high; marks in its right part at columns {right}")
    if len(right) != 1 or right[0][1] < width - CLOSE_BOX_REACH:
        raise Failure(f"the caption bar's right part has boxes at columns {right}, "
                      f"not only the close box at its end")


if __name__ == "__main__":
    compositor = sys.argv.pop(1) if len(sys.argv) > 1 else ""
    if compositor == "weston":
        main(__doc__, weston_scenario, WestonDesktop.TOOLS + ["xdotool", "xwd"], WestonDesktop)
    elif compositor == "mutter":
        main(__doc__, mutter_scenario)
    else:
        sys.exit(__doc__)
