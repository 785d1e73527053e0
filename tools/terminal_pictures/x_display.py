"""A private X server (Xvfb) for one terminal, and the few things done on it:
find the terminal's window, type into it with real key events, shoot it.

Keys go through XTEST (`xdotool key` without a window), after the pointer is
moved into the window and the window given the focus: terminals such as
xterm ignore the synthetic events that `xdotool key --window` sends.
"""
import os
import re
import select
import subprocess
import time

from picture import read_ppm

SCREEN_SIZE = "1280x1024x24"


class VirtualDisplay:
    def __init__(self, log_path):
        self.log_path = log_path
        self.server = None
        self.name = None

    def __enter__(self):
        reader, writer = os.pipe()
        with open(self.log_path, "wb") as log:
            self.server = subprocess.Popen(
                ["Xvfb", "-displayfd", str(writer), "-screen", "0", SCREEN_SIZE, "-nolisten", "tcp"],
                pass_fds=(writer,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(writer)
        try:
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([reader], [], [], left)[0]:
                    raise RuntimeError(f"Xvfb gave no display number in 15 s (see {self.log_path})")
                chunk = os.read(reader, 16)
                if not chunk:
                    raise RuntimeError(f"Xvfb ended before it was ready (see {self.log_path})")
                number += chunk
        except BaseException:
            self.__exit__(None, None, None)
            raise
        finally:
            os.close(reader)
        self.name = ":" + number.decode().strip()
        return self

    def __exit__(self, *_):
        if self.server and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

    def run(self, *argv):
        return subprocess.run(argv, env={**os.environ, "DISPLAY": self.name}, check=True,
                              capture_output=True, text=True).stdout

    def top_windows(self):
        """Viewable top-level windows smaller than the screen, as (id, left, top, width, height)."""
        listing = self.run("xwininfo", "-root", "-children")
        ids = re.findall(r"^\s+(0x[0-9a-f]+)\s", listing, re.MULTILINE)
        found = []
        for window in ids:
            try:
                info = self.run("xwininfo", "-id", window)
            except subprocess.CalledProcessError:
                continue  # gone meanwhile
            fields = dict(re.findall(r"^\s+([A-Za-z -]+):\s+(\S+)", info, re.MULTILINE))
            if fields.get("Map State") != "IsViewable":
                continue
            geometry = tuple(int(fields[k]) for k in
                             ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
            if geometry[2] * geometry[3] > 1 and geometry[2:] != (1280, 1024):
                found.append((window, *geometry))
        return found

    def focus(self, window):
        _, left, top, width, height = window
        self.run("xdotool", "mousemove", str(left + width // 2), str(top + height // 2))
        try:
            self.run("xdotool", "windowfocus", "--sync", str(int(window[0], 16)))
        except subprocess.CalledProcessError:
            pass  # without a window manager the focus follows the pointer anyway

    def press(self, *keys):
        self.run("xdotool", "key", "--delay", "80", *keys)

    def shoot(self, window):
        _, left, top, width, height = window
        data = subprocess.run(["import", "-display", self.name, "-window", "root", "-depth", "8", "ppm:-"],
                              check=True, capture_output=True).stdout
        return read_ppm(data).crop(left, top, width, height)

    def wait_for_still_change(self, window, before, timeout, still_shots=3, interval=0.25):
        """The window's picture once it differs from `before` and has stayed
        the same over `still_shots` shots; None when that takes too long."""
        deadline = time.monotonic() + timeout
        run = []
        while time.monotonic() < deadline:
            shot = self.shoot(window)
            if shot == before or shot.is_uniform():
                run = []
            elif run and shot == run[-1]:
                run.append(shot)
                if len(run) >= still_shots:
                    return shot
            else:
                run = [shot]
            time.sleep(interval)
        return None
