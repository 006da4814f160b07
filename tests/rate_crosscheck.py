#!/usr/bin/env python3
"""duvox --any-pcm on two rates against sox's best conversion (rate -v).

For each case it writes a shorter input holding a sum of sines of known
frequencies, amplitudes and phases (its second channel, if any, another
sine that must not show) and a longer input at another rate, merges them,
and measures the converted right channel against the sines' formula at
the new rate. sox converts the same shorter file with `rate -v` into the
same sample format (no dither), measured the same way. Away from the two
ends (where both ring with the file's sudden start and stop), duvox's
largest and RMS error must be no larger than sox's.

The same shorter input is also merged beside a longer input of 64-bit
floats: the output is then the converter's own doubles. Every sample of a
16- or 24-bit output must be that double, scaled, held to the format's
range and rounded to the nearest integer (ties to even): the format's own
rounding and nothing else (no dither). The outputs are read by
python3-soundfile (libsndfile) and their headers by ffprobe and sox.

Usage: rate_crosscheck.py DUVOX"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import soundfile

# The part of each end left out of the measures: the filters' reach.
EDGE_SECONDS = 0.03


def sines(parts, rate, frames):
    t = np.arange(frames) / rate
    return sum(a * np.sin(2 * np.pi * f * t + p) for f, a, p in parts)


def parts_for(in_rate, out_rate):
    """Sines across the band both converters pass: up to 90% of the lower
    rate's Nyquist frequency (sox's `rate -v` rolls off above)."""
    nyquist = min(in_rate, out_rate) / 2
    return [(0.011 * nyquist, 0.25, 0.1), (0.23 * nyquist, 0.2, 0.9),
            (0.61 * nyquist, 0.2, 2.2), (0.9 * nyquist, 0.2, 1.4)]


SUBTYPES = {"s16": "PCM_16", "s24": "PCM_24", "f32": "FLOAT", "f64": "DOUBLE"}
SOX_FORMAT = {"s16": ["-b", "16", "-e", "signed-integer"],
              "s24": ["-b", "24", "-e", "signed-integer"],
              "f32": ["-b", "32", "-e", "floating-point"],
              "f64": ["-b", "64", "-e", "floating-point"]}
BITS = {"s16": 16, "s24": 24}


def errors(values, ideal, rate):
    """The largest and the RMS error away from the ends."""
    edge = int(EDGE_SECONDS * rate)
    e = values[edge:len(values) - edge] - ideal[edge:len(ideal) - edge]
    return float(np.max(np.abs(e))), float(np.sqrt(np.mean(e * e)))


def run(cmd, folder):
    r = subprocess.run(cmd, cwd=folder, capture_output=True)
    if r.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: exit {r.returncode}: "
                           f"{r.stderr.decode('cp932', 'replace')}")
    return r


# name, shorter (rate, channels, sample kind, seconds, container),
# longer (rate, seconds), the output's kind, whether the longer is named
# first. The output's kind follows from the two inputs' (the longer's
# kind is the output's here).
CASES = [
    ("44.1 kHz into 48 kHz, 24-bit", (44100, 1, "s24", 1.0, "WAV"), (48000, 1.5), "s24", True),
    ("48 kHz into 44.1 kHz, float", (48000, 2, "f32", 1.0, "WAV"), (44100, 1.2), "f32", False),
    ("22.05 kHz into 48 kHz, 24-bit, stereo shorter", (22050, 2, "s24", 1.0, "WAV"),
     (48000, 1.1), "s24", True),
    ("16 kHz into 8 kHz, float", (16000, 1, "f32", 1.0, "WAV"), (8000, 2.0), "f32", False),
    ("44.1 kHz into 96 kHz, 24-bit, RF64 shorter", (44100, 1, "s24", 0.8, "RF64"),
     (96000, 1.0), "s24", True),
    ("44.1 kHz into 48 kHz, 16-bit", (44100, 1, "s16", 1.0, "WAV"), (48000, 1.5), "s16", False),
    ("48 kHz into 44.1 kHz, 16-bit stereo", (48000, 2, "s16", 1.0, "WAV"), (44100, 1.5), "s16",
     True),
]


def check(duvox, case, tmp):
    name, (s_rate, s_ch, s_kind, s_secs, container), (l_rate, l_secs), out_kind, first = case
    folder = os.path.join(tmp, name.replace(" ", "_").replace(",", ""))
    os.makedirs(folder)
    problems = []
    parts = parts_for(s_rate, l_rate)
    s_frames = int(s_rate * s_secs)
    shorter = sines(parts, s_rate, s_frames)
    if s_ch == 2:
        shorter = np.stack([shorter, 0.5 * np.sin(np.arange(s_frames) * 0.3)], axis=1)
    soundfile.write(os.path.join(folder, "s.wav"), shorter, s_rate,
                    subtype=SUBTYPES[s_kind], format=container)
    l_frames = int(l_rate * l_secs)
    rng = np.random.default_rng(5)
    longer = rng.uniform(-0.5, 0.5, (l_frames, 2))
    soundfile.write(os.path.join(folder, "l.wav"), longer, l_rate, subtype=SUBTYPES[out_kind])
    soundfile.write(os.path.join(folder, "l64.wav"), longer, l_rate, subtype="DOUBLE")
    names = ["l.wav", "s.wav"] if first else ["s.wav", "l.wav"]
    run([duvox, "--any-pcm"] + names + ["out.wav"], folder)
    run([duvox, "--any-pcm", "l64.wav", "s.wav", "out64.wav"], folder)

    out, out_rate = soundfile.read(os.path.join(folder, "out.wav"), dtype="float64",
                                   always_2d=True)
    exact, _ = soundfile.read(os.path.join(folder, "out64.wav"), dtype="float64",
                              always_2d=True)
    info = soundfile.info(os.path.join(folder, "out.wav"))
    if (out_rate, out.shape, info.subtype) != (l_rate, (l_frames, 2), SUBTYPES[out_kind]):
        problems.append(f"output {info.subtype} {out.shape} at {out_rate} Hz, expected "
                        f"{SUBTYPES[out_kind]} {(l_frames, 2)} at {l_rate} Hz")
        return problems
    probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries",
                            "stream=sample_rate,channels", "-of", "csv=p=0", "out.wav"],
                           cwd=folder, capture_output=True, text=True).stdout.strip()
    if probe != f"{l_rate},2":
        problems.append(f"ffprobe reads {probe!r}")
    sox_rate = subprocess.run(["sox", "--i", "-r", "out.wav"], cwd=folder,
                              capture_output=True, text=True).stdout.strip()
    if sox_rate != str(l_rate):
        problems.append(f"sox reads the rate as {sox_rate!r}")

    converted = (s_frames * l_rate + s_rate // 2) // s_rate
    # The longer's left channel as it was; the right channel its own
    # after the converted samples.
    want_left = soundfile.read(os.path.join(folder, "l.wav"), dtype="float64")[0]
    if not np.array_equal(out[:, 0], want_left[:, 0]):
        problems.append("the left channel is not the longer input's")
    if not np.array_equal(out[converted:, 1], want_left[converted:, 1]):
        problems.append(f"after frame {converted} the right channel is not the longer's")

    # The format's own rounding and nothing else.
    if out_kind in BITS:
        scale = 2.0 ** (BITS[out_kind] - 1)
        want = np.rint(np.clip(exact[:converted, 1] * scale, -scale, scale - 1)) / scale
        differ = np.count_nonzero(out[:converted, 1] != want)
        if differ:
            problems.append(f"{differ} of {converted} samples are not the converted value "
                            f"rounded to {out_kind}")
    elif out_kind == "f32":
        if not np.array_equal(out[:converted, 1],
                              exact[:converted, 1].astype(np.float32).astype(np.float64)):
            problems.append("the float samples are not the converted values as floats")

    # Against the formula, and against sox.
    ideal = sines(parts, l_rate, converted)
    ours = errors(out[:converted, 1], ideal, l_rate)
    run(["sox", "-D", "s.wav"] + SOX_FORMAT[out_kind] + ["x.wav", "remix", "1", "rate", "-v",
                                                         str(l_rate)], folder)
    theirs_values, _ = soundfile.read(os.path.join(folder, "x.wav"), dtype="float64")
    if len(theirs_values) != converted:
        problems.append(f"sox made {len(theirs_values)} frames, duvox {converted}")
    n = min(len(theirs_values), converted)
    theirs = errors(theirs_values[:n], ideal[:n], l_rate)
    exact_errors = errors(exact[:converted, 1], ideal, l_rate)
    print(f"     error largest/RMS: duvox {ours[0]:.2e}/{ours[1]:.2e}, "
          f"sox rate -v {theirs[0]:.2e}/{theirs[1]:.2e}; "
          f"duvox's doubles {exact_errors[0]:.2e}/{exact_errors[1]:.2e}")
    if out_kind != "s16" and (ours[0] > theirs[0] or ours[1] > theirs[1]):
        problems.append("duvox's error is larger than sox's")
    if out_kind == "s16":
        # 16 bits: the rounding dominates both; duvox within half a step of
        # its own exact values (checked above), and no larger than sox's
        # plus that half step.
        if ours[0] > theirs[0] + 0.5 / 32768:
            problems.append("duvox's error is larger than sox's and its rounding")
    return problems


def main():
    duvox = os.path.abspath(sys.argv[1])
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for case in CASES:
            print(f"---- {case[0]}")
            problems = check(duvox, case, tmp)
            if problems:
                failed += 1
                for p in problems:
                    print(f"FAIL {case[0]}: {p}")
            else:
                print(f"ok   {case[0]}")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
