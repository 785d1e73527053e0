"""One program running inside one terminal on its own X server, started the
way a new user would start it: a fresh HOME (so no configuration of anyone's
is read), no TERM or COLORTERM of ours (so each terminal's own are seen), a
UTF-8 locale.

The terminal runs inside_terminal.sh, which writes down the size and the
environment the terminal gave it before it becomes the program; that file
is also the sign that the terminal is up. The session owns the terminal
process and its X server, and ends both, whatever happened.
"""
import os
import shutil
import subprocess
import tempfile
import time

from x_display import VirtualDisplay

INSIDE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "inside_terminal.sh")
START_TIMEOUT = 30


class SessionError(Exception):
    pass


def fresh_environment(display, home, runtime):
    return {
        "DISPLAY": display,
        "HOME": home,
        "XDG_RUNTIME_DIR": runtime,
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "LANG": "C.UTF-8",
        "USER": os.environ.get("USER", "root"),
        "LOGNAME": os.environ.get("LOGNAME", "root"),
        "SHELL": "/bin/sh",
        # No GPU here: Mesa's software renderer for the terminals that draw with OpenGL.
        "LIBGL_ALWAYS_SOFTWARE": "1",
    }


def read_report(path):
    values = {}
    with open(path, encoding="utf-8", errors="replace") as report:
        for line in report:
            name, sep, value = line.rstrip("\n").partition("=")
            if sep:
                values.setdefault(name, value)
    return values


class TerminalSession:
    def __init__(self, terminal, folder, argv, log_path):
        self.terminal = terminal
        self.folder = folder
        self.argv = argv
        self.log_path = log_path
        self.scratch = None
        self.display = None
        self.process = None
        self.window = None
        self.environment = {}
        self.rows = self.columns = 0

    def __enter__(self):
        self.scratch = tempfile.mkdtemp(prefix=f"terminal-pictures-{self.terminal.name}-")
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        home = os.path.join(self.scratch, "home")
        runtime = os.path.join(self.scratch, "runtime")
        os.mkdir(home)
        os.mkdir(runtime, 0o700)
        self.display = VirtualDisplay(os.path.splitext(self.log_path)[0] + "-xvfb.log").__enter__()
        report = os.path.join(self.scratch, "environment")
        command = self.terminal.command_line([INSIDE, report, self.folder, *self.argv])
        with open(self.log_path, "wb") as log:
            log.write(("$ " + " ".join(command) + "\n").encode())
            log.flush()
            self.process = subprocess.Popen(
                command, cwd=home, env=fresh_environment(self.display.name, home, runtime),
                stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(report):
            if self.process.poll() is not None:
                raise SessionError(f"{self.terminal.program} ended with status {self.process.returncode} "
                                   f"before running the program: {self.log_tail()}")
            if time.monotonic() > deadline:
                raise SessionError(f"{self.terminal.program} did not run the program within "
                                   f"{START_TIMEOUT} s: {self.log_tail()}")
            time.sleep(0.1)
        self.environment = read_report(report)
        self.rows, self.columns = (int(n) for n in self.environment.get("SIZE", "0 0").split())
        self.find_window(deadline)

    def find_window(self, deadline=None):
        """The terminal's window as it stands now (terminals resize themselves after mapping)."""
        deadline = deadline or time.monotonic() + START_TIMEOUT
        while True:
            windows = self.display.top_windows()
            if windows:
                self.window = max(windows, key=lambda w: w[3] * w[4])
                return self.window
            if time.monotonic() > deadline:
                raise SessionError(f"{self.terminal.program} showed no window: {self.log_tail()}")
            time.sleep(0.1)

    def cell_height(self):
        return self.window[4] / self.rows

    def log_tail(self, lines=3):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            tail = [line.strip() for line in log.readlines()[1:] if line.strip()]
        return " | ".join(tail[-lines:]) or "nothing on its output"

    def wait_for_end(self, timeout):
        try:
            self.process.wait(timeout=timeout)
            return True
        except subprocess.TimeoutExpired:
            return False

    def __exit__(self, *_):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            if not self.wait_for_end(10):
                self.process.kill()
                self.process.wait()
        if self.display:
            self.display.__exit__(None, None, None)
        if self.scratch:
            shutil.rmtree(self.scratch, ignore_errors=True)
