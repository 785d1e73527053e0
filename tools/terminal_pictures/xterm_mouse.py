#!/usr/bin/env python3
"""The reader's mouse in a real xterm on its own Xvfb, driven by real button
events (XTEST): a click on item 3 opens article 3, a Shift+click is xterm's
own (its selection) and never reaches the reader, the wheel scrolls an
article three lines a step, and after Exit To DOS a click in the shell
sends the shell nothing.

Nothing is read from the screen but its pixels, compared with screens the
keys bring up in the same window: the article a click opens must be the
picture Down, Down, Enter opened; the page a wheel step shows, the picture
of three Down keys. After the reader the shell reads raw bytes into a file
until the first one comes; a click there, then the key "q", must leave
just "q" in it, where a terminal still reporting the mouse would have put
the click's report first.

Exit status 0 when all holds, 1 when something does not, 77 (skipped, with
the reason) where xterm or the X tools are missing or no X server can start
here.

Usage: xterm_mouse.py --reader PATH [--out DIR]
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

from terminal_session import SessionError, TerminalSession
from terminals import HELPERS, TERMINALS
from picture import write_png

SKIPPED = 77
SETTLE_TIMEOUT = 30  # seconds for a screen to appear and settle
XTERM = next(t for t in TERMINALS if t.name == "xterm")

# After the reader: raw mode, a prompt to show the shell is there, then the
# first byte typed (or sent) into a file.
AFTER_READER = 'stty raw -echo; printf "$ "; head -c 1 > clicks; stty sane'


def article(number):
    return "".join(f"article {number}, line {line} " + "." * 60 + "\r\n" for line in range(1, 61)).encode()


class Failure(Exception):
    pass


class MouseRun:
    def __init__(self, session, out):
        self.session = session
        self.display = session.display
        self.out = out
        self.last = None

    def settled(self, what):
        """The window's picture once it changed from the last one and stays."""
        shot = self.display.wait_for_still_change(self.session.window, self.last, SETTLE_TIMEOUT)
        if shot is None:
            # What the window showed instead, for whoever reads the failure.
            write_png(self.display.shoot(self.session.window),
                      os.path.join(self.out, what.replace(" ", "-") + "-not-settled.png"))
            raise Failure(f"{what}: no new, settled screen within {SETTLE_TIMEOUT} s")
        write_png(shot, os.path.join(self.out, what.replace(" ", "-") + ".png"))
        self.last = shot
        return shot

    def keys(self, *names):
        self.display.press(*names)

    def cell_centre(self, row, column):
        _, left, top, width, height = self.session.window
        return (left + int((column - 0.5) * width / self.session.columns),
                top + int((row - 0.5) * height / self.session.rows))

    def click(self, row, column, button=1, shift=False):
        x, y = self.cell_centre(row, column)
        held = ("keydown", "shift") if shift else ()
        let_go = ("keyup", "shift") if shift else ()
        self.display.run("xdotool", *held, "mousemove", str(x), str(y), "click", str(button), *let_go)

    def unchanged(self, what, seconds=1.5):
        """True when the window still shows the last picture after a while."""
        time.sleep(seconds)
        shot = self.display.shoot(self.session.window)
        write_png(shot, os.path.join(self.out, what.replace(" ", "-") + ".png"))
        return shot == self.last


def check(run, folder):
    run.settled("connect screen")
    run.keys("space")
    menu = run.settled("menu")
    run.keys("Down", "Down", "Return")
    by_keys = run.settled("article 3 by keys")
    run.keys("Escape")
    run.settled("menu on item 3")
    run.keys("Home")
    if run.settled("menu on item 1") != menu:
        raise Failure("Home did not bring back the first menu")
    run.click(16, 40, shift=True)  # item 2's bar, but with Shift: xterm's own
    if not run.unchanged("menu after a shift click"):
        raise Failure("a Shift+click on item 2 changed the menu: xterm reported it")

    run.click(17, 40)  # item 3's bar
    by_click = run.settled("article 3 by a click")
    if by_click != by_keys:
        raise Failure("the click on item 3 did not show what Down, Down, Enter showed")

    run.click(10, 40, button=5)  # the wheel, one step down
    wheeled = run.settled("article 3 after a wheel step")
    run.keys("Up", "Up", "Up")
    if run.settled("article 3 three lines up") != by_click:
        raise Failure("three Up keys after a wheel step down did not show the first page")
    run.keys("Down", "Down", "Down")
    if run.settled("article 3 three lines down") != wheeled:
        raise Failure("a wheel step down did not show what three Down keys show")

    run.keys("Escape")
    run.settled("menu after the article")
    run.click(19, 40)  # Exit To DOS
    try:
        run.settled("the shell after the reader")
    except Failure:
        # A report left for the shell ends it, and xterm with it.
        clicks = os.path.join(folder, "clicks")
        if run.session.wait_for_end(0) and os.path.exists(clicks):
            got = open(clicks, "rb").read()
            raise Failure(f"the shell after the reader got {got!r} from the reader's last click and ended")
        raise

    run.click(12, 40)
    run.keys("q")
    if not run.session.wait_for_end(10):
        raise Failure("the shell after the reader did not end on \"q\"")
    got = open(os.path.join(folder, "clicks"), "rb").read()
    if got != b"q":
        raise Failure(f"a click in the shell after the reader reached it: {got!r}")


def main():
    options = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    options.add_argument("--reader", required=True)
    options.add_argument("--out", default=None, help="folder for the shots and logs (default: a scratch one)")
    args = options.parse_args()

    missing = [(p, pkg) for p, pkg in [(XTERM.program, XTERM.package)] + list(HELPERS) if not shutil.which(p)]
    if missing:
        names = ", ".join(f"{p} (Debian package {pkg})" for p, pkg in missing)
        print(f"skipped: missing {names}; tools/install-deps.sh test installs them")
        return SKIPPED

    with tempfile.TemporaryDirectory(prefix="xterm-mouse-") as scratch:
        out = os.path.abspath(args.out or os.path.join(scratch, "out"))
        os.makedirs(out, exist_ok=True)
        folder = os.path.join(scratch, "issue")
        os.mkdir(folder)
        for number in range(1, 5):
            with open(os.path.join(folder, f"kelvo002.00{number}"), "wb") as text:
                text.write(article(number))
        argv = ["/bin/sh", "-c", '"$0"; ' + AFTER_READER, os.path.abspath(args.reader)]
        try:
            session = TerminalSession(XTERM, folder, argv, os.path.join(out, "xterm-output.log")).__enter__()
        except RuntimeError as error:  # the X server
            print(f"skipped: no X server can start here: {error}")
            return SKIPPED
        except SessionError as error:
            print(f"failed: {error}")
            return 1
        try:
            if (session.rows, session.columns) != (25, 80):
                raise Failure(f"xterm opened at {session.columns}x{session.rows}, not 80x25")
            session.display.focus(session.window)
            check(MouseRun(session, out), folder)
        except (Failure, SessionError) as error:
            print(f"failed: {error} (shots and logs in {out})")
            if not args.out:
                kept = tempfile.mkdtemp(prefix="xterm-mouse-kept-")
                shutil.copytree(out, kept, dirs_exist_ok=True)
                print(f"kept in {kept}")
            return 1
        finally:
            session.__exit__(None, None, None)
    print("xterm: a click opened article 3, the wheel scrolled three lines, the shell after got no click")
    return 0


if __name__ == "__main__":
    sys.exit(main())
