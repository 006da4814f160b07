#!/usr/bin/python3
"""Every kind of output `duvox --any-pcm` writes, decoded by a browser's
decodeAudioData: the header must be taken and every sample must come out as
the rule says (to a 32-bit float, which is what Web Audio holds).

    decode_check.py DUVOX --engine chromium|firefox|webkit

The inputs are made here with the struct module, sample by sample, so that
their values are known; the expected samples are computed from them, not
read back from duvox's output."""

import argparse
import http.server
import functools
import os
import struct
import sys
import tempfile
import threading
import subprocess

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402

RATE = 8000
GUID_TAIL = bytes([0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71])

# name: (format tag, bits, float?)
FORMATS = {
    "u8": (1, 8, False), "s16": (1, 16, False), "s24": (1, 24, False),
    "s32": (1, 32, False), "f32": (3, 32, True), "f64": (3, 64, True),
}


def value(kind, file, channel, frame):
    """Sample `frame` of `channel` of input `file`, as a float in [-1, 1)
    that the format `kind` holds exactly."""
    _, bits, is_float = FORMATS[kind]
    n = (file * 977 + channel * 131 + frame * 37) * 2654435761
    bits = 24 if is_float else bits
    return (n % 2 ** bits - 2 ** (bits - 1)) / 2 ** (bits - 1)


def encode(kind, v):
    _, bits, is_float = FORMATS[kind]
    if is_float:
        return struct.pack("<f" if bits == 32 else "<d", v)
    n = round(v * 2 ** (bits - 1))
    if bits == 8:
        return bytes([n + 128])
    return (n & ((1 << bits) - 1)).to_bytes(bits // 8, "little")


def wav(kind, channels, frames, file, extensible):
    tag, bits, _ = FORMATS[kind]
    data = b"".join(encode(kind, value(kind, file, c, i))
                    for i in range(frames) for c in range(channels))
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, RATE,
                      RATE * block, block, bits)
    if extensible:
        fmt += struct.pack("<HHI", 22, bits, 3 if channels == 2 else 4) + struct.pack("<I", tag) + GUID_TAIL
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


# Pairs whose output is each kind duvox writes: longer (mono) first.
CASES = [
    ("s16 from u8 mono + s16", ("u8", 1, 40), ("s16", 2, 25)),
    ("s24 extensible", ("s16", 1, 40), ("s24", 2, 25)),
    ("s32 extensible", ("s32", 1, 40), ("u8", 2, 25)),
    ("f32", ("f32", 1, 40), ("s24", 2, 25)),
    ("f64", ("s32", 1, 40), ("f32", 2, 25)),
]


def expected(longer, shorter):
    kind, channels, frames = longer
    skind, schannels, sframes = shorter
    left = [value(kind, 1, 0, i) for i in range(frames)]
    right = [value(skind, 2, 0, i) if i < sframes else
             (value(kind, 1, 1, i) if channels == 2 else 0.0) for i in range(frames)]
    return left, right


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


DECODE = """
const done = arguments[arguments.length - 1];
(async () => {
  const out = {};
  for (const name of arguments[0]) {
    try {
      const bytes = await (await fetch(name)).arrayBuffer();
      const ctx = new OfflineAudioContext(2, 1, arguments[1]);
      const buffer = await ctx.decodeAudioData(bytes);
      out[name] = {rate: buffer.sampleRate, channels: buffer.numberOfChannels,
                   left: Array.from(buffer.getChannelData(0)),
                   right: Array.from(buffer.getChannelData(buffer.numberOfChannels > 1 ? 1 : 0))};
    } catch (e) {
      out[name] = {error: String(e)};
    }
  }
  return out;
})().then(done, (e) => done({error: String(e)}));
"""


# 64-bit float WAV files, which sox, ffmpeg, libsndfile and WebKitGTK
# read, are refused by Chromium's decoder ("Unable to decode audio data")
# and read as 32-bit floats by Firefox's: said, not failed.
ENGINE_LIMITS = {("chromium", "f64"), ("firefox", "f64")}


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("duvox")
    parser.add_argument("--engine", choices=browsers.ENGINES, default="chromium")
    args = parser.parse_args()
    # duvox runs in the scratch folder: a relative path would not find it.
    args.duvox = os.path.abspath(args.duvox)

    work = tempfile.mkdtemp(prefix="duvox-decode-")
    names = []
    wants = {}
    for i, (label, longer, shorter) in enumerate(CASES):
        a, b, out = f"a{i}.wav", f"b{i}.wav", f"out{i}.wav"
        with open(os.path.join(work, a), "wb") as f:
            f.write(wav(*longer, file=1, extensible=longer[0] in ("s24", "s32")))
        with open(os.path.join(work, b), "wb") as f:
            f.write(wav(*shorter, file=2, extensible=shorter[0] in ("s24", "f32")))
        run = subprocess.run([args.duvox, "--any-pcm", a, b, out], cwd=work, capture_output=True)
        if run.returncode != 0:
            print(f"FAIL {label}: duvox exit {run.returncode}")
            return 1
        names.append(out)
        wants[out] = (label, expected(longer, shorter))
    with open(os.path.join(work, "index.html"), "w") as f:
        f.write("<!doctype html><title>decode</title>\n")

    httpd = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=work))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    browser = browsers.browser_start(args.engine, os.path.join(work, "browser"))
    failed = 0
    try:
        browser.open(f"http://127.0.0.1:{httpd.server_port}/index.html")
        got = browser.js_async(DECODE, names, RATE)
        for out in names:
            label, (left, right) = wants[out]
            result = got.get(out, {"error": "nothing returned"})
            problem = result.get("error")
            if not problem:
                if result["channels"] != 2 or result["rate"] != RATE:
                    problem = f"{result['channels']} channels at {result['rate']} Hz"
                else:
                    for side, want, have in (("left", left, result["left"]), ("right", right, result["right"])):
                        # Engines scale integers their own way (some divide a
                        # positive 16-bit value by 32767): a sample is right
                        # within that, and a wrong one is far off.
                        bad = [i for i, (w, h) in enumerate(zip(want, have))
                               if abs(f32(w) - h) > 4e-5 * abs(w) + 1e-9]
                        if len(have) != len(want) or bad:
                            at = bad[0] if bad else len(have)
                            problem = (f"{side}: {len(have)} samples, first wrong at {at}"
                                       + (f": {have[at]} for {f32(want[at])}" if bad else ""))
                            break
            if problem and (args.engine, label) in ENGINE_LIMITS:
                print(f"limit {args.engine}: {label}: {problem} (this engine's own)")
                continue
            print(f"{'ok  ' if not problem else 'FAIL'} {args.engine}: {label}" + (f": {problem}" if problem else ""))
            failed += bool(problem)
    finally:
        browser.quit()
        httpd.shutdown()
    limited = sum((args.engine, wants[n][0]) in ENGINE_LIMITS for n in names)
    print(f"decode: {len(names) - failed - limited} passed, {failed} failed, {limited} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
