#!/usr/bin/env python3
"""The reader's menu as real terminals draw it, and how well its light bar
stands out there.

For each terminal: start it under its own Xvfb with stock settings, run the
reader in the sample issue's folder, press a key past the connect screen,
shoot the menu with the bar on item 1, press Down twice, shoot it with the
bar on item 3, and read from the two shots the colour of the bar's letters,
the colour of the other items' letters and their contrast (light_bar.py).
Then "E" picks "Exit To DOS" and the terminal closes with the reader. For
xterm, appform's form is shot as well.

Prints one row per terminal (TERM and COLORTERM as the terminal set them,
and the number of colours terminfo gives that TERM)
and saves the shots as PNG, each terminal's environment and output, and the
table, in the output folder. Exits 1 when a terminal or tool is missing
(before anything runs) or when any terminal could not be measured.

Usage: terminal_pictures.py [--build DIR] [--out DIR] [TERMINAL...]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

from contrast import hex_colour
from light_bar import MeasureError, measure_light_bar
from picture import write_png
from terminal_session import SessionError, TerminalSession
from terminals import HELPERS, TERMINALS

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCREEN_TIMEOUT = 30   # seconds for a screen to appear and settle; software OpenGL is slow


def missing_programs(terminals):
    wanted = [(t.program, t.package) for t in terminals] + list(HELPERS)
    return [(program, package) for program, package in wanted if not shutil.which(program)]


def next_screen(session, before, what):
    shot = session.display.wait_for_still_change(session.window, before, SCREEN_TIMEOUT)
    if shot is None:
        raise SessionError(f"{what} did not appear and settle within {SCREEN_TIMEOUT} s")
    return shot


def shoot_menu(terminal, reader, out):
    """The terminal's row of the table: ((TERM, COLORTERM, terminfo's colours), LightBar or
    the reason there is none)."""
    log = os.path.join(out, f"{terminal.name}-output.log")
    with TerminalSession(terminal, os.path.join(ROOT, "sample-issue"), [reader], log) as session:
        keep_environment(session, out)
        described = tuple(session.environment.get(n, "-") for n in ("TERM", "COLORTERM", "TERMINFO_COLOURS"))
        if (session.rows, session.columns) < (25, 80):
            return described, f"window of {session.columns}x{session.rows}, not 80x25"
        session.display.focus(session.window)
        connect = next_screen(session, None, "the connect screen")
        session.find_window()
        session.display.press("space")
        bar_on_1 = next_screen(session, connect, "the menu")
        session.display.press("Down")
        bar_on_2 = next_screen(session, bar_on_1, "the bar on item 2")
        session.display.press("Down")
        bar_on_3 = next_screen(session, bar_on_2, "the bar on item 3")
        write_png(bar_on_1, os.path.join(out, f"{terminal.name}-menu-bar-on-1.png"))
        write_png(bar_on_3, os.path.join(out, f"{terminal.name}-menu-bar-on-3.png"))
        try:
            result = measure_light_bar(bar_on_1, bar_on_3, session.cell_height())
        except MeasureError as error:
            result = str(error)
        session.display.press("E")
        if not session.wait_for_end(10):
            print(f"{terminal.name}: the reader did not end on \"E\"; terminal stopped", file=sys.stderr)
        return described, result


def shoot_form(terminal, appform, out):
    log = os.path.join(out, f"{terminal.name}-appform-output.log")
    with tempfile.TemporaryDirectory(prefix="terminal-pictures-appform-") as folder:
        with TerminalSession(terminal, folder, [appform], log) as session:
            session.display.focus(session.window)
            prompt = next_screen(session, None, "appform's prompt")
            session.find_window()
            session.display.press("Return")
            form = next_screen(session, prompt, "the form")
            path = os.path.join(out, f"{terminal.name}-appform.png")
            write_png(form, path)
            return path


def keep_environment(session, out):
    path = os.path.join(out, f"{session.terminal.name}-environment.txt")
    with open(path, "w", encoding="utf-8") as kept:
        for name in sorted(session.environment):
            kept.write(f"{name}={session.environment[name]}\n")


def table_row(cells):
    widths = (13, 22, 10, 8, 8, 8, 7)
    return "  ".join(str(c).ljust(w) for c, w in zip(cells, widths)).rstrip()


def main():
    options = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    options.add_argument("--build", default=os.path.join(ROOT, "build"))
    options.add_argument("--out", default=None, help="folder for the shots (default BUILD/terminal-pictures)")
    options.add_argument("names", nargs="*", help="terminals to shoot (default: all eight)")
    args = options.parse_args()

    known = {t.name: t for t in TERMINALS}
    unknown = [n for n in args.names if n not in known]
    if unknown:
        sys.exit(f"unknown terminal {', '.join(unknown)}; known: {', '.join(known)}")
    terminals = [known[n] for n in args.names] or list(TERMINALS)
    missing = missing_programs(terminals)
    if missing:
        for program, package in missing:
            print(f"missing: {program} (Debian package {package})", file=sys.stderr)
        print("install with: apt-get install " + " ".join(sorted({p for _, p in missing})), file=sys.stderr)
        return 1
    build = os.path.abspath(args.build)
    reader = os.path.join(build, "reader", "kelvo002")
    appform = os.path.join(build, "appform", "appform")
    for program in (reader, appform):
        if not os.access(program, os.X_OK):
            print(f"missing: {program} (build it first)", file=sys.stderr)
            return 1
    out = os.path.abspath(args.out or os.path.join(build, "terminal-pictures"))
    os.makedirs(out, exist_ok=True)

    lines = [table_row(("terminal", "TERM", "COLORTERM", "bar", "other", "contrast", "terminfo colours"))]
    print(lines[0], flush=True)
    failures = 0
    for terminal in terminals:
        try:
            (term, colorterm, colours), result = shoot_menu(terminal, reader, out)
        except (SessionError, OSError, ValueError, subprocess.CalledProcessError) as error:
            (term, colorterm, colours), result = ("?", "?", "?"), str(error)
        if isinstance(result, str):
            failures += 1
            line = table_row((terminal.name, term, colorterm)) + "  not measured: " + result
        else:
            line = table_row((terminal.name, term, colorterm, hex_colour(result.bar),
                              hex_colour(result.other), f"{result.contrast:.2f}:1", colours))
        lines.append(line)
        print(line, flush=True)
    if any(t.name == "xterm" for t in terminals):
        try:
            print("appform's form in xterm: " + shoot_form(known["xterm"], appform, out))
        except (SessionError, OSError, ValueError, subprocess.CalledProcessError) as error:
            failures += 1
            print(f"appform's form in xterm not shot: {error}")
    with open(os.path.join(out, "table.txt"), "w", encoding="utf-8") as table:
        table.write("\n".join(lines) + "\n")
    print(f"shots, environments and outputs in {out}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
