#!/usr/bin/env bash
# Installs the Debian packages Tunegrid needs to build, test and run.
# Does nothing when every package is already there; uses sudo when not root.
set -euo pipefail

PACKAGES=(
    # build
    cmake make g++ pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
    # loudness (EBU R128): measuring files, and what a recording of the sound server holds
    libebur128-dev
    # playback: MP3, WAV, Ogg Vorbis, FLAC, WMA, MIDI
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly
    gstreamer1.0-plugins-bad gstreamer1.0-libav gstreamer1.0-tools timgm6mb-soundfont
    # tests without a display, and the end-to-end drivers (Python's standard library alone)
    xvfb xauth xdotool python3
    # tests and benchmarks at a real desktop sound server: a private PipeWire with its session
    # manager and PulseAudio service, and the PulseAudio tools that load its null sink and record
    pipewire pipewire-pulse wireplumber pulseaudio-utils
    # desktop integration: validating the desktop entry and metainfo; a private session bus
    desktop-file-utils appstream dbus-daemon libglib2.0-bin
    # the accessibility test: the accessibility bus with its registry, and the Python AT-SPI
    # bindings a screen reader uses (for Debian's python3)
    at-spi2-core python3-pyatspi
    # fonts metric-compatible with the classic sans and serif faces the windows were laid out for
    fonts-liberation
    # fuzzing: clang with libFuzzer and its sanitizer runtimes
    clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
