"""The as-run log of a scripted evening, against the real program, and the log's folder unwritable.

  as_run.py evening BINARY WORK
      Writes the grid and its short tones, then plays: a track to its end, one stopped with
      Escape, one that segues into the next queued one (which then ends), one playing at SIGTERM
      and one playing at SIGKILL, and starts again. Then reads the log back: its header, one line
      per track heard and nothing else, each line's times against what this driver saw on its
      own clock, the seconds heard, the code, description and file, and how the track ended.
  as_run.py unwritable full|read-only BINARY WORK
      Run in a mount namespace of its own (it mounts a tmpfs over the log's folder, holding the
      day files written so far): with that folder full, or read-only, a track still plays to its
      end, the queued one follows, a stop works, the program goes on running and exits cleanly,
      and the files written before keep their bytes. Full, today's file has 20 bytes left in its
      last page: a line appended there is written in part, and that piece must not stay.
"""

import csv
import datetime
import errno
import io
import os
import re
import subprocess
import sys
import time

import tunegrid_e2e as e2e

ROWS = 3
PAGE_COLUMNS = 2
# The page starts at table column B: the log's codes are the table's, not the page's.
FIRST_COLUMN = 1
FIRST_TRACK = FIRST_COLUMN * ROWS
SEGUE_MS = 1500
HEADER = "start,end,seconds,code,description,file,ended"
WORDS = {"end", "stop", "segue", "quit", "interrupted"}

# Track number: (seconds of tone, description, file name). Each long enough for what is done to
# it, none shorter than twice the segue (which would then play whole, without overlap). The
# second one's description and file name need quoting in CSV.
TRACKS = {
    3: (2, "Tone to its end", "end.wav"),
    4: (4, 'Tone "stopped", early', "stopped, early.wav"),
    5: (4, "Tone into the next", "segue.wav"),
    6: (4, "Tone after the segue", "after segue.wav"),
    7: (4, "Tone at quit", "quit.wav"),
    8: (4, "Tone at the kill", "kill.wav"),
}
# The times of the log are to the second, and the player interface tells a change a little after
# the program noted it: a time may lie this far outside what the driver saw.
TIME_SLACK = 2.0
# Seconds heard against a position read or a file's length.
SECONDS_SLACK = 0.5
# Seconds heard against the line's own start and end, each given to the second.
SPAN_SLACK = 1.5


class Tones:
    def __init__(self, work):
        self.folder = os.path.join(work, "tones")
        self.config = os.environ["XDG_CONFIG_HOME"]
        self.asrun = os.path.join(os.environ["XDG_STATE_HOME"], "tunegrid", "as-run")

    def path(self, track):
        return os.path.join(self.folder, TRACKS[track][2])

    def make(self):
        os.makedirs(self.folder, exist_ok=True)
        for track, (seconds, _, _) in TRACKS.items():
            subprocess.run(["gst-launch-1.0", "-q", "audiotestsrc", f"num-buffers={seconds * 10}",
                            "samplesperbuffer=800", "!", "audio/x-raw,rate=8000,channels=1", "!",
                            "wavenc", "!", "filesink", f"location={self.path(track)}"],
                           check=True)
        folder = os.path.join(self.config, "tunegrid")
        os.makedirs(folder, exist_ok=True)
        lines = ["[Grid Options]", f"Rows={ROWS}", f"Columns={PAGE_COLUMNS}",
                 f"Current Column={FIRST_COLUMN}", "[File Description]",
                 f"Boundry Limit={max(TRACKS)}", "[Track Description]"]
        lines += [f"Number#{t}={d}" for t, (_, d, _) in TRACKS.items()]
        lines += ["[Track Location]"]
        lines += [f"Number#{t}={self.path(t)}" for t in TRACKS]
        # Stops are immediate, so that the time of Escape is the time of the stop.
        lines += ["[Playback Options]", "FadeOutMs=0", f"SegueMs={SEGUE_MS}", "EvenLoudness=0"]
        with open(os.path.join(folder, "Tunegrid.ini"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")


class Expected:
    """What a line must say: the driver's bounds (wall clock, seconds since the epoch) of the
    track's start and end, and of its seconds heard."""

    def __init__(self, track, ended):
        self.track = track
        self.ended = ended
        self.start = self.end = self.seconds = None

    def __repr__(self):
        return f"{e2e.track_code(self.track, ROWS)} ({self.ended})"


class Evening:
    def __init__(self, binary, work):
        self.tones = Tones(work)
        self.app = e2e.Tunegrid(binary, os.path.join(work, "tunegrid.log"))
        self.expected = []

    def path_playing(self):
        p = e2e.read_player()
        return p.path if p.status == "Playing" else None

    def play(self, track):
        """Types the track's code (nothing else plays); its start's bounds."""
        cell = track - FIRST_TRACK
        before = time.time()
        self.app.play_code(chr(ord("A") + cell // ROWS), cell % ROWS + 1)
        e2e.wait_until(lambda: self.path_playing() == self.tones.path(track),
                       lambda: f"track {track} did not start: {e2e.read_player()}")
        return (before, time.time())

    def queue(self, track):
        cell = track - FIRST_TRACK
        self.app.play_code(chr(ord("A") + cell // ROWS), cell % ROWS + 1)

    def played_for(self, seconds):
        """Waits until the playing track was heard for `seconds`; the position then (s) and the
        wall clock at that reading."""
        def reached():
            p = e2e.read_player()
            return p.status == "Playing" and (p.position_us or 0) >= seconds * 1e6 and p
        reading = e2e.wait_until(reached, lambda: f"never heard for {seconds} s: "
                                                  f"{e2e.read_player()}")
        return reading.position_us / 1e6, time.time()

    def until(self, condition, what):
        """Waits for a change of the player; the wall clock of the last reading before it and of
        the first after."""
        last = time.time()

        def changed():
            nonlocal last
            if condition(e2e.read_player()):
                return True
            last = time.time()
            return False
        e2e.wait_until(changed, what)
        return (last, time.time())

    def run(self):
        self.tones.make()
        self.app.start()

        # To its end.
        x = Expected(3, "end")
        x.start = self.play(3)
        x.end = self.until(lambda p: p.status == "Stopped", "the short tone did not end")
        x.seconds = (TRACKS[3][0],) * 2
        self.expected.append(x)

        # Stopped by Escape.
        x = Expected(4, "stop")
        x.start = self.play(4)
        heard, read_at = self.played_for(1.0)
        before = time.time()
        self.app.keys("Escape")
        x.end = (before, self.until(lambda p: p.status == "Stopped", "Escape did not stop")[1])
        x.seconds = (heard, heard + x.end[1] - read_at)
        self.expected.append(x)

        # Into the next, queued at once: the first is heard whole, the second comes in the
        # segue's length before the first one's end and is heard whole too.
        first, second = Expected(5, "segue"), Expected(6, "end")
        first.start = self.play(5)
        self.queue(6)
        self.until(lambda p: p.path == self.tones.path(6), "the queued track did not follow")
        second.end = self.until(lambda p: p.status == "Stopped", "the queued track did not end")
        length = TRACKS[5][0]
        overlap = SEGUE_MS / 1000
        first.end = tuple(t + length for t in first.start)
        first.seconds = (length,) * 2
        second.start = tuple(t + length - overlap for t in first.start)
        second.seconds = (TRACKS[6][0],) * 2
        self.expected += [first, second]

        # Playing at SIGTERM.
        x = Expected(7, "quit")
        x.start = self.play(7)
        heard, read_at = self.played_for(1.0)
        before = time.time()
        status = self.app.terminate()
        if status != 0:
            raise e2e.Failure(f"exit status {status} after SIGTERM")
        x.end = (before, time.time())
        x.seconds = (heard, heard + x.end[1] - read_at)
        self.expected.append(x)

        # Playing at SIGKILL: its line comes at the next start, with the position last known.
        self.app.start()
        x = Expected(8, "interrupted")
        x.start = self.play(8)
        heard, _ = self.played_for(1.5)
        killed = time.time()
        self.app.kill()
        x.end = (killed - 1.0, killed)
        x.seconds = (heard - 1.0 + SECONDS_SLACK, heard + 1.0 - SECONDS_SLACK)
        self.expected.append(x)
        self.app.start()
        e2e.wait_until(lambda: len(read_log(self.tones.asrun, strict=False)) >= len(self.expected),
                       lambda: "the restart wrote no line for the killed track: "
                               f"{read_log(self.tones.asrun, strict=False)}")
        lines = read_log(self.tones.asrun)
        print("The log:")
        for line in lines:
            print("  " + ",".join(line[k] for k in HEADER.split(",")))
        check_lines(lines, self.expected, self.tones)
        # Whatever the restored track (open, paused, never heard in this run) leaves in the log
        # at the clean exit is the next check's ground: the lines above must stay as they are.
        status = self.app.terminate()
        if status != 0:
            raise e2e.Failure(f"exit status {status} after SIGTERM with the restored track")
        print(f"PASS: the log holds one line per track heard: "
              f"{', '.join(map(repr, self.expected))}")


def read_log(folder, strict=True):
    """The lines of every day's file in the folder, as dicts, with the file's name under
    "day"; strict: the file's form is checked too (header, line ends, fields)."""
    lines = []
    try:
        names = sorted(n for n in os.listdir(folder) if n.endswith(".csv"))
    except OSError:
        return lines
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            raw = f.read()
        if strict:
            if not re.fullmatch(r"\d{4}-\d\d-\d\d\.csv", name):
                raise e2e.Failure(f"a log file named {name}")
            if not raw.endswith(b"\r\n") or raw.replace(b"\r\n", b"").count(b"\n") or \
                    raw.replace(b"\r\n", b"").count(b"\r"):
                raise e2e.Failure(f"{name}: lines not ended by CRLF alone: {raw[:400]!r}")
        text = raw.decode("utf-8", errors="strict" if strict else "replace")
        rows = list(csv.reader(io.StringIO(text, newline="")))
        if strict and (not rows or ",".join(rows[0]) != HEADER):
            raise e2e.Failure(f"{name}: header {rows[:1]}, not {HEADER}")
        for row in rows[1:]:
            if strict and len(row) != 7:
                raise e2e.Failure(f"{name}: a line of {len(row)} fields: {row}")
            line = dict(zip(HEADER.split(","), row))
            line["day"] = name[:-len(".csv")]
            lines.append(line)
    return lines


def local_time(text, what):
    """A time of the log: ISO 8601 to the second with the local offset of that moment."""
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", text or ""):
        raise e2e.Failure(f"{what} {text!r} is not ISO 8601 to the second with an offset")
    value = e2e.parse_time(text)
    local = datetime.datetime.fromtimestamp(value.timestamp()).astimezone()
    if value.utcoffset() != local.utcoffset():
        raise e2e.Failure(f"{what} {text} not at the local offset ({local.isoformat()})")
    return value


def within(value, bounds, slack, what, show=lambda v: f"{v:.1f}"):
    lo, hi = bounds
    if not lo - slack <= value <= hi + slack:
        raise e2e.Failure(f"{what} {show(value)}, not within {show(lo)} to {show(hi)} "
                          f"(give or take {slack} s)")


def clock(seconds):
    """A time of the driver's clock, as the log would write it (with milliseconds)."""
    return datetime.datetime.fromtimestamp(seconds).astimezone().isoformat(
        timespec="milliseconds")


def check_lines(lines, expected, tones):
    """Fails with every line that is wrong, each with what is wrong first in it."""
    if len(lines) != len(expected):
        raise e2e.Failure(f"{len(lines)} lines for the {len(expected)} tracks heard "
                          f"({expected}): {lines}")
    wrong = []
    for line, x in zip(lines, expected):
        try:
            check_line(line, x, tones)
        except e2e.Failure as failure:
            wrong.append(f"{failure}\n  the line: {line}")
    # The segue shows in the log itself: the second track began before the first one ended.
    segue = [i for i, x in enumerate(expected) if x.ended == "segue"]
    for i in segue:
        if e2e.parse_time(lines[i + 1]["start"]) >= e2e.parse_time(lines[i]["end"]):
            wrong.append(f"the track after the segue started at {lines[i + 1]['start']}, not "
                         f"before the first one's end {lines[i]['end']}: the first sounds on "
                         f"for the segue's {SEGUE_MS} ms after the next began")
    if wrong:
        raise e2e.Failure("\n".join(wrong))


def check_line(line, x, tones):
    what = f"the line of {x!r}"
    start = local_time(line["start"], f"{what}: start")
    end = local_time(line["end"], f"{what}: end")
    if line["day"] != start.date().isoformat():
        raise e2e.Failure(f"{what} is in {line['day']}.csv, started {line['start']}")
    if start > end:
        raise e2e.Failure(f"{what} ends before its start")
    within(start.timestamp(), x.start, TIME_SLACK, f"{what}: start", clock)
    within(end.timestamp(), x.end, TIME_SLACK, f"{what}: end", clock)
    if not re.fullmatch(r"\d+\.\d", line["seconds"]):
        raise e2e.Failure(f"{what}: seconds {line['seconds']!r}, not with one decimal")
    seconds = float(line["seconds"])
    within(seconds, x.seconds, SECONDS_SLACK, f"{what}: seconds heard")
    within(seconds, (end.timestamp() - start.timestamp(),) * 2, SPAN_SLACK,
           f"{what}: seconds heard against its start and end")
    want = {"code": e2e.track_code(x.track, ROWS), "description": TRACKS[x.track][1],
            "file": tones.path(x.track), "ended": x.ended}
    for key, value in want.items():
        if line[key] != value:
            raise e2e.Failure(f"{what}: {key} {line[key]!r}, not {value!r}")


def unwritable(kind, binary, work):
    """The log's folder on a tmpfs, full or read-only, holding the day files written so far;
    this process is in a mount namespace of its own, so the mount goes with it."""
    tones = Tones(work)
    os.makedirs(tones.asrun, exist_ok=True)
    # A plain start, whatever the run before left: nothing brought back, a cell click plays.
    try:
        os.remove(os.path.join(os.environ["XDG_STATE_HOME"], "tunegrid", "session"))
    except FileNotFoundError:
        pass
    written = {}
    for name in os.listdir(tones.asrun):
        with open(os.path.join(tones.asrun, name), "rb") as f:
            written[name] = f.read()
    subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tunegrid-test", tones.asrun],
                   check=True)
    try:
        if kind == "full":
            written = with_room_for_a_piece(written)
        for name, content in written.items():
            with open(os.path.join(tones.asrun, name), "wb") as f:
                f.write(content)
        if kind == "full":
            fill(tones.asrun)
        else:
            subprocess.run(["mount", "-o", "remount,ro", tones.asrun], check=True)
            try:
                open(os.path.join(tones.asrun, "probe"), "w").close()
                raise e2e.Failure("the read-only folder could be written")
            except OSError as error:
                if error.errno != errno.EROFS:
                    raise
        play_unwritable(kind, binary, work, tones)
        for name, content in written.items():
            with open(os.path.join(tones.asrun, name), "rb") as f:
                now = f.read()
            if now != content:
                raise e2e.Failure(f"{kind}: {name} changed: {content[-300:]!r} became "
                                  f"{now[-300:]!r} at its end")
    finally:
        subprocess.run(["umount", tones.asrun])
    print(f"PASS: with the log's folder {kind}, tracks play, the queued one follows, the lines "
          "written before stay as they were, and the program exits cleanly")


def play_unwritable(kind, binary, work, tones):
    evening = Evening(binary, work)
    app = evening.app
    app.start()
    try:
        # The short one to its end (a line that cannot be written), the queued one after it,
        # then a stop (another).
        evening.play(3)
        evening.queue(4)
        e2e.wait_until(lambda: evening.path_playing() == tones.path(4),
                       lambda: f"{kind}: the queued track did not follow the one that ended: "
                               f"{e2e.read_player()}")
        app.keys("Escape")
        e2e.wait_until(lambda: e2e.read_player().status == "Stopped",
                       lambda: f"{kind}: Escape did not stop: {e2e.read_player()}")
        # And again, after those failures; its line is the one of the exit.
        evening.play(5)
        if not app.running():
            raise e2e.Failure(f"{kind}: the program ended")
    finally:
        status = app.terminate() if app.running() else app.process.returncode
    if status != 0:
        raise e2e.Failure(f"{kind}: exit status {status} after SIGTERM")


# Room left in the last page of today's file once the disk is full: a line appended there is
# written in part only, and that piece must not stay behind the lines before it.
PIECE_ROOM = 20


def with_room_for_a_piece(written):
    """The day files, with a line of an earlier show added to today's (made when missing), long
    enough to leave PIECE_ROOM bytes in its last page."""
    midnight = e2e.local_now().replace(hour=0, minute=0, second=0, microsecond=0)
    name = f"{midnight.date().isoformat()}.csv"
    content = written.get(name, HEADER.encode() + b"\r\n")
    page = os.sysconf("SC_PAGE_SIZE")
    stamp = midnight.isoformat(timespec="seconds")
    line = f"{stamp},{stamp},0.0,A1,Earlier show ,/earlier/show.wav,end\r\n".encode()
    pad = (page - PIECE_ROOM - len(content) - len(line)) % page
    line = line.replace(b"show ,", b"show " + b"x" * pad + b",", 1)
    return {**written, name: content + line}


def fill(folder):
    """Fills the file system of `folder` until not one more byte can be written to a new file."""
    # Unbuffered: the write that finds the folder full fails here, not in a later flush.
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError as error:
            if error.errno != errno.ENOSPC:
                raise
    try:
        with open(os.path.join(folder, "probe"), "wb", buffering=0) as f:
            f.write(b"x")
        raise e2e.Failure("the full folder took one more byte")
    except OSError as error:
        if error.errno != errno.ENOSPC:
            raise


def main():
    try:
        if sys.argv[1] == "evening":
            Evening(*sys.argv[2:4]).run()
        else:
            unwritable(*sys.argv[2:5])
    except e2e.Failure as failure:
        print(f"FAIL: {failure}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
