#!/usr/bin/env python3
"""Times duvox against cp of the longer input on large generated inputs.

For every size and every kind of pair it writes two WAV files into a scratch
folder (the first of the given size, the second with about 60% of its
frames), runs each command once to warm up, then times both over several
runs that alternate between them. The output is removed before every run,
outside the timing, so each run writes a fresh file. Peak memory comes from
GNU time (%M, maximum resident set in KiB) in separate runs; its growth is
that peak less the peak of duvox run without arguments (the program alone,
printing its usage).

The kinds of pair (--pairs):
  16       two stereo 16-bit PCM files, merged as plain `duvox a b out`
  8        the same with 8-bit samples
  24       two stereo 24-bit files in the extensible format (as sox and
           ffmpeg write them), merged with --any-pcm: same format, no
           conversion
  24+16m   a stereo 24-bit extensible file and a shorter mono 16-bit PCM
           file, merged with --any-pcm: the mono input is widened to 24 bits
  rate     a stereo 16-bit file at 48 kHz and one at 44.1 kHz of the same
           playing time, merged with --any-pcm: the second (first named
           wins the tie) converted to 48 kHz
  align    two recorders: a stereo 16-bit file at 48 kHz of noise in bursts
           of random lengths and loudness, and a second recording of its
           first channel made with sox (mono, 16-bit), starting 5 s
           in, its clock 30 ppm fast, five sixths as long (50 minutes of an
           hour); merged with `duvox --align`
In every pair the first file is the longer, so `cp` copies the input whose
size the output has (give or take the header).

The `rate` pair is timed against its own floor instead: libsoxr alone
converting the second input's channel (bench/rateFloor.c, built with
duvox's one-code-path libsoxr; --floor) plus `cp` of both inputs; and
against sox converting the second input's channel with `rate -v` and then
merging with `sox -M` (both without dither). With --floor-debian, the
same floor program built against Debian's libsoxr0 (its SIMD chosen at run
time) is timed too: the cost of the single code path.

The `align` pair is timed the same way: `duvox --align` (the whole run),
`duvox --offset --drift` with the figures it was made with (the merge
alone; the difference is the analysis), the floor of that merge (libsoxr
alone converting the second input's channel by the drift's ratio, with
duvox's build and with Debian's, plus `cp` of both inputs). Before the
timing it checks that --align finds the offset within a millisecond and
the drift within a part per million of what sox made.

Usually started by bench/run.sh, which builds duvox first.
"""

import argparse
import os
import random
import re
import statistics
import struct
import subprocess
import sys
import threading
import time

GIB = 1 << 30
CHUNK = 1 << 20
UNITS = {"": 1, "K": 1 << 10, "M": 1 << 20, "G": 1 << 30}


def parse_size(text):
    m = re.fullmatch(r"(\d+)([KMG]?)(?:i?B)?", text.strip(), re.IGNORECASE)
    if not m:
        raise argparse.ArgumentTypeError(f"bad size: {text!r} (e.g. 100M, 1G)")
    size = int(m.group(1)) * UNITS[m.group(2).upper()]
    if not 1 << 10 <= size < 4 * GIB - 64:
        raise argparse.ArgumentTypeError(f"size out of range: {text!r}")
    return size


def human(size):
    for unit, factor in (("G", GIB), ("M", 1 << 20), ("K", 1 << 10)):
        if size % factor == 0:
            return f"{size // factor}{unit}"
    return str(size)


# The PCM sub-format of the extensible format.
GUID_PCM = bytes.fromhex("0100000000001000800000aa00389b71")


def wav_header(bits, data_size, rate=44100, channels=2, extensible=False):
    """A canonical 44-byte header; or, extensible, the 68-byte header with a
    40-byte "fmt " chunk that sox and ffmpeg write for 24-bit samples."""
    block_align = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else 1, channels, rate,
                      rate * block_align, block_align, bits)
    if extensible:
        mask = 3 if channels == 2 else 4  # front left+right; front centre
        fmt += struct.pack("<HHI16s", 22, bits, mask, GUID_PCM)
    return (struct.pack("<4sI4s4sI", b"RIFF", 4 + 8 + len(fmt) + 8 + data_size,
                        b"WAVE", b"fmt ", len(fmt))
            + fmt + struct.pack("<4sI", b"data", data_size))


def write_wav(path, bits, data_size, seed, channels=2, extensible=False,
              rate=44100):
    """The header, then data_size bytes of noise."""
    noise = random.Random(seed).randbytes(CHUNK)
    with open(path, "wb") as f:
        f.write(wav_header(bits, data_size, rate=rate, channels=channels,
                           extensible=extensible))
        left = data_size
        while left >= CHUNK:
            f.write(noise)
            left -= CHUNK
        f.write(noise[:left])


# Each kind of pair: whether duvox needs --any-pcm, each input's (bits,
# channels, extensible), and the output's bytes per sample and header size
# (docs/using.md, "The output's header").
PAIRS = {
    "16": {"any_pcm": False, "inputs": ((16, 2, False), (16, 2, False)),
           "out_bytes": 2, "out_header": 44},
    "8": {"any_pcm": False, "inputs": ((8, 2, False), (8, 2, False)),
          "out_bytes": 1, "out_header": 44},
    "24": {"any_pcm": True, "inputs": ((24, 2, True), (24, 2, True)),
           "out_bytes": 3, "out_header": 80},
    "24+16m": {"any_pcm": True, "inputs": ((24, 2, True), (16, 1, False)),
               "out_bytes": 3, "out_header": 80},
    "rate": {"any_pcm": True, "inputs": ((16, 2, False), (16, 2, False)),
             "rates": (48000, 44100), "out_bytes": 2, "out_header": 44},
    "align": {"any_pcm": False, "inputs": ((16, 2, False), (16, 1, False)),
              "rates": (48000, 48000), "out_bytes": 2, "out_header": 44},
}
SEEDS = {"16": 16, "8": 8, "24": 24, "24+16m": 40, "rate": 48, "align": 60}

# The align pair's second recorder: where it starts in the first (s), and
# how much faster its clock runs (ppm). A clock that fast records the same
# sound into 1 + ALIGN_PPM / 10^6 times the samples: sox's `speed` plays it
# slower by that factor.
ALIGN_OFFSET = 5
ALIGN_PPM = 30
ALIGN_SPEED = f"{1 / (1 + ALIGN_PPM / 1e6):.12f}"
ALIGN_RATE = 48000


def write_bursts(path, data_size, seed, rate=ALIGN_RATE):
    """A 16-bit stereo WAV file of noise in bursts, a sound that never
    repeats: bursts of 0.08 to 0.5 s at one of five loudnesses (-36 to
    -12 dB full scale at the peak), between them 0.05 to 0.6 s of a noise
    floor (-42 dB), now and then a pause of up to 1.5 s; the right channel
    the same bursts, of other noise, 6 dB down. Each sample's high byte is
    drawn within the loudness and its low byte at random, so the file is
    written a burst at a time at the speed of randbytes."""
    rng = random.Random(seed)
    # The high byte of a sample within -k..k-1, from a random byte.
    level = [bytes(((b * 2 * k) >> 8) - k & 0xFF for b in range(256))
             for k in (1, 2, 4, 8, 16, 32)]
    frames = data_size // 4
    with open(path, "wb") as f:
        f.write(wav_header(16, frames * 4, rate=rate))
        left = frames
        burst = False
        while left:
            burst = not burst
            if burst:
                seconds, k = rng.uniform(0.08, 0.5), rng.randrange(1, 6)
            else:
                seconds = (rng.uniform(0.4, 1.5) if rng.random() < 0.1
                           else rng.uniform(0.05, 0.6))
                k = 0
            n = min(left, max(1, int(seconds * rate)))
            samples = bytearray(4 * n)
            samples[0::4] = rng.randbytes(n)
            samples[1::4] = rng.randbytes(n).translate(level[k])
            samples[2::4] = rng.randbytes(n)
            samples[3::4] = rng.randbytes(n).translate(level[max(k - 1, 0)])
            f.write(samples)
            left -= n


def make_align_pair(folder, size):
    """The align pair: the first file SIZE bytes long (as every pair's),
    the second made of it by sox. Returns (longer, shorter, the output's
    expected size: the longer's frames, the shorter lying within it)."""
    a = os.path.join(folder, "aalign.wav")
    b = os.path.join(folder, "balign.wav")
    frames = (size - 44) // 4
    seconds = frames / ALIGN_RATE
    # Five sixths of the first's time (3000 s of 3600), ending at least a
    # second before it.
    shorter = min(seconds * 5 / 6, seconds - ALIGN_OFFSET - 1)
    if shorter < 6:
        sys.exit(f"the align pair needs a size of at least 3M: "
                 f"{human(size)} is {seconds:.1f} s")
    write_bursts(a, frames * 4, seed=SEEDS["align"])
    subprocess.run(["sox", "-D", a, "-b", "16", b, "remix", "1",
                    "trim", f"{ALIGN_OFFSET * ALIGN_RATE}s",
                    f"{int(shorter * ALIGN_RATE)}s", "speed", ALIGN_SPEED,
                    "rate", "-v", str(ALIGN_RATE)], check=True)
    # bench/rateFloor.c reads the canonical 44-byte header only.
    with open(b, "rb") as f:
        header = f.read(44)
    if header[36:40] != b"data" or header[22:24] != b"\x01\x00":
        sys.exit(f"sox wrote {b} with another header than the canonical one")
    return a, b, 44 + frames * 4


def align_report(cmd):
    """The offset (s) and drift (ppm) that duvox --align reports on its
    standard output (Shift_JIS), and its windows within a sample."""
    proc = subprocess.run(cmd, capture_output=True)
    if proc.returncode != 0:
        sys.stderr.buffer.write(proc.stderr)
        sys.exit(f"failed ({proc.returncode}): {' '.join(cmd)}")
    text = proc.stdout.decode("cp932")
    offset = re.search(r"の位置: ([+-][0-9.]+) \[秒\]", text)
    drift = re.search(r"時計のずれ: ([+-][0-9.]+) \[ppm\]", text)
    windows = re.search(r"確かさ: (\d+) / (\d+)", text)
    if not (offset and drift and windows):
        sys.exit(f"no alignment in duvox's report:\n{text}")
    return (float(offset.group(1)), float(drift.group(1)),
            f"{windows.group(1)} of {windows.group(2)}")


def make_pair(folder, kind, size):
    """Writes the pair for one kind and size; returns (longer, shorter,
    the output's expected size)."""
    if kind == "align":
        return make_align_pair(folder, size)
    pair = PAIRS[kind]
    (bits1, ch1, ext1), (bits2, ch2, ext2) = pair["inputs"]
    frame1, frame2 = ch1 * bits1 // 8, ch2 * bits2 // 8
    header1 = len(wav_header(bits1, 0, channels=ch1, extensible=ext1))
    first_data = (size - header1) // frame1 * frame1
    rates = pair.get("rates", (44100, 44100))
    if rates[0] != rates[1]:
        # The same playing time: the first named wins the tie.
        second_data = first_data // frame1 * rates[1] // rates[0] * frame2
    elif pair["any_pcm"]:
        second_data = first_data // frame1 * 3 // 5 * frame2
    else:
        # As this benchmark has always made its plain pairs.
        second_data = first_data * 3 // 5 // frame2 * frame2
    tag = kind.replace("+", "-")
    a = os.path.join(folder, f"a{tag}.wav")
    b = os.path.join(folder, f"b{tag}.wav")
    seed = SEEDS[kind]
    write_wav(a, bits1, first_data, seed=seed, channels=ch1, extensible=ext1,
              rate=rates[0])
    write_wav(b, bits2, second_data, seed=seed + 1, channels=ch2,
              extensible=ext2, rate=rates[1])
    out_size = (pair["out_header"]
                + first_data // frame1 * 2 * pair["out_bytes"])
    return a, b, out_size


# With --stderr-tty, every command's standard error is a pseudo-terminal,
# as in an interactive shell, so duvox converts its texts and draws its
# progress; a thread reads the terminal empty so no writer ever waits.
TTY = None


def tty_open():
    global TTY
    import pty
    master, slave = pty.openpty()

    def drain():
        while True:
            try:
                if not os.read(master, 65536):
                    return
            except OSError:
                return
    threading.Thread(target=drain, daemon=True).start()
    TTY = slave


def run(cmd):
    proc = subprocess.run(cmd, stdout=subprocess.DEVNULL,
                          stderr=TTY if TTY is not None else subprocess.PIPE)
    if proc.returncode != 0:
        # duvox's own messages are Shift_JIS: pass the bytes through.
        sys.stderr.buffer.write(proc.stderr or b"")
        sys.exit(f"failed ({proc.returncode}): {' '.join(cmd)}")


def fresh(out):
    """Removes the output and lets the file system settle, untimed."""
    try:
        os.remove(out)
    except FileNotFoundError:
        pass
    os.sync()


def timed(cmd, out):
    fresh(out)
    start = time.perf_counter()
    run(cmd)
    return time.perf_counter() - start


def peak_rss_kib(cmd, folder, out, runs=3):
    """The largest maximum resident set GNU time reports over a few runs."""
    report = os.path.join(folder, "time.txt")
    peak = 0
    for _ in range(runs):
        fresh(out)
        run(["/usr/bin/time", "-f", "%M", "-o", report] + cmd)
        with open(report) as f:
            peak = max(peak, int(f.read().split()[-1]))
    os.remove(report)
    return peak


def idle_rss_kib(duvox, folder, runs=3):
    """The smallest peak resident set of duvox without arguments: the
    program alone, which prints its usage and ends (status -1)."""
    report = os.path.join(folder, "time.txt")
    low = None
    for _ in range(runs):
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, duvox],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(report) as f:
            kib = int(f.read().split()[-1])
        low = kib if low is None else min(low, kib)
    os.remove(report)
    return low


def bench_one(duvox, folder, kind, size, runs, compare=None, floors=None):
    a, b, out_size = make_pair(folder, kind, size)
    out = os.path.join(folder, "out.wav")
    option = ["--any-pcm"] if PAIRS[kind]["any_pcm"] else []
    # Other files a kind writes, removed with the pair.
    second = converted = None
    commands = {
        "duvox": [duvox] + option + [a, b, out],
        "cp": ["cp", a, out],
    }
    if kind == "rate":
        # The floor: both inputs copied, and the library alone converting
        # the second's channel; and sox's way to the same output.
        second = os.path.join(folder, "out2.wav")
        converted = os.path.join(folder, "x.wav")
        commands["cp"] = ["sh", "-c", 'cp "$1" "$3" && cp "$2" "$4"', "cp",
                          a, b, out, second]
        commands["floor"] = [floors[0], b, "48000"]
        if floors[1]:
            commands["floor-debian"] = [floors[1], b, "48000"]
            commands["floor-debian-vhq"] = [floors[1], b, "48000", "vhq"]
        commands["sox"] = ["sh", "-c", 'sox -D "$1" "$3" remix 1 rate -v 48000 && '
                           'sox -D -M "$2" "$3" "$4" remix 1 3', "sox",
                           b, a, converted, out]
    found = None
    if kind == "align":
        # The whole run, the merge alone with the figures the pair was made
        # with, and the floor of that merge: the second's channel converted
        # by the drift's ratio (its clock's rate to the first's), and both
        # inputs copied.
        second = os.path.join(folder, "out2.wav")
        commands["duvox"] = [duvox, "--align", a, b, out]
        commands["merge"] = [duvox, f"--offset={ALIGN_OFFSET}",
                             f"--drift={ALIGN_PPM}", a, b, out]
        commands["cp"] = ["sh", "-c", 'cp "$1" "$3" && cp "$2" "$4"', "cp",
                          a, b, out, second]
        to_rate = f"{ALIGN_RATE / (1 + ALIGN_PPM / 1e6):.6f}"
        commands["floor"] = [floors[0], b, to_rate]
        if floors[1]:
            commands["floor-debian"] = [floors[1], b, to_rate]
        fresh(out)
        found = align_report(commands["duvox"])
        made = 1e6 / float(ALIGN_SPEED) - 1e6
        if abs(found[0] - ALIGN_OFFSET) > 1e-3 or abs(found[1] - made) > 1:
            sys.exit(f"duvox --align found {found[0]:+.6f} s and "
                     f"{found[1]:+.3f} ppm; the pair was made with "
                     f"{ALIGN_OFFSET:+.6f} s and {made:+.4f} ppm")
    # Sanity: the merge succeeds and writes the output's exact size (for a
    # plain pair, the longer input's).
    fresh(out)
    run(commands["duvox"])
    if os.path.getsize(out) != out_size:
        sys.exit(f"unexpected output size for {human(size)} {kind}: "
                 f"{os.path.getsize(out)}, expected {out_size}")
    # Another duvox (--compare), timed in the same rounds where it merges
    # the pair into as many bytes; an older one may refuse --any-pcm.
    if compare:
        fresh(out)
        other = [compare] + commands["duvox"][1:]
        if (subprocess.run(other, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL).returncode == 0
                and os.path.getsize(out) == out_size):
            commands["other"] = other

    for cmd in commands.values():  # warm-up, untimed
        timed(cmd, out)
    times = {name: [] for name in commands}
    order = list(commands)
    for i in range(runs):
        # Each round in another order (with two commands: alternately
        # swapped), so no command always runs right after another.
        k = i % len(order)
        for name in order[k:] + order[:k]:
            times[name].append(timed(commands[name], out))
    rss = {name: peak_rss_kib(cmd, folder, out) for name, cmd in commands.items()}
    out_gib = out_size / GIB
    for path in (a, b, out, second, converted):
        if path and os.path.exists(path):
            os.remove(path)

    med = {name: statistics.median(t) for name, t in times.items()}
    return {
        "kind": kind, "size": size, "out_gib": out_gib,
        "duvox": med["duvox"], "cp": med["cp"],
        "duvox_min": min(times["duvox"]), "cp_min": min(times["cp"]),
        "ratio": med["duvox"] / med["cp"],
        "duvox_rss": rss["duvox"], "cp_rss": rss["cp"],
        "other": med.get("other"),
        "medians": med, "rss": rss, "found": found,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--duvox", required=True, help="the duvox binary")
    parser.add_argument("--dir", required=True, help="scratch folder")
    parser.add_argument("--runs", type=int, default=7,
                        help="timed runs per command (default 7)")
    parser.add_argument("--pairs", default=",".join(PAIRS),
                        help="kinds of pair to run, of " + ", ".join(PAIRS)
                        + " (default all)")
    parser.add_argument("--bits",
                        help="the plain pairs only, by width: 16 and/or 8 "
                        "(instead of --pairs)")
    parser.add_argument("--compare",
                        help="another duvox binary, timed in the same rounds")
    parser.add_argument("--stderr-tty", action="store_true",
                        help="standard error on a pseudo-terminal")
    parser.add_argument("--floor", help="bench/rateFloor.c built with duvox's "
                        "libsoxr (needed for the rate pair)")
    parser.add_argument("--floor-debian", help="bench/rateFloor.c built with "
                        "Debian's libsoxr0")
    parser.add_argument("sizes", nargs="*", type=parse_size,
                        default=[parse_size(s) for s in ("100M", "400M", "1G")])
    args = parser.parse_args()
    kinds = (args.bits if args.bits is not None else args.pairs).split(",")
    allowed = ("16", "8") if args.bits is not None else tuple(PAIRS)
    if any(k not in allowed for k in kinds) or args.runs < 1:
        parser.error(f"--pairs takes {', '.join(PAIRS)}; --bits 8 and/or 16; "
                     "--runs at least 1")
    if args.stderr_tty:
        tty_open()

    idle = idle_rss_kib(args.duvox, args.dir)
    print(f"duvox: {args.duvox}\nscratch: {args.dir}\n"
          f"{args.runs} alternating runs per command after one warm-up; "
          f"second input ~60% of the first's frames (the rate pair: the same "
          f"playing time; the align pair: five sixths of it); medians in seconds; "
          f"s/GiB per GiB of output; RSS = GNU time %M in KiB; growth = "
          f"duvox RSS less {idle} KiB (duvox alone, printing its usage); "
          f"standard error on {'a terminal' if TTY is not None else 'a pipe'}\n")
    header = (f"{'pair':>6} {'size':>6} {'duvox s':>8} {'cp s':>7} "
              f"{'ratio':>6} {'duvox s/GiB':>11} {'cp s/GiB':>9} "
              f"{'duvox RSS':>9} {'growth':>6} {'cp RSS':>7}"
              + (f" {'other s':>8} {'duvox/other':>11}" if args.compare else ""))
    if args.compare:
        print(f"other: {args.compare}")
    print(header)
    print("-" * len(header))
    sys.stdout.flush()
    for kind in ("rate", "align"):
        if kind in kinds and not args.floor:
            parser.error(f"the {kind} pair needs --floor")
    rate_lines = []
    align_lines = []
    for kind in kinds:
        for size in args.sizes:
            r = bench_one(args.duvox, args.dir, kind, size, args.runs,
                          args.compare, (args.floor, args.floor_debian))
            if kind in ("rate", "align"):
                (rate_lines if kind == "rate" else align_lines).append((size, r))
                continue
            line = (f"{kind:>6} {human(size):>6} {r['duvox']:>8.3f} "
                    f"{r['cp']:>7.3f} {r['ratio']:>6.2f} "
                    f"{r['duvox'] / r['out_gib']:>11.3f} "
                    f"{r['cp'] / r['out_gib']:>9.3f} "
                    f"{r['duvox_rss']:>9} {r['duvox_rss'] - idle:>6} "
                    f"{r['cp_rss']:>7}")
            if args.compare:
                line += (f" {r['other']:>8.3f} {r['duvox'] / r['other']:>11.2f}"
                         if r["other"] else f" {'-':>8} {'-':>11}")
            print(line)
            sys.stdout.flush()
    for size, r in rate_lines:
        m, rss = r["medians"], r["rss"]
        floor = m["floor"] + m["cp"]
        print(f"\nrate pair, {human(size)} at 48 kHz (the 44.1 kHz input as long): "
              f"duvox {m['duvox']:.3f} s; floor {floor:.3f} s (libsoxr alone "
              f"{m['floor']:.3f} s + cp of both {m['cp']:.3f} s); duvox/floor "
              f"{m['duvox'] / floor:.2f}; sox rate -v then sox -M {m['sox']:.3f} s "
              f"(sox/duvox {m['sox'] / m['duvox']:.2f})")
        if "floor-debian" in m:
            print(f"  Debian's libsoxr0 (SIMD chosen at run time), the same recipe: "
                  f"{m['floor-debian']:.3f} s, its own VHQ recipe "
                  f"{m['floor-debian-vhq']:.3f} s; the single code path costs "
                  f"{m['floor'] / m['floor-debian']:.2f} times the SIMD build")
        print(f"  peak RSS: duvox {rss['duvox']} KiB (growth {rss['duvox'] - idle} KiB), "
              f"floor {rss['floor']} KiB, sox {rss['sox']} KiB")
        sys.stdout.flush()

    for size, r in align_lines:
        m, rss = r["medians"], r["rss"]
        floor = m["floor"] + m["cp"]
        offset, drift, windows = r["found"]
        minutes = (size - 44) // 4 / ALIGN_RATE / 60
        print(f"\nalign pair, {human(size)} ({minutes:.1f} min at 48 kHz, the "
              f"second recorder {ALIGN_OFFSET} s in, {ALIGN_PPM} ppm fast): found "
              f"{offset:+.6f} s, {drift:+.3f} ppm, {windows} windows within a "
              f"sample")
        print(f"  duvox --align {m['duvox']:.3f} s; the merge alone (--offset "
              f"--drift) {m['merge']:.3f} s; the analysis {m['duvox'] - m['merge']:.3f} s; "
              f"floor {floor:.3f} s (libsoxr alone {m['floor']:.3f} s + cp of both "
              f"{m['cp']:.3f} s); --align/floor {m['duvox'] / floor:.2f}, "
              f"merge/floor {m['merge'] / floor:.2f}")
        if "floor-debian" in m:
            floor_debian = m["floor-debian"] + m["cp"]
            print(f"  with Debian's libsoxr0 (SIMD chosen at run time): floor "
                  f"{floor_debian:.3f} s (libsoxr alone {m['floor-debian']:.3f} s); "
                  f"--align/floor {m['duvox'] / floor_debian:.2f}")
        print(f"  peak RSS: duvox --align {rss['duvox']} KiB (growth "
              f"{rss['duvox'] - idle} KiB), the merge alone {rss['merge']} KiB, "
              f"floor {rss['floor']} KiB")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
