"""The real program under Xvfb and on a session bus, for the end-to-end drivers written in Python.

The calling script has set up the X server, the bus and the folders (XDG_CONFIG_HOME,
XDG_STATE_HOME) in the environment; this module starts and ends the program, types at its
window and reads its player interface. Every wait is a deadline on a condition, polled quickly:
a run on a loaded machine (or in the sanitizer build) takes longer, it does not fail.
"""

import ctypes
import datetime
import json
import os
import re
import signal
import subprocess
import time
import urllib.parse

# Generous: only a fault runs into them.
DEADLINE = float(os.environ.get("TUNEGRID_E2E_DEADLINE", "30"))
POLL = 0.02

BUS = "org.mpris.MediaPlayer2.tunegrid"
OBJECT = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
TITLE = "^Tunegrid: Tracks"


class Failure(Exception):
    """What the program did against what the test expected; ends the run."""


def wait_until(condition, what, deadline=DEADLINE):
    """Polls `condition` until it returns something true, which is returned; fails naming `what`
    (a text, or a function giving one, called once at the failure) when the deadline passes."""
    end = time.monotonic() + deadline
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure(what() if callable(what) else what)
        time.sleep(POLL)


def run(*args):
    """Standard output of a tool; empty when it failed (a bus name not yet taken, a window
    already gone): the callers poll."""
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return done.stdout if done.returncode == 0 else ""


def column_letters(column):
    """The letters of a table column counted from 0, as the find list shows them: A..Z, AA..."""
    letters = ""
    column += 1
    while column:
        column, rest = divmod(column - 1, 26)
        letters = chr(ord("A") + rest) + letters
    return letters


def track_code(track, rows):
    """A track's code in the whole table: its column's letters and its row counted from 1."""
    return f"{column_letters(track // rows)}{track % rows + 1}"


def _die_with_parent():
    # A driver that is killed (a time-out of the test runner) takes its program with it.
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL)


class Player:
    """What the player interface says, read in one call."""

    def __init__(self, reply):
        self.reply = reply

    def _field(self, pattern):
        found = re.search(pattern, self.reply)
        return found.group(1) if found else None

    @property
    def status(self):
        return self._field(r"'PlaybackStatus': <'(\w+)'>")

    @property
    def url(self):
        return self._field(r"'xesam:url': <'([^']*)'>")

    @property
    def path(self):
        """The file of the url, unescaped: a file name may be written with %20 or as it is."""
        url = self.url
        return urllib.parse.unquote(url[len("file://"):]) if url and url.startswith("file://") \
            else None

    @property
    def position_us(self):
        found = self._field(r"'Position': <int64 (-?\d+)>")
        return int(found) if found is not None else None

    @property
    def volume(self):
        """From 0 to 1; a double prints with 17 digits (0.40000000000000002)."""
        found = self._field(r"'Volume': <(-?[0-9.]+(?:e-?[0-9]+)?)>")
        return float(found) if found is not None else None

    def __str__(self):
        return f"{self.status}, url {self.url}, position {self.position_us} us"


def read_player():
    return Player(run("gdbus", "call", "--session", "--dest", BUS, "--object-path", OBJECT,
                      "--method", "org.freedesktop.DBus.Properties.GetAll", PLAYER))


def player_call(method):
    run("gdbus", "call", "--session", "--dest", BUS, "--object-path", OBJECT,
        "--method", f"{PLAYER}.{method}")


def bus_name_owned():
    return "true" in run("gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                         "--object-path", "/org/freedesktop/DBus",
                         "--method", "org.freedesktop.DBus.NameHasOwner", BUS)


def local_now():
    return datetime.datetime.now().astimezone()


def hold_display():
    """Keeps a connection to the X server open for as long as the driver runs. An X server resets
    when its last client leaves, and a program started again at once after a kill (when it was
    that last client) then finds no display to connect to."""
    libx11 = ctypes.CDLL("libX11.so.6")
    libx11.XOpenDisplay.restype = ctypes.c_void_p
    libx11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    # The server may be in the middle of such a reset (after another driver's last client).
    wait_until(lambda: libx11.XOpenDisplay(None),
               f"no X server at DISPLAY={os.environ.get('DISPLAY')}")


class Tunegrid:
    """One running copy of the program at a time, its output added to `log`."""

    def __init__(self, binary, log):
        self.binary = binary
        self.log = log
        self.process = None
        self.window = None
        hold_display()

    def start(self):
        """Starts the program and waits for its window and its name on the bus."""
        with open(self.log, "ab") as out:
            self.process = subprocess.Popen([self.binary], stdout=out, stderr=subprocess.STDOUT,
                                            preexec_fn=_die_with_parent)
        pid = str(self.process.pid)

        def window():
            if self.process.poll() is not None:
                raise Failure(f"the program ended at its start, status {self.process.returncode}")
            return run("xdotool", "search", "--pid", pid, "--name", TITLE).split()

        self.window = wait_until(window, "the main window did not appear")[0]
        wait_until(bus_name_owned, f"{BUS} never appeared on the session bus")

    def running(self):
        return self.process is not None and self.process.poll() is None

    def kill(self):
        """Ends it outright, as a crash would."""
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.process = None

    def terminate(self):
        """Ends it with SIGTERM; returns its exit status."""
        self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=DEADLINE)
        except subprocess.TimeoutExpired:
            raise Failure("SIGTERM did not end the program")
        self.process = None
        return status

    def pid(self):
        return self.process.pid

    # --- The keys, sent to the main window --------------------------------------------------

    def _focused(self):
        return run("xdotool", "getwindowfocus").strip()

    def focus(self):
        if self._focused() == self.window:
            return
        run("xdotool", "windowfocus", "--sync", self.window)
        wait_until(lambda: self._focused() == self.window,
                   "the main window did not take the focus")

    def keys(self, *names):
        self.focus()
        run("xdotool", "key", "--delay", "0", *names)

    def play_code(self, letter, row):
        """Types a track code: the column letter opens the track-code window, whose own keys
        count only once it has the focus; Enter acts as a left click on the cell. Back on the
        main window after it."""
        self.keys(letter.lower())
        wait_until(lambda: self._focused() not in ("", self.window),
                   f"the letter {letter} opened no track-code window")
        run("xdotool", "key", "--delay", "0", *str(row), "Return")
        wait_until(lambda: self._focused() == self.window,
                   "the track-code window did not give the focus back after Enter")


def read_json(path):
    """The file's object, or None while it is missing or not (yet) JSON."""
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def parse_time(text):
    """An ISO 8601 time with its offset, or None."""
    try:
        value = datetime.datetime.fromisoformat(text)
    except (TypeError, ValueError):
        return None
    return value if value.tzinfo is not None else None
