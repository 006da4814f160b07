#!/usr/bin/env python3
"""Runs the Linux duvox and the Windows duvox.exe (through Wine) on the same
inputs, each in a fresh folder, and requires the same results byte for byte:
exit status, standard output, standard error (the Windows streams with each
CR LF turned back into LF, after checking that no LF came without its CR)
and every file left in the folder.

Usage: crosscheck_windows.py DUVOX WINE DUVOX_EXE"""
import os
import struct
import subprocess
import sys
import tempfile


def fmt(tag=1, channels=2, rate=8000, bits=16, byte_rate=None):
    align = channels * bits // 8
    if byte_rate is None:
        byte_rate = rate * align
    return struct.pack("<HHIIHH", tag, channels, rate, byte_rate, align, bits)


def chunk(cid, body, declared=None, pad=True):
    size = len(body) if declared is None else declared
    out = cid + struct.pack("<I", size) + body
    return out + b"\0" if pad and len(body) % 2 else out


def wav(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def samples(seed, n):
    return bytes((seed * 37 + i * 11 + (i >> 8)) & 0xFF for i in range(n))


def sine(rate, frames, channels=1, bits=16, frequency=997.0, gain=0.9):
    """A sine near full scale, and on a second channel its octave, as
    integers of `bits` bits or (bits 32) floats."""
    import math
    out = bytearray()
    for i in range(frames):
        for c in range(channels):
            v = gain * math.sin(2 * math.pi * frequency * (c + 1) * i / rate + 0.3 * c)
            if bits == 32:
                out += struct.pack("<f", v)
            else:
                q = max(-(1 << (bits - 1)), min((1 << (bits - 1)) - 1, round(v * (1 << (bits - 1)))))
                out += q.to_bytes(bits // 8, "little", signed=True)
    return bytes(out)


def bursts(start, frames, gain=1.0):
    """Frames `start` to `start + frames` (13 s at most) of one made sound
    at 8 kHz: bursts of noise a tenth to half a second long, each of its own
    loudness, with pauses between them; as 16-bit samples times `gain`."""
    state = 12345
    def uniform():
        nonlocal state
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        return (state >> 11) / float(1 << 53)
    level = []
    while len(level) < 13 * 8000:  # the same sound, whatever is taken of it
        level += [0.2 + 0.8 * uniform()] * int(800 + 3200 * uniform())
        level += [0.0] * int(800 + 4000 * uniform())
    out = bytearray()
    for i in range(start + frames):
        v = level[i] * (2 * uniform() - 1) * 0.6
        if i >= start:
            out += int(round(gain * v * 32767)).to_bytes(2, "little", signed=True)
    return bytes(out)


def pcm(rate, data, channels=1, bits=16, tag=1):
    return wav(chunk(b"fmt ", fmt(tag=tag, channels=channels, rate=rate, bits=bits)),
               chunk(b"data", data))


def stereo(seed, size, bits=16, rate=8000, declared=None):
    return wav(chunk(b"fmt ", fmt(rate=rate, bits=bits)),
               chunk(b"data", samples(seed, size), declared))


def extensible(channels=2, rate=8000, bits=24, sub_format=1):
    """An extensible "fmt " body: every bit valid, front left and right (or
    centre), the PCM (1) or float (3) sub-format."""
    return (fmt(0xFFFE, channels, rate, bits) +
            struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4) +
            struct.pack("<I", sub_format) + bytes.fromhex("000010008000" "00aa00389b71"))


def rf64(fmt_body, data, after=b""):
    """An RF64 file whose data size is in its ds64 chunk alone."""
    body = (b"WAVE" + chunk(b"ds64", struct.pack("<QQQI", 0, len(data), 0, 0)) +
            chunk(b"fmt ", fmt_body) + chunk(b"data", data, 0xFFFFFFFF) + after)
    return b"RF64" + struct.pack("<I", 0xFFFFFFFF) + body[:12] + \
        struct.pack("<Q", len(body)) + body[20:]


# name, files to write, arguments
CASES = [
    ("16-bit, second longer", {"a.wav": stereo(1, 4003), "b.wav": stereo(2, 96000)},
     ["a.wav", "b.wav", "out.wav"]),
    ("8-bit, equal lengths", {"a.wav": stereo(3, 2002, 8), "b.wav": stereo(4, 2002, 8)},
     ["a.wav", "b.wav", "out.wav"]),
    ("other chunks, odd sizes, long fmt",
     {"a.wav": wav(chunk(b"LIST", b"L" * 26), chunk(b"odd1", b"abc"),
                   chunk(b"fmt ", fmt() + b"\0\0"), chunk(b"odd2", b"x", pad=False),
                   chunk(b"data", samples(5, 4000)), chunk(b"id3 ", b"i" * 7)),
      "b.wav": stereo(6, 1000)},
     ["a.wav", "b.wav", "out.wav"]),
    ("data declared past the end",
     {"a.wav": stereo(7, 1002, declared=4000), "b.wav": stereo(8, 400)},
     ["a.wav", "b.wav", "out.wav"]),
    ("same file twice", {"a.wav": stereo(9, 400)}, ["a.wav", "a.wav", "out.wav"]),
    ("output is an input", {"a.wav": stereo(1, 400), "b.wav": stereo(2, 200)},
     ["a.wav", "b.wav", "./b.wav"]),
    ("mono", {"a.wav": wav(chunk(b"fmt ", fmt(channels=1)), chunk(b"data", b"\1" * 64)),
              "b.wav": stereo(2, 32)},
     ["a.wav", "b.wav", "out.wav"]),
    ("rates differ", {"a.wav": stereo(1, 400), "b.wav": stereo(2, 800, rate=11025)},
     ["a.wav", "b.wav", "out.wav"]),
    ("not PCM", {"a.wav": wav(chunk(b"fmt ", fmt(tag=0x55))), "b.wav": stereo(2, 32)},
     ["a.wav", "b.wav", "out.wav"]),
    ("24 bits", {"a.wav": wav(chunk(b"fmt ", fmt(bits=24)), chunk(b"data", b"")),
                 "b.wav": stereo(2, 32)},
     ["a.wav", "b.wav", "out.wav"]),
    ("short file", {"a.wav": b"RIFF\1", "b.wav": stereo(2, 32)},
     ["a.wav", "b.wav", "out.wav"]),
    ("text file", {"a.wav": b"hello world, this is not a sound\n", "b.wav": stereo(2, 32)},
     ["a.wav", "b.wav", "out.wav"]),
    ("missing input", {"a.wav": stereo(1, 40)}, ["a.wav", "none.wav", "out.wav"]),
    ("output folder missing", {"a.wav": stereo(1, 40), "b.wav": stereo(2, 40)},
     ["a.wav", "b.wav", "nodir/out.wav"]),
    ("usage", {}, ["a.wav"]),
    ("--any-pcm: 16-bit mono with 24-bit extensible stereo (converted, silence after)",
     {"a.wav": wav(chunk(b"fmt ", fmt(channels=1)), chunk(b"data", samples(1, 6002))),
      "b.wav": wav(chunk(b"fmt ", extensible()), chunk(b"fact", struct.pack("<I", 500)),
                   chunk(b"data", samples(2, 3000)))},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    ("--any-pcm: RF64 float input with 8-bit stereo, a chunk after its data",
     {"a.wav": wav(chunk(b"fmt ", fmt(bits=8)), chunk(b"data", samples(3, 1000))),
      "b.wav": rf64(fmt(tag=3, bits=32), samples(4, 8 * 700), chunk(b"LIST", b"INFOabcd"))},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    ("--any-pcm: 32-bit integers with 64-bit floats",
     {"a.wav": wav(chunk(b"fmt ", extensible(bits=32)), chunk(b"data", samples(5, 8 * 300))),
      "b.wav": wav(chunk(b"fmt ", extensible(channels=1, bits=64, sub_format=3)),
                   chunk(b"data", samples(6, 8 * 400)))},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    ("--any-pcm: 8-bit mono longer with 8-bit stereo (0x80 silence after)",
     {"a.wav": wav(chunk(b"fmt ", fmt(channels=1, bits=8)), chunk(b"data", samples(7, 1001))),
      "b.wav": stereo(8, 600, bits=8)},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    ("--any-pcm: an extensible sub-format refused",
     {"a.wav": wav(chunk(b"fmt ", extensible(bits=16, sub_format=2)), chunk(b"data", b"")),
      "b.wav": stereo(2, 32)},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    ("--any-pcm: rates differ", {"a.wav": stereo(1, 400), "b.wav": stereo(2, 800, rate=11025)},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    # Two rates: every converted sample the same bits, rounding and
    # clipping (the sine's peaks, the noise's full scale) included.
    ("--any-pcm: 44.1 kHz 16-bit mono into 48 kHz 16-bit stereo",
     {"a.wav": pcm(48000, sine(48000, 48000, 2), channels=2),
      "b.wav": pcm(44100, sine(44100, 30000))},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    ("--any-pcm: 48 kHz float into 44.1 kHz 24-bit, the longer named second",
     {"a.wav": pcm(48000, sine(48000, 20000, bits=32, frequency=15000.0), bits=32, tag=3),
      "b.wav": pcm(44100, sine(44100, 44100, 2, bits=24), channels=2, bits=24)},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    ("--any-pcm: 22.05 kHz noise into 96 kHz 8-bit stereo",
     {"a.wav": stereo(11, 2 * 9600, bits=8, rate=96000),
      "b.wav": pcm(22050, samples(12, 2 * 1000))},
     ["--any-pcm", "a.wav", "b.wav", "out.wav"]),
    # Two recorders: the shorter placed by hand, before the longer and its
    # clock 150 ppm fast; and placed where its sound says.
    ("--offset and --drift: the shorter before the longer, 150 ppm fast",
     {"a.wav": pcm(16000, sine(16000, 32000, 2), channels=2),
      "b.wav": pcm(16000, sine(16000, 16000, frequency=440.0))},
     ["--offset=-0.25", "--drift=150", "a.wav", "b.wav", "out.wav"]),
    ("--align: noise bursts heard by two recorders, the shorter 2.5 s in",
     {"a.wav": pcm(8000, bursts(0, 12 * 8000)),
      "b.wav": pcm(8000, bursts(int(2.5 * 8000), 6 * 8000, gain=0.5))},
     ["--align", "a.wav", "b.wav", "out.wav"]),
    ("--help", {}, ["--help"]),
]


def run(command, folder, files):
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    # Files, not pipes: a wineserver started by this run would hold a pipe
    # open, and the read would wait until it exits.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        r = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                           stdout=out, stderr=err)
        out.seek(0)
        err.seek(0)
        status, stdout, stderr = r.returncode, out.read(), err.read()
    left = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            left[name] = f.read()
    return status, stdout, stderr, left


def from_text_stream(raw, what, problems):
    """The bytes a Windows text stream was given: each CR LF back to LF."""
    for i, byte in enumerate(raw):
        if byte == 0x0A and (i == 0 or raw[i - 1] != 0x0D):
            problems.append(f"{what}: LF without CR at byte {i}")
            return raw
    return raw.replace(b"\r\n", b"\n")


def main():
    duvox, wine, exe = (os.path.abspath(a) for a in sys.argv[1:4])
    os.environ["WINEDEBUG"] = "-all"  # no Wine messages among duvox's own
    # The first start may set up the Wine prefix and say so: not a case.
    subprocess.run([wine, exe], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        for i, (what, files, args) in enumerate(CASES):
            linux = run([duvox] + args, os.path.join(tmp, f"{i}-linux"), files)
            windows = run([wine, exe] + args, os.path.join(tmp, f"{i}-windows"), files)
            problems = []
            status, out, err, left = windows
            out = from_text_stream(out, "Windows standard output", problems)
            err = from_text_stream(err, "Windows standard error", problems)
            for label, a, b in (("exit status", linux[0], status),
                                ("standard output", linux[1], out),
                                ("standard error", linux[2], err),
                                ("files left", linux[3], left)):
                if a != b:
                    if label == "files left" and a.keys() == b.keys():
                        differ = [n for n in a if a[n] != b[n]]
                        problems.append(f"files differ: {differ}")
                    else:
                        problems.append(f"{label}: Linux {a[:300]!r}, Windows {b[:300]!r}")
            if not linux[1] and not linux[2]:
                problems.append("Linux wrote nothing: the case checks nothing")
            if problems:
                failed += 1
                print(f"FAIL {what}:")
                for p in problems:
                    print(f"  {p}")
            else:
                print(f"ok   {what} (exit {status}, {len(out)}+{len(err)} text bytes, "
                      f"files {sorted(left)})")
    print(f"{len(CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
