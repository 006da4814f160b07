#!/usr/bin/env python3
"""Draws docs/merge.svg, the picture of a merge in the README, from real
samples: runs the given duvox on the shipped examples

    duvox examples/short.wav examples/long.wav out.wav

in a scratch folder and plots both inputs' channels and the output's around
the moment the shorter input ends. Each stretch of an output channel is
coloured after the input channel whose samples it holds, found by comparing
the samples, so the picture shows what the program did, not what it should
do.

Usage: examples/picture.py DUVOX [OUT.svg]      (default: docs/merge.svg)

Standard library only; the same inputs always give the same bytes, so CI
regenerates the picture and compares it with the committed one.
"""
import os
import subprocess
import sys
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

START, END = 0.990, 1.010          # seconds shown
WIDTH = 880
PLOT_X0, PLOT_X1 = 250, 840        # horizontal extent of the waves
ROW_H = 60                         # height of one channel's row
AMP_PX = 20                        # half height of the loudest wave shown
TOP = 58                           # first row's top

COLOURS = {                        # one colour per input channel
    ("long", 0): "#1f6fb4",
    ("long", 1): "#e07b00",
    ("short", 0): "#2a9d3f",
    ("short", 1): "#8c8c8c",
}
OTHER = "#d62728"                  # an output sample that matches no input


def read(path):
    """Returns (rate, [left samples], [right samples]) of a 16-bit stereo file."""
    with wave.open(path, "rb") as w:
        if w.getnchannels() != 2 or w.getsampwidth() != 2:
            sys.exit(f"{path}: not 16-bit stereo")
        rate = w.getframerate()
        data = w.readframes(w.getnframes())
    samples = [int.from_bytes(data[i:i + 2], "little", signed=True)
               for i in range(0, len(data), 2)]
    return rate, samples[0::2], samples[1::2]


def merge(duvox, folder):
    out = os.path.join(folder, "out.wav")
    run = subprocess.run(
        [duvox, os.path.join(HERE, "short.wav"), os.path.join(HERE, "long.wav"), out],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    if run.returncode != 0:
        sys.exit(f"{duvox} failed with exit status {run.returncode}")
    return out


def polyline(points, colour, dashed=False):
    coords = " ".join(f"{x:.1f},{y:.1f}" for x, y in points)
    dash = ' stroke-dasharray="4 3"' if dashed else ""
    return (f'<polyline points="{coords}" fill="none" stroke="{colour}" '
            f'stroke-width="1.6"{dash}/>')


def text(x, y, s, anchor="start", size=13, weight="normal", colour="#222"):
    s = s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return (f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size}" '
            f'font-weight="{weight}" fill="{colour}" text-anchor="{anchor}">{s}</text>')


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    duvox = os.path.abspath(sys.argv[1])
    target = sys.argv[2] if len(sys.argv) == 3 else os.path.join(ROOT, "docs", "merge.svg")

    with tempfile.TemporaryDirectory() as folder:
        rate, long_l, long_r = read(os.path.join(HERE, "long.wav"))
        short_rate, short_l, short_r = read(os.path.join(HERE, "short.wav"))
        out_rate, out_l, out_r = read(merge(duvox, folder))
    if not rate == short_rate == out_rate:
        sys.exit("the examples' rates differ")
    inputs = {("long", 0): long_l, ("long", 1): long_r,
              ("short", 0): short_l, ("short", 1): short_r}

    first, last = round(START * rate), round(END * rate)
    full = max(abs(v) for chan in list(inputs.values()) + [out_l, out_r]
               for v in chan[first:last + 1])

    def x_of(frame):
        return PLOT_X0 + (frame - first) * (PLOT_X1 - PLOT_X0) / (last - first)

    def run_length(samples, frame, key):
        """How many frames from this one on hold the input channel's samples."""
        chan, n = inputs[key], 0
        while frame + n <= last and frame + n < min(len(chan), len(samples)) \
                and chan[frame + n] == samples[frame + n]:
            n += 1
        return n

    def source_of(samples, frame):
        """The input channels holding this output sample at this frame."""
        return [key for key, chan in inputs.items()
                if frame < len(chan) and chan[frame] == samples[frame]]

    rows = [
        ("long.wav", "left (440 Hz)", [(long_l, COLOURS[("long", 0)])]),
        ("long.wav", "right (660 Hz)", [(long_r, COLOURS[("long", 1)])]),
        ("short.wav", "left (330 Hz)", [(short_l, COLOURS[("short", 0)])]),
        ("short.wav", "right (550 Hz)", [(short_r, COLOURS[("short", 1)])]),
        None,
        ("out.wav", "left", "out", out_l),
        ("out.wav", "right", "out", out_r),
    ]

    body = []
    y = TOP
    plot_top = y
    for row in rows:
        if row is None:
            y += 22
            continue
        name, label, *rest = row
        mid = y + ROW_H / 2
        body.append(f'<line x1="{PLOT_X0}" y1="{mid:.1f}" x2="{PLOT_X1}" '
                    f'y2="{mid:.1f}" stroke="#ddd" stroke-width="1"/>')
        body.append(text(16, mid - 2, name, weight="bold"))
        body.append(text(16, mid + 14, label))
        if rest[0] == "out":
            samples = rest[1]
            # Split the channel into runs of frames taken from one source.
            runs, current, points = [], None, []
            for frame in range(first, min(last + 1, len(samples))):
                found = source_of(samples, frame)
                # A sample two inputs share (a zero crossing, say) belongs
                # to the current source, else to the one that goes on
                # matching for longest.
                if current in found:
                    key = current
                else:
                    key = max(found, key=lambda k: run_length(samples, frame, k),
                              default=None)
                point = (x_of(frame), mid - samples[frame] / full * AMP_PX)
                if key != current and points:
                    runs.append((current, points + [point]))
                    points = []
                current = key
                points.append(point)
            runs.append((current, points))
            names = []
            for key, pts in runs:
                colour = COLOURS.get(key, OTHER)
                body.append(polyline(pts, colour))
                desc = f"{key[0]}.wav {'left' if key[1] == 0 else 'right'}" if key else "no input"
                if desc not in names:
                    names.append(desc)
            body.append(text(16, mid + 28, "\u2190 " + ", then ".join(names),
                             size=12, colour="#555"))
        else:
            (samples, colour), = rest[0]
            pts = [(x_of(f), mid - samples[f] / full * AMP_PX)
                   for f in range(first, min(last + 1, len(samples)))]
            if pts:
                body.append(polyline(pts, colour))
            if len(samples) <= last:
                body.append(text(x_of(len(samples)) + 8, mid + 5, "(ended)",
                                 size=12, colour="#777"))
        y += ROW_H
    plot_bottom = y

    # The moment the shorter input ends.
    end_x = x_of(len(short_l))
    body.append(f'<line x1="{end_x:.1f}" y1="{plot_top - 8}" x2="{end_x:.1f}" '
                f'y2="{plot_bottom + 4}" stroke="#555" stroke-width="1" '
                f'stroke-dasharray="5 4"/>')
    body.append(text(end_x, plot_top - 14,
                     f"short.wav ends at {len(short_l) / rate:.3f} s",
                     anchor="middle", size=12, colour="#555"))
    # Time axis.
    axis_y = plot_bottom + 14
    body.append(f'<line x1="{PLOT_X0}" y1="{axis_y}" x2="{PLOT_X1}" '
                f'y2="{axis_y}" stroke="#999" stroke-width="1"/>')
    step = 0.005
    t = START
    while t <= END + 1e-9:
        tx = x_of(round(t * rate))
        body.append(f'<line x1="{tx:.1f}" y1="{axis_y}" x2="{tx:.1f}" '
                    f'y2="{axis_y + 5}" stroke="#999" stroke-width="1"/>')
        body.append(text(tx, axis_y + 19, f"{t:.3f} s", anchor="middle", size=12,
                         colour="#555"))
        t += step
    height = axis_y + 34

    title = ("duvox examples/short.wav examples/long.wav out.wav: "
             f"{rate} Hz, {START:.3f} s to {END:.3f} s")
    svg = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height}" '
        f'viewBox="0 0 {WIDTH} {height}" font-family="DejaVu Sans, Verdana, sans-serif">',
        f'<rect width="{WIDTH}" height="{height}" fill="#fff"/>',
        text(16, 24, title, size=14, weight="bold"),
    ] + body + ["</svg>"]

    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(svg) + "\n")


if __name__ == "__main__":
    main()
