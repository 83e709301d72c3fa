#!/usr/bin/env python3
"""Writes the six spinning-disc frames cd0.svg .. cd5.svg next to this script.

All frames come from the one drawing below; frame k turns the disc's reflections
by k * 60 degrees about its centre, so frame 5 runs on into frame 0 without a jump.
Only the reflections turn: the disc itself and the light falling on it stay put,
which is how a spinning disc looks to the eye.  Standard library only.
"""

import colorsys
import os

SIZE = 107
C = SIZE / 2  # centre
R_OUT = 52.0  # outer edge of the disc
R_DATA = 19.0  # inner edge of the mirrored data area
R_CLAMP = 12.5  # clamping ring of the clear hub
R_HOLE = 7.5  # centre hole (left transparent)
FRAMES = 6
STEP = 360 / FRAMES


def f(v):
    return f"{v:.2f}".rstrip("0").rstrip(".")


def rainbow_stops(half_width, peak_opacity):
    """Stops of a band running across the disc: transparent at both sides,
    a spectrum between them, strongest at the middle."""
    stops = []
    n = 13
    for i in range(n):
        t = i / (n - 1)  # 0 .. 1 across the band
        hue = 0.0 + 0.78 * t  # red through violet
        r, g, b = colorsys.hls_to_rgb(hue, 0.55, 1.0)
        edge = min(t, 1 - t) * 2  # 0 at the sides, 1 in the middle
        opacity = peak_opacity * (edge ** 0.8)
        stops.append(
            f'<stop offset="{f(t)}" stop-color="#{int(r*255):02x}{int(g*255):02x}{int(b*255):02x}" '
            f'stop-opacity="{f(opacity)}"/>'
        )
    return "\n      ".join(stops)


def annulus(r_out, r_in):
    """A ring as one even-odd path (two circles of opposite direction)."""
    def circle(r, sweep):
        return (f"M{f(C + r)},{f(C)} A{f(r)},{f(r)} 0 1 {sweep} {f(C - r)},{f(C)} "
                f"A{f(r)},{f(r)} 0 1 {sweep} {f(C + r)},{f(C)} Z")
    return circle(r_out, 1) + " " + circle(r_in, 0)


def grooves():
    """A few faint rings: the tracks of the data area catching the light."""
    rings = []
    for r in (26.5, 31, 36.5, 41, 46.5):
        rings.append(f'  <circle cx="{f(C)}" cy="{f(C)}" r="{f(r)}" fill="none" stroke="#ffffff" '
                     f'stroke-opacity="0.35" stroke-width="0.5"/>')
    rings.append(f'  <circle cx="{f(C)}" cy="{f(C)}" r="{f(R_OUT - 3)}" fill="none" stroke="#7d8894" '
                 f'stroke-opacity="0.35" stroke-width="0.6"/>')
    return "\n".join(rings)


def frame(k):
    angle = k * STEP
    band = 21.0  # half width of the rainbow band
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<!-- Spinning disc, frame {k} of {FRAMES}: reflections turned by {f(angle)} degrees. Written by make_cd_frames.py. -->
<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">
  <defs>
    <radialGradient id="silver" cx="{f(C)}" cy="{f(C)}" r="{f(R_OUT)}" gradientUnits="userSpaceOnUse">
      <stop offset="0.4" stop-color="#f2f4f7"/>
      <stop offset="0.75" stop-color="#cfd5dc"/>
      <stop offset="1" stop-color="#aeb6bf"/>
    </radialGradient>
    <linearGradient id="band" x1="{f(C - band)}" y1="0" x2="{f(C + band)}" y2="0" gradientUnits="userSpaceOnUse">
      {rainbow_stops(band, 0.85)}
    </linearGradient>
    <!-- the side of the disc facing away from the light, a little darker -->
    <linearGradient id="dim" x1="{f(C - R_OUT)}" y1="0" x2="{f(C + R_OUT)}" y2="0" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#3a4a66" stop-opacity="0.28"/>
      <stop offset="0.3" stop-color="#3a4a66" stop-opacity="0"/>
      <stop offset="0.7" stop-color="#3a4a66" stop-opacity="0"/>
      <stop offset="1" stop-color="#3a4a66" stop-opacity="0.28"/>
    </linearGradient>
    <radialGradient id="glint" cx="{f(C)}" cy="{f(C - 34)}" r="15" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.95"/>
      <stop offset="0.45" stop-color="#ffffff" stop-opacity="0.5"/>
      <stop offset="1" stop-color="#ffffff" stop-opacity="0"/>
    </radialGradient>
    <!-- silvers over the inner and outer edge of the data area so the bands fade out there -->
    <radialGradient id="veil" cx="{f(C)}" cy="{f(C)}" r="{f(R_OUT)}" gradientUnits="userSpaceOnUse">
      <stop offset="{f(R_DATA / R_OUT)}" stop-color="#e8ebef" stop-opacity="1"/>
      <stop offset="{f((R_DATA + 9) / R_OUT)}" stop-color="#e8ebef" stop-opacity="0"/>
      <stop offset="0.9" stop-color="#c4cbd3" stop-opacity="0"/>
      <stop offset="1" stop-color="#aeb6bf" stop-opacity="0.7"/>
    </radialGradient>
    <linearGradient id="hub" x1="0" y1="{f(C - R_DATA)}" x2="0" y2="{f(C + R_DATA)}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#f4f7fa"/>
      <stop offset="1" stop-color="#b9c2cc"/>
    </linearGradient>
    <linearGradient id="gloss" x1="{f(C - R_OUT)}" y1="{f(C - R_OUT)}" x2="{f(C + R_OUT)}" y2="{f(C + R_OUT)}" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#ffffff" stop-opacity="0.45"/>
      <stop offset="0.5" stop-color="#ffffff" stop-opacity="0"/>
      <stop offset="1" stop-color="#000000" stop-opacity="0.12"/>
    </linearGradient>
  </defs>
  <!-- a soft shadow so the disc stands off whatever it lies on -->
  <circle cx="{f(C + 0.6)}" cy="{f(C + 1)}" r="{f(R_OUT + 0.4)}" fill="#000000" fill-opacity="0.3"/>
  <!-- the mirrored data area -->
  <path d="{annulus(R_OUT, R_DATA)}" fill="url(#silver)" fill-rule="evenodd"/>
  <g transform="rotate({f(angle)} {f(C)} {f(C)})">
    <path d="{annulus(R_OUT, R_DATA)}" fill="url(#band)" fill-rule="evenodd"/>
    <path d="{annulus(R_OUT, R_DATA)}" fill="url(#dim)" fill-rule="evenodd"/>
    <path d="{annulus(R_OUT, R_DATA)}" fill="url(#glint)" fill-rule="evenodd"/>
  </g>
  <path d="{annulus(R_OUT, R_DATA)}" fill="url(#veil)" fill-rule="evenodd"/>
{grooves()}
  <!-- the clear hub with its clamping ring -->
  <path d="{annulus(R_DATA, R_HOLE)}" fill="url(#hub)" fill-rule="evenodd" fill-opacity="0.92"/>
  <circle cx="{f(C)}" cy="{f(C)}" r="{f(R_CLAMP)}" fill="none" stroke="#8c96a2" stroke-width="1.2" stroke-opacity="0.7"/>
  <circle cx="{f(C)}" cy="{f(C)}" r="{f(R_DATA)}" fill="none" stroke="#7d8894" stroke-width="0.8"/>
  <circle cx="{f(C)}" cy="{f(C)}" r="{f(R_HOLE + 0.4)}" fill="none" stroke="#6f7a86" stroke-width="0.8"/>
  <path d="{annulus(R_OUT, R_HOLE)}" fill="url(#gloss)" fill-rule="evenodd"/>
  <circle cx="{f(C)}" cy="{f(C)}" r="{f(R_OUT - 0.5)}" fill="none" stroke="#6f7a86" stroke-width="1"/>
</svg>
'''


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for k in range(FRAMES):
        with open(os.path.join(here, f"cd{k}.svg"), "w", encoding="utf-8") as out:
            out.write(frame(k))


if __name__ == "__main__":
    main()
