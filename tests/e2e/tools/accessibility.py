"""Tunegrid through the accessibility bus, as a screen reader meets it.

  accessibility.py check BINARY WORK
      The calling script has started the accessibility bus and switched accessibility on. Writes
      a grid of 2 rows by 3 columns with tones in cells A1 and B2, starts the program and,
      through AT-SPI (the player interface shows what happened; a column letter is typed on the
      keyboard), checks: the cells as buttons named by code and description whose description
      tells their state; pressing a cell plays or queues it; the volume knob as a slider that
      sets the volume; the meters and the plates; and that no control of any window goes without
      a name: the main window with its menus and the windows opened from a menu item, a cell's
      Edit action and a column letter typed. Each check is a step of its own; every step runs,
      and the driver fails when one did.
  accessibility.py show BINARY WORK
      Starts the program on that grid and prints its tree as --dump does: what
      `accessibility.sh BINARY show` runs, with no desktop of one's own needed.
  accessibility.py --dump [PID]
      Prints the accessible tree of a running Tunegrid (the one with process id PID, else every
      one on the accessibility bus): each object's role, name, description, states, actions,
      value and text. Accessibility must be on (a screen reader running, or org.a11y.Status
      IsEnabled set on the session bus) before the program starts.

Run with Debian's /usr/bin/python3, which has pyatspi.
"""

import re
import sys

from gi.repository import GLib

from a11y_session import COLUMNS, ROWS, TONES, Session
from a11y_tree import (action_names, applications, description, dump, label, name, role, showing,
                       text_of, value_of, walk)
import tunegrid_e2e as e2e

SET_VOLUME = 40
# Controls a screen reader lands on and reads by name: one without a name is read as its role
# alone ("button"), which tells nothing.
NAMED_ROLES = {
    "push button", "toggle button", "slider", "list", "list box", "table", "tree", "tree table",
    "text", "entry", "password text", "combo box", "spin button", "menu item",
    "check menu item", "radio menu item", "check box", "radio button", "page tab",
}
# Pictures are decoration here: noted, never failed.
PICTURE_ROLES = {"image", "animation"}


class Run(Session):
    """The checks, each a step of its own."""

    def __init__(self, binary, work):
        super().__init__(binary, work)
        self.passed = []
        self.failed = []

    # The steps

    def step(self, title, check):
        print(f"--- {title}", flush=True)
        try:
            check()
        except e2e.Failure as failure:
            self.failed.append(title)
            print(f"FAIL: {title}: {failure}", flush=True)
        except GLib.Error as error:
            self.failed.append(title)
            print(f"FAIL: {title}: an AT-SPI call failed: {error.message}", flush=True)
        else:
            self.passed.append(title)
            print(f"PASS: {title}", flush=True)

    def run(self):
        self.write_settings()
        self.program.start()
        self.step("the program is on the accessibility bus", self.find_application)
        if self.app is None:
            return False
        self.step("the cells are buttons named by code and description", self.check_cells)
        self.step("the volume knob is a slider that sets the volume", self.check_knob)
        self.step("the meters and the plates say what they are", self.check_readouts)
        self.step("the Press action plays a cell", self.check_play)
        self.step("the Now playing plate names the playing track", self.check_now_playing)
        self.step("pause and resume show on the cell", self.check_pause)
        self.step("the Press action queues a cell while another plays", self.check_queue)
        self.step("Clear Cue and Stop leave the cells idle", self.check_clear_and_stop)
        self.step("every control of the main window and its menus has a name",
                  self.check_main_window)
        self.step("About (Help menu)", lambda: self.check_menu_window("Help", "About"))
        self.step("Instructions (Help menu)",
                  lambda: self.check_menu_window("Help", "Instructions"))
        self.step("Find Track (Options menu)", self.check_find)
        self.step("the editor (a cell's Edit action)", self.check_editor)
        self.step("the track-code window (the key A)", self.check_track_code)
        self.step("Keyboard Shortcuts (Options menu)", self.check_shortcuts)
        self.step("the program ends cleanly", self.check_end)
        print(f"accessibility: {len(self.passed)} passed, {len(self.failed)} failed")
        for title in self.failed:
            print(f"  failed: {title}")
        return not self.failed

    # Cells, knob, meters, plates

    def check_cells(self):
        problems = []
        for column in range(COLUMNS):
            for row in range(ROWS):
                track = column * ROWS + row
                code = e2e.track_code(track, ROWS)
                held = TONES.get(track)
                want_name = f"{code} {held[0]}" if held else code
                want_description = "" if held else "empty"
                cell = self.cells().get(code)
                if cell is None:
                    problems.append(f"no push button '{want_name}'")
                    continue
                if name(cell) != want_name:
                    problems.append(f"{code} is named '{name(cell)}', not '{want_name}'")
                if description(cell) != want_description:
                    problems.append(f"{code}'s description is '{description(cell)}', not "
                                    f"'{want_description}'")
                actions = action_names(cell)
                if not actions or actions[0] != "Press" or "Edit" not in actions or \
                        "Delete" not in actions:
                    problems.append(f"{code}'s actions are {actions}, not Press (first), Edit "
                                    f"and Delete")
        extra = sorted(set(self.cells()) -
                       {e2e.track_code(t, ROWS) for t in range(ROWS * COLUMNS)})
        if extra:
            problems.append(f"buttons named as cells that the page does not have: {extra}")
        if problems:
            self.show_main_window_once()
            raise e2e.Failure("; ".join(problems))
        print(f"{ROWS * COLUMNS} cells: " + ", ".join(
            f"'{name(c)}' ('{description(c)}')" for _, c in sorted(self.cells().items())))

    def knob(self):
        return self.the_one("sliders named 'Volume'",
                            lambda o: role(o) == "slider" and name(o) == "Volume")

    def check_knob(self):
        knob = self.knob()
        value = value_of(knob)
        if value is None:
            raise e2e.Failure(f"{label(knob)} has no Value interface")
        low, current, high = value
        if (low, high) != (0, 100):
            raise e2e.Failure(f"the knob's range is {low:g} to {high:g}, not 0 to 100")
        volume = e2e.read_player().volume
        if volume is None or abs(current - volume * 100) > 0.5:
            raise e2e.Failure(f"the knob reads {current:g} while the player's Volume is {volume}")
        print(f"knob at {current:g} %, the player's Volume {volume:g}")
        knob.queryValue().currentValue = SET_VOLUME
        e2e.wait_until(lambda: abs((e2e.read_player().volume or -1) - SET_VOLUME / 100) < 0.005,
                       lambda: f"the knob set to {SET_VOLUME} through AT-SPI, the player's "
                               f"Volume is {e2e.read_player().volume}")
        e2e.wait_until(lambda: abs(value_of(knob)[1] - SET_VOLUME) < 0.5,
                       lambda: f"the knob set to {SET_VOLUME} reads back {value_of(knob)[1]:g}")
        print(f"set to {SET_VOLUME} through AT-SPI: the player's Volume is "
              f"{e2e.read_player().volume:g}, the knob reads {value_of(knob)[1]:g}")

    def check_readouts(self):
        problems = []
        for side in ("Left level", "Right level"):
            try:
                meter = self.the_one(f"progress bars named '{side}'",
                                     lambda o, s=side: role(o) == "progress bar" and name(o) == s)
            except e2e.Failure as failure:
                problems.append(str(failure))
                continue
            value = value_of(meter)
            if value is None or value[0] != 0 or value[2] != 100 or \
                    not 0 <= value[1] <= 100:
                problems.append(f"{label(meter)}: value {value}, not within 0..100")
        for plate in ("Time left", "Now playing"):
            try:
                self.the_one(f"labels described '{plate}'",
                             lambda o, p=plate: role(o) == "label" and description(o) == p)
            except e2e.Failure as failure:
                problems.append(str(failure))
        if problems:
            raise e2e.Failure("; ".join(problems))

    # Playing and queueing

    def check_play(self):
        self.press("A1")
        self.wait_status("Playing")
        playing = e2e.read_player().path
        if playing != self.tone(0):
            raise e2e.Failure(f"the player plays {playing}, not {self.tone(0)}")
        self.wait_description("A1", "playing")

    def check_now_playing(self):
        plate = self.the_one("labels described 'Now playing'",
                             lambda o: role(o) == "label" and description(o) == "Now playing")
        self.playing_now()
        want = TONES[0][0]
        e2e.wait_until(lambda: name(plate) == want,
                       lambda: f"the plate is named '{name(plate)}' while '{want}' plays")

    def check_pause(self):
        self.playing_now()
        e2e.player_call("Pause")
        self.wait_status("Paused")
        self.wait_description("A1", "paused")
        e2e.player_call("Play")
        self.wait_status("Playing")
        self.wait_description("A1", "playing")

    def check_queue(self):
        self.playing_now()
        self.press("B2")
        self.wait_description("B2", "queued 1")
        self.wait_description("A1", "playing")
        # The playing track queued again; then the waiting one a second time.
        self.press("A1")
        self.wait_description("A1", "playing, queued 2")
        self.press("B2")
        self.wait_description("B2", "queued 1 and 3")
        self.wait_description("A2", "empty")

    def check_clear_and_stop(self):
        self.actions.do(self.menu_item("Clear Cue", "Clear Cue"), 0)
        self.wait_description("B2", "")
        self.wait_description("A1", "playing")
        e2e.player_call("Stop")
        self.wait_status("Stopped")
        self.wait_description("A1", "")

    # Every window

    def check_names(self, title, root):
        """Fails on the controls below `root` that have no name; prints the window's name and
        its count of named controls."""
        named, unnamed, pictures = 0, [], []
        for obj, _ in walk(root):
            r = role(obj)
            if r in NAMED_ROLES:
                if name(obj).strip():
                    named += 1
                else:
                    unnamed.append(label(obj))
            elif r in PICTURE_ROLES:
                pictures.append(label(obj))
        print(f"{title}: {role(root)} '{name(root)}': {named} named controls, "
              f"{len(unnamed)} without a name")
        if not name(root).strip():
            print("  note: it has no name itself")
        if pictures:
            print(f"  note: {len(pictures)} pictures, taken as decoration: "
                  + "; ".join(pictures))
        if unnamed:
            raise e2e.Failure(f"{len(unnamed)} controls without a name in '{name(root)}':\n    "
                              + "\n    ".join(unnamed))

    def check_main_window(self):
        self.check_names("main window", self.the_main_window())

    def check_window(self, title, opener):
        window = self.open_window(opener, title)
        self.checked_then_closed(lambda: self.check_names(title, window),
                                 lambda: self.close_window(window))

    def check_menu_window(self, menu, item):
        self.check_window(f"{menu} > {item}",
                          lambda: self.actions.do(self.menu_item(menu, item), 0))

    def check_find(self):
        """The find box opens inside the main window: what shows of it once open is checked."""
        self.program.focus()
        frame = self.the_main_window()
        before = {o.path for o, _ in walk(frame) if showing(o)}
        self.actions.do(self.menu_item("Options", "Find Track..."), 0)

        def query():
            return next((o for o, _ in walk(frame)
                         if role(o) in ("text", "entry") and showing(o) and o.path not in before),
                        None)
        entry = e2e.wait_until(query, "Find Track... showed no text field")

        def close():
            self.program.keys("Escape")
            e2e.wait_until(lambda: not showing(entry), "Escape did not close the find box")
        self.checked_then_closed(lambda: self.check_names("Find Track", entry.parent), close)

    def check_editor(self):
        self.check_window("editor of cell A1",
                          lambda: self.actions.do(self.cell("A1"), "Edit"))

    def check_track_code(self):
        def opener():
            self.program.keys("a")
            # Its keys count only once it has the focus, which it takes after it shows.
            e2e.wait_until(lambda: self.program._focused() not in ("", self.program.window),
                           "the letter A gave the focus to no track-code window")
        self.check_window("track-code window", opener)

    def check_shortcuts(self):
        item = "Keyboard Shortcuts..."
        window = self.open_window(lambda: self.actions.do(self.menu_item("Options", item), 0),
                                  f"Options > {item}")
        self.checked_then_closed(lambda: self.check_shortcut_list(window),
                                 lambda: self.close_window(window))

    def check_shortcut_list(self, window):
        if name(window) != "Keyboard Shortcuts":
            raise e2e.Failure(f"the window is titled '{name(window)}', not "
                              f"'Keyboard Shortcuts'")
        lists = [o for o, _ in walk(window)
                 if role(o) in ("list", "list box", "table", "tree", "tree table")]
        if not lists:
            raise e2e.Failure("the window holds no list")
        rows = [name(o) or text_of(o) or "" for lst in lists for o, _ in walk(lst)]
        for key in ("Space", "F3"):
            if not any(re.match(rf"{key}\b", r) for r in rows):
                raise e2e.Failure(f"no row of its list reads '{key}'; its rows: {rows}")
        self.check_names("Keyboard Shortcuts", window)

    def check_end(self):
        status = self.program.terminate()
        if status != 0:
            raise e2e.Failure(f"exit status {status} after SIGTERM")


# --- Main ---------------------------------------------------------------------------------------

def dump_running(pid):
    apps = [a for a in applications()
            if (pid is not None and a.get_process_id() == pid) or
            (pid is None and name(a) == "tunegrid")]
    if not apps:
        print("no Tunegrid on the accessibility bus (is accessibility on? it must be before the "
              "program starts); applications: "
              f"{[(name(a), a.get_process_id()) for a in applications()]}", file=sys.stderr)
        return 1
    for app in apps:
        print(f"# process {app.get_process_id()}")
        dump(app)
    return 0


def main():
    if len(sys.argv) in (2, 3) and sys.argv[1] == "--dump":
        return dump_running(int(sys.argv[2]) if len(sys.argv) == 3 else None)
    if len(sys.argv) != 4 or sys.argv[1] not in ("check", "show"):
        print(__doc__, file=sys.stderr)
        return 2
    run = Run(sys.argv[2], sys.argv[3])
    try:
        if sys.argv[1] == "show":
            run.write_settings()
            run.program.start()
            run.find_application()
            dump(run.app)
            return 0
        return 0 if run.run() else 1
    except e2e.Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    finally:
        run.end()


if __name__ == "__main__":
    sys.exit(main())
