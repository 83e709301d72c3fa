"""The kill test of crash survival, round after round against the real program.

Each round does a few random operations (track codes, Space, Escape and Alt+C at the window, now
and then PlayPause on the bus), keeping its own model of what must be true: the open track and
whether it is paused, and the queue in order. After each operation it waits until the player
interface and the session file agree with the model. Then it notes Position, kills the program
outright, starts it again, and checks that the open track came back paused at that position with
the model's queue behind it (or that nothing came back when nothing was open). Every tenth round
ends with SIGTERM instead: a clean exit, after which nothing may come back.

Usage: session_restore.py BINARY WORK. TUNEGRID_KILL_ROUNDS rounds (200 unless set), the random
choices drawn from TUNEGRID_KILL_SEED only (fixed unless set), both printed for a replay.
"""

import os
import random
import subprocess
import sys
import time

import tunegrid_e2e as e2e

# The page shown starts at table column B, so that a cell's track number (what the session file
# holds) differs from its place on the page (what the keys type).
ROWS = 3
PAGE_COLUMNS = 2
FIRST_COLUMN = 1
FIRST_TRACK = FIRST_COLUMN * ROWS
TRACKS = list(range(FIRST_TRACK, FIRST_TRACK + ROWS * PAGE_COLUMNS))
# Longer than any run, so that no track ends by itself: the model knows nothing of ends.
TONE_SECONDS = 600
# What the brief of crash survival promises of the position brought back.
POSITION_TOLERANCE_US = 1_000_000
# The session file is written within 250 ms of a change.
QUIET_AFTER_CHANGE = 0.3
SIGTERM_EVERY = 10
# How often each operation is drawn: tracks are opened and queued more often than the rest, so
# that most kills find a track open with a queue behind it.
# PlayPause on the bus now and then: after a restart it must go on as after a pause, as Space does.
OPERATIONS = [("code", 45), ("space", 20), ("playpause", 5), ("escape", 20), ("clear", 10)]


def make_tones(folder):
    """One tone per cell, each on a pitch of its own; Ogg Vorbis at 8 kHz mono keeps ten
    minutes at some 400 KB."""
    os.makedirs(folder, exist_ok=True)
    paths = {}
    for i, track in enumerate(TRACKS):
        path = os.path.join(folder, f"tone{track}.ogg")
        buffers = TONE_SECONDS * 8000 // 1024 + 1
        subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", f"freq={300 + 50 * i}",
                        "volume=0.1", f"num-buffers={buffers}", "samplesperbuffer=1024", "!",
                        "audio/x-raw,rate=8000,channels=1", "!", "audioconvert", "!",
                        "vorbisenc", "quality=0", "!", "oggmux", "!", "filesink",
                        f"location={path}"], check=True)
        paths[track] = path
    return paths


def write_settings(config, paths):
    folder = os.path.join(config, "tunegrid")
    os.makedirs(folder, exist_ok=True)
    lines = ["[Grid Options]", f"Rows={ROWS}", f"Columns={PAGE_COLUMNS}",
             f"Current Column={FIRST_COLUMN}", "[File Description]",
             f"Boundry Limit={TRACKS[-1]}", "[Track Description]"]
    lines += [f"Number#{t}=Tone {t}" for t in TRACKS]
    lines += ["[Track Location]"]
    lines += [f"Number#{t}={paths[t]}" for t in TRACKS]
    # A stop is immediate (no fade to wait through), and nothing is measured in the background.
    lines += ["[Playback Options]", "FadeOutMs=0", "EvenLoudness=0"]
    with open(os.path.join(folder, "Tunegrid.ini"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


class Model:
    """What must be true of the program: the open track (None when nothing is), whether it is
    paused, and the queue, as track numbers."""

    def __init__(self):
        self.open = None
        self.paused = False
        self.queue = []

    def code(self, track):
        # A cell plays at once only when nothing is open and nothing waits; a paused track is
        # still open.
        if self.open is None and not self.queue:
            self.open, self.paused = track, False
        else:
            self.queue.append(track)

    def space(self):
        if self.open is not None:
            self.paused = not self.paused

    def escape(self):
        # Without a fade the stop is at once, and the next queued track starts, playing.
        self.open = self.queue.pop(0) if self.queue else None
        self.paused = False

    def clear(self):
        self.queue = []

    def status(self):
        if self.open is None:
            return "Stopped"
        return "Paused" if self.paused else "Playing"

    def __str__(self):
        def name(track):
            return f"{track} ({e2e.track_code(track, ROWS)})"
        opened = "nothing open" if self.open is None else \
            f"track {name(self.open)} {'paused' if self.paused else 'playing'}"
        return f"{opened}; queue [{', '.join(name(t) for t in self.queue)}]"


class Run:
    def __init__(self, binary, work, seed):
        self.work = work
        self.paths = make_tones(os.path.join(work, "tones"))
        write_settings(os.environ["XDG_CONFIG_HOME"], self.paths)
        self.session_path = os.path.join(os.environ["XDG_STATE_HOME"], "tunegrid", "session")
        self.app = e2e.Tunegrid(binary, os.path.join(work, "tunegrid.log"))
        self.rng = random.Random(seed)
        self.model = Model()
        self.round = 0
        self.done = []  # the operations of the round so far
        self.restores = 0
        self.clean_exits = 0
        self.operations = 0
        # The last readings, told when a check fails.
        self.player = None
        self.session = None

    # --- Agreement with the model ------------------------------------------------------------

    def player_disagrees(self):
        """Why the player interface does not agree with the model; None when it does."""
        self.player = e2e.read_player()
        want = self.model.status()
        if self.player.status != want:
            return f"PlaybackStatus {self.player.status}, not {want}"
        if self.model.open is None:
            return None if self.player.url is None else "a url with nothing open"
        want = self.paths[self.model.open]
        return None if self.player.path == want else f"xesam:url not the file {want}"

    def session_disagrees(self, accept_idle_file=True):
        """Why the session file does not agree with the model; None when it does. With nothing
        open and nothing queued, a file still missing (no change yet) or one left by a clean exit
        (a plain start does not need to write) is right too."""
        s = self.session = e2e.read_json(self.session_path)
        idle = self.model.open is None and not self.model.queue
        if s is None:
            return None if idle and accept_idle_file else "no session file (or not JSON)"
        if s.get("format") != "tunegrid-session" or s.get("version") != 1:
            return "not a session file of version 1"
        if s.get("ended") is not False:
            return None if idle and accept_idle_file and s.get("ended") is True else \
                f"ended is {s.get('ended')!r}"
        playing = s.get("playing")
        if self.model.open is None:
            if playing is not None:
                return "a track playing with nothing open"
        else:
            if not isinstance(playing, dict):
                return "no track playing"
            if playing.get("number") != self.model.open:
                return f"playing number {playing.get('number')}, not {self.model.open}"
            if playing.get("location") != self.paths[self.model.open]:
                return f"playing location {playing.get('location')}"
            if playing.get("paused") is not self.model.paused:
                return f"paused is {playing.get('paused')!r}"
        queue = s.get("queue")
        if not isinstance(queue, list):
            return "no queue"
        numbers = [q.get("number") if isinstance(q, dict) else q for q in queue]
        if numbers != self.model.queue:
            return f"queue {numbers}, not {self.model.queue}"
        for q in queue:
            if q.get("location") != self.paths.get(q.get("number")):
                return f"queue entry {q.get('number')} at {q.get('location')}"
        return None

    def agrees(self):
        return self.player_disagrees() is None and self.session_disagrees() is None

    def found(self):
        """The last readings, for a failure."""
        why = self.player_disagrees() or self.session_disagrees() or "both agree now"
        return (f"{why}\n  player: {self.player}\n  session file: {self.session}")

    def wait_agreement(self, what):
        e2e.wait_until(self.agrees, lambda: f"{what}: {self.found()}")
        return time.monotonic()

    # --- The operations ----------------------------------------------------------------------

    def operate(self):
        kind = self.rng.choices([k for k, _ in OPERATIONS], [w for _, w in OPERATIONS])[0]
        if kind == "code":
            track = self.rng.choice(TRACKS)
            page_cell = track - FIRST_TRACK
            letter = chr(ord("A") + page_cell // ROWS)
            row = page_cell % ROWS + 1
            self.done.append(f"{letter}{row} (track {track})")
            self.app.play_code(letter, row)
            self.model.code(track)
        elif kind == "space":
            self.done.append("Space")
            self.app.keys("space")
            self.model.space()
        elif kind == "playpause":
            self.done.append("PlayPause")
            e2e.player_call("PlayPause")
            self.model.space()
        elif kind == "escape":
            self.done.append("Escape")
            self.app.keys("Escape")
            self.model.escape()
        else:
            self.done.append("Alt+C")
            self.app.keys("alt+c")
            self.model.clear()
        self.operations += 1
        return self.wait_agreement(f"after {self.done[-1]}")

    # --- The ends of a round -----------------------------------------------------------------

    def saved_at(self):
        s = e2e.read_json(self.session_path)
        return e2e.parse_time(s.get("savedAt")) if isinstance(s, dict) else None

    def kill_and_restore(self):
        reading = e2e.read_player()
        before = reading.position_us
        self.app.kill()
        left = e2e.read_json(self.session_path)
        saved_before = self.saved_at()
        if self.model.open is not None and before is None:
            raise e2e.Failure(f"no Position before the kill: {reading}")
        self.done.append(f"SIGKILL at {before} us")
        self.app.start()
        if self.model.open is None:
            self.check_nothing_back(saved_before)
            return
        self.model.paused = True
        e2e.wait_until(lambda: self.player_disagrees() is None,
                       lambda: f"after the restart: {self.found()}")

        def near():
            self.player = e2e.read_player()
            p = self.player.position_us
            return p is not None and abs(p - before) <= POSITION_TOLERANCE_US
        e2e.wait_until(near, lambda: f"after the restart: Position {self.player.position_us} us, "
                                     f"{before} us before the kill\n  session file: "
                                     f"{e2e.read_json(self.session_path)}\n  before the kill: "
                                     f"{left}")

        def rewritten():
            saved = self.saved_at()
            return saved is not None and (saved_before is None or saved > saved_before) and \
                self.session_disagrees(accept_idle_file=False) is None
        e2e.wait_until(rewritten, lambda: "the restarted program did not write the restored "
                                          f"state: savedAt {self.saved_at()} (before the kill "
                                          f"{saved_before}): {self.found()}")
        kept = self.session["playing"].get("positionMs")
        if not isinstance(kept, (int, float)) or abs(kept * 1000 - before) > POSITION_TOLERANCE_US:
            raise e2e.Failure(f"the restarted program wrote positionMs {kept!r}, "
                              f"{before} us before the kill")
        self.restores += 1

    def check_nothing_back(self, saved_before):
        """Nothing open after the restart; the session file, when the new program wrote one
        already, holds nothing either (the next operation's check covers a later one)."""
        e2e.wait_until(lambda: self.player_disagrees() is None,
                       lambda: f"after the restart: {self.found()}")
        saved = self.saved_at()
        if saved is not None and (saved_before is None or saved > saved_before):
            why = self.session_disagrees(accept_idle_file=False)
            if why:
                raise e2e.Failure(f"after the restart: {why}\n  session file: {self.session}")

    def terminate_and_start(self):
        self.done.append("SIGTERM")
        status = self.app.terminate()
        if status != 0:
            raise e2e.Failure(f"exit status {status} after SIGTERM")
        s = e2e.read_json(self.session_path)
        if not isinstance(s, dict) or s.get("ended") is not True:
            raise e2e.Failure(f"the clean exit did not write ended: true: {s}")
        saved_before = self.saved_at()
        self.model = Model()
        self.app.start()
        self.check_nothing_back(saved_before)
        self.clean_exits += 1

    def play(self, rounds):
        for self.round in range(1, rounds + 1):
            self.done = []
            if not self.app.running():
                self.app.start()
                self.wait_agreement("at the first start")
            last_change = None
            for _ in range(self.rng.randint(1, 6)):
                last_change = self.operate()
            time.sleep(max(0.0, last_change + QUIET_AFTER_CHANGE - time.monotonic()))
            if self.round % SIGTERM_EVERY == 0:
                self.terminate_and_start()
            else:
                self.kill_and_restore()


def main():
    binary, work = sys.argv[1:3]
    rounds = int(os.environ.get("TUNEGRID_KILL_ROUNDS", "200"))
    seed = int(os.environ.get("TUNEGRID_KILL_SEED", "20261214"))
    print(f"kill test: {rounds} rounds, seed {seed} (TUNEGRID_KILL_SEED={seed} repeats it)",
          flush=True)
    began = time.monotonic()
    test = Run(binary, work, seed)
    try:
        test.play(rounds)
    except e2e.Failure as failure:
        print(f"FAIL in round {test.round} of {rounds}, seed {seed}: {failure}")
        print(f"  model: {test.model}")
        print(f"  this round: {', '.join(test.done)}")
        return 1
    finally:
        if test.app.running():
            test.app.kill()
    took = time.monotonic() - began
    print(f"PASS: {rounds} rounds, {test.operations} operations, {test.restores} restores of an "
          f"open track checked, {test.clean_exits} clean exits, seed {seed}; "
          f"{took:.0f} s ({took / rounds:.2f} s a round)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
