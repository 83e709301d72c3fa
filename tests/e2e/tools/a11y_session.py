"""Tunegrid on the accessibility bus, for the accessibility driver: its grid written, the
program started and found on the bus, and what a check needs found in its tree, done and waited
for."""

import os
import re
import subprocess

from a11y_tree import (ActionBus, application_of, applications, children, description, label,
                       name, role, showing, summary, walk)
import tunegrid_e2e as e2e

ROWS = 2
COLUMNS = 3
# Track number: (description, file name, seconds). The first plays through every step that needs
# something playing, however slow the machine; the second only ever waits in the queue.
TONES = {
    0: ("Tone One", "tone one.wav", 180),
    3: ("Tone Two", "tone two.wav", 4),
}
START_VOLUME = 70
WINDOW_ROLES = {"frame", "dialog", "window", "alert", "file chooser"}
CELL_NAME = re.compile(r"^([A-Z]+)(\d+)(?: (.*))?$")
CLOSE_BUTTONS = ("Close", "OK", "Cancel")


class Session:
    """One run of the program on the test's grid, and its tree."""

    # Setting up

    def __init__(self, binary, work):
        self.work = work
        self.program = e2e.Tunegrid(binary, os.path.join(work, "tunegrid.log"))
        self.actions = ActionBus()
        self.app = None
        self.shown_main_window = False

    def tone(self, track):
        return os.path.join(self.work, "tones", TONES[track][1])

    def write_settings(self):
        os.makedirs(os.path.join(self.work, "tones"), exist_ok=True)
        for track, (_, _, seconds) in TONES.items():
            subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc",
                            f"num-buffers={seconds * 10}", "samplesperbuffer=800", "!",
                            "audio/x-raw,rate=8000,channels=1", "!", "wavenc", "!", "filesink",
                            f"location={self.tone(track)}"], check=True)
        folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "tunegrid")
        os.makedirs(folder, exist_ok=True)
        lines = ["[Grid Options]", f"Rows={ROWS}", f"Columns={COLUMNS}", "Current Column=0",
                 "[Track Description]"]
        lines += [f"Number#{t}={d}" for t, (d, _, _) in TONES.items()]
        lines += ["[Track Location]"]
        lines += [f"Number#{t}={self.tone(t)}" for t in TONES]
        # The table is read up to its bound, which is entry 0 without one.
        lines += ["[File Description]", f"Boundry Limit={max(TONES)}"]
        # A stop is at once; no loudness scan runs beside the checks.
        lines += ["[Playback Options]", "FadeOutMs=0", "EvenLoudness=0",
                  f"Volume={START_VOLUME}"]
        with open(os.path.join(folder, "Tunegrid.ini"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def end(self):
        if self.program.running():
            self.program.kill()

    # Finding things

    def find_application(self):
        pid = self.program.pid()
        self.app = e2e.wait_until(
            lambda: application_of(pid),
            lambda: f"no application with process id {pid} on the accessibility bus; there are "
                    f"{[(name(a), a.get_process_id()) for a in applications()]}")
        print(f"application '{name(self.app)}', toolkit {self.app.get_toolkit_name()} "
              f"{self.app.get_toolkit_version()}")
        frame = e2e.wait_until(self.main_window, lambda: "the application shows no main window "
                               f"('Tunegrid: Tracks ...'); windows: {self.window_list()}")
        print(f"main window: {role(frame)} '{name(frame)}'")

    def windows(self):
        return [w for w in children(self.app) if role(w) in WINDOW_ROLES]

    def window_list(self):
        return ", ".join(f"{role(w)} '{name(w)}'" + ("" if showing(w) else " (hidden)")
                         for w in children(self.app)) or "none"

    def main_window(self):
        for window in self.windows():
            if name(window).startswith("Tunegrid: Tracks"):
                return window
        return None

    def the_main_window(self):
        frame = self.main_window()
        if frame is None:
            raise e2e.Failure(f"the main window is gone; windows: {self.window_list()}")
        return frame

    def grid_objects(self):
        """Everything of the main window but its menu bar."""
        found = []

        def below(obj, depth):
            for child in children(obj):
                if role(child) == "menu bar":
                    continue
                found.append((child, depth))
                below(child, depth + 1)
        below(self.the_main_window(), 0)
        return found

    def show_main_window_once(self):
        """Prints, at the first failure that needs it, what the main window's grid does show."""
        if self.shown_main_window:
            return
        self.shown_main_window = True
        print("  what the main window shows (without its menus):")
        for obj, depth in self.grid_objects():
            print(f"    {'  ' * depth}{summary(obj)}")

    def cells(self):
        """The page's cells by code: buttons whose name starts with a table code."""
        found = {}
        for obj, _ in self.grid_objects():
            if role(obj) != "push button":
                continue
            match = CELL_NAME.match(name(obj))
            if match:
                found[match.group(1) + match.group(2)] = obj
        return found

    def cell(self, code):
        found = self.cells().get(code)
        if found is None:
            self.show_main_window_once()
            raise e2e.Failure(f"no push button named '{code} ...' on the page; cell buttons "
                              f"there: {sorted(self.cells()) or 'none'}")
        return found

    def the_one(self, what, matches):
        """The one object of the main window's grid that `matches`, or a failure."""
        found = [obj for obj, _ in self.grid_objects() if matches(obj)]
        if len(found) != 1:
            self.show_main_window_once()
            raise e2e.Failure(f"{len(found)} objects are {what}: "
                              f"{[label(o) for o in found] or 'none'}")
        return found[0]

    def menu_item(self, menu, item):
        """The item of a menu of the menu bar, by their captions (without & and the spaces
        that pad the bar's captions)."""
        bars = [obj for obj in children(self.the_main_window()) if role(obj) == "menu bar"]
        if not bars:
            raise e2e.Failure("the main window has no menu bar")
        tops = {name(o).strip(): o for o in children(bars[0])}
        if menu not in tops:
            raise e2e.Failure(f"the menu bar has no '{menu}'; it has {sorted(tops)}")
        items = [obj for obj, _ in walk(tops[menu]) if role(obj).endswith("menu item")]
        for obj in items:
            if name(obj).strip() == item:
                return obj
        raise e2e.Failure(f"the {menu} menu has no item '{item}'; its items: "
                          f"{[name(o) for o in items[1:]]}")

    # Doing and waiting

    def press(self, code):
        self.actions.do(self.cell(code), 0)

    def wait_description(self, code, want):
        cell = self.cell(code)
        e2e.wait_until(lambda: description(cell) == want,
                       lambda: f"cell {code}'s description is '{description(cell)}', not '{want}'")

    def playing_now(self):
        """Something plays since the Press step; without it the steps after have nothing to
        check."""
        if e2e.read_player().status != "Playing":
            raise e2e.Failure(f"nothing plays (see the Press step): {e2e.read_player()}")

    def wait_status(self, want):
        e2e.wait_until(lambda: e2e.read_player().status == want,
                       lambda: f"PlaybackStatus is not {want}: {e2e.read_player()}")

    # Windows

    def open_window(self, opener, what):
        """Runs `opener` and waits for a window that was not showing before."""
        before = {w.path for w in self.windows() if showing(w)}
        opener()
        return e2e.wait_until(
            lambda: next((w for w in self.windows() if w.path not in before and showing(w)),
                         None),
            lambda: f"{what} opened no window; windows: {self.window_list()}")

    def closed(self, window):
        return all(w.path != window.path or not showing(w) for w in self.windows())

    def close_window(self, window):
        """Closes it with its Close, OK or Cancel button, else with Escape (typed at it when it
        has a title to be found by)."""
        buttons = {name(o): o for o, _ in walk(window) if role(o) == "push button"}
        for caption in CLOSE_BUTTONS:
            if caption in buttons:
                self.actions.do(buttons[caption], 0)
                how = f"its {caption} button"
                break
        else:
            title = name(window)
            # Qt's leader window answers to every title too; the window itself is the newer one.
            found = e2e.run("xdotool", "search", "--onlyvisible", "--pid",
                            str(self.program.pid()), "--name",
                            f"^{re.escape(title)}$").split() if title else []
            if found and e2e.run("xdotool", "getwindowfocus").strip() not in found:
                e2e.run("xdotool", "windowfocus", "--sync", found[-1])
            e2e.run("xdotool", "key", "Escape")
            how = "Escape"
        e2e.wait_until(lambda: self.closed(window),
                       lambda: f"'{name(window)}' did not close with {how}; windows: "
                               f"{self.window_list()}")

    @staticmethod
    def checked_then_closed(check, close):
        """Runs `check` on something open, then `close`: what does not close fails the step,
        without hiding what the check found."""
        try:
            check()
        except e2e.Failure:
            try:
                close()
            except e2e.Failure as failure:
                print(f"  and: {failure}")
            raise
        close()
