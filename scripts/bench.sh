#!/usr/bin/env bash
# Runs every benchmark of a Release build (bench/bench_*), then prints one table: each figure
# beside its baseline measured in the same run, the ratio, and the goal with met or missed.
# Each program prints its own figures as it goes, and one "RESULT|..." line per table row
# (bench/BenchReport.h); the table is made from those lines.
#   scripts/bench.sh [build-dir]            all of them
#   BENCHES="cpu cue" scripts/bench.sh build  only bench_cpu and bench_cue
set -euo pipefail
build=${1:-build}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
results=$(mktemp)
# A private runtime folder: the programs started by the benchmarks meet no running copy's socket.
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
trap 'rm -rf "$results" "$runtime"' EXIT

# What every start of a window or a sound pipeline prints on a machine without a screen or a
# sound card; left out so that the figures stand out.
quiet() {
    grep --line-buffered -v -e 'does not support propagateSizeHints' -e '^ALSA lib ' \
        -e '^AL lib: ' -e 'Failed to set fd limit' >&2 || true
}

echo "benchmarks of $build on $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for b in "$build"/bench/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue # not the build's *_autogen folders
    name=$(basename "$b")
    if [ -n "${BENCHES:-}" ] && [[ " $BENCHES " != *" ${name#bench_} "* ]]; then
        continue
    fi
    echo "== $name"
    started=$SECONDS
    # The RESULT lines go to the table only; everything else is shown as it comes.
    if ! "$b" 2> >(quiet) | tee -a "$results" | grep --line-buffered -v '^RESULT|'; then
        # grep fails too when a program prints nothing but RESULT lines: ask the program's status.
        [ "${PIPESTATUS[0]}" -eq 0 ] || {
            echo "!! $name failed"
            echo "FAILED|$name" >>"$results"
            status=1
        }
    fi
    echo "   ($((SECONDS - started)) s)"
done

echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); total $SECONDS s"
python3 - "$results" <<'PY'
import sys

# Rows in the order of the report: start-up and memory, processor time, playback, the queue,
# fades, the settings file, layout and paging, filling the grid, the loudness scan.
ORDER = ["Start to window", "Peak memory", "Resident memory", "Idle CPU", "CPU while", "OpenTrack", "IsPlaying",
         "Gap", "Fade", "ReadTrackTable", "SaveSettings", "LayoutWindow", "ScrollPage", "Find",
         "Drop", "Loudness"]


def number(text, unit=""):
    if text == "-":
        return "–"
    v = float(text)
    digits = 3 if abs(v) < 1 else 2 if abs(v) < 10 else 1 if abs(v) < 100 else 0
    return f"{v:.{digits}f}" + (f" {unit}" if unit else "")


rows, failed = [], []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    fields = line.rstrip("\n").split("|")
    if fields[0] == "FAILED":
        failed.append(fields[1])
    elif fields[0] == "RESULT" and len(fields) >= 8:
        rows.append(fields[1:] + [""] * (9 - len(fields)))


def rank(row):
    return next((i for i, p in enumerate(ORDER) if row[0].startswith(p)), len(ORDER))


rows.sort(key=rank)  # stable: a program's own order stays within a kind
print("| What | Tunegrid | Baseline, same run | Ratio | Goal | Met | Note |")
print("|---|---|---|---|---|---|---|")
for what, value, unit, base, ratio, goal, met, note in rows:
    print(f"| {what} | {number(value, unit)} | {number(base, unit) if base != '-' else '–'} | "
          f"{number(ratio) + ' ×' if ratio != '-' else '–'} | {goal} | "
          f"{'met' if met == '1' else '**missed**'} | {note} |")
missed = sum(1 for r in rows if r[6] != "1")
print(f"\n{len(rows)} figures, {len(rows) - missed} goals met, {missed} missed"
      + (f"; failed: {', '.join(failed)}" if failed else ""))
PY
exit $status
