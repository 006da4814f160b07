"""The picture after a merge, in each engine: the whole output's envelope
the page shows (its points, kept on each lane) is the one libsndfile
(Debian's python3-soundfile, under /usr/bin/python3) gives from the
downloaded output, for every sample format the output can hold, short
outputs read whole and long ones a span of each column (and, in Chromium,
written through each kind of sink the envelope is gathered from); each
recording in a channel (the right holds two) is drawn at the gain its
points call for; of two inputs with as many whole frames, the one the
merge takes as the longer (a partial frame more) is drawn as the longer;
the close-up of a shorter input that ends nearly silent draws it at its
whole-output gain and says it is nearly silent there;
the labels are at least 11 px high,
at the window's size and, in Chromium, on a phone (390 x 844, touch) where
nothing in the picture is wider than its box.

page_test.py calls run(suite) after its own cases; see there for `suite`.
"""
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavfiles as w  # noqa: E402

# The envelope's columns and the bytes read for it at most (web/worker/pictureGather.js).
COLUMNS = 800
OVERVIEW_BYTES = 4 << 20
GAIN_MOST = 24

# Bytes per sample of each of libsndfile's subtypes an output can have.
SAMPLE_BYTES = {"PCM_U8": 1, "PCM_16": 2, "PCM_24": 3, "PCM_32": 4, "FLOAT": 4, "DOUBLE": 8}


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def envelope(path):
    """The envelope's points from the file at `path` as libsndfile reads
    it: C = min(800, F) columns of the F frames, column c from frame
    floor(c*F/C) to floor((c+1)*F/C), of which the first S are read,
    S = max(1, floor(4 MiB / (C * bytes per frame))); for each channel the
    least and the greatest sample, as float64."""
    import soundfile
    info = soundfile.info(path)
    data, _ = soundfile.read(path, dtype="float64", always_2d=True)
    frames = len(data)
    check(info.channels == 2 and frames == info.frames, f"libsndfile reads {info}")
    columns = min(COLUMNS, frames)
    span = max(1, OVERVIEW_BYTES // (columns * 2 * SAMPLE_BYTES[info.subtype]))
    points = {"frames": frames, "columns": columns, "span": span, "subtype": info.subtype,
              "min": [[], []], "max": [[], []]}
    for c in range(columns):
        first = c * frames // columns
        count = min(span, (c + 1) * frames // columns - first)
        block = data[first:first + count]
        for ch in (0, 1):
            points["min"][ch].append(float(block[:, ch].min()))
            points["max"][ch].append(float(block[:, ch].max()))
    return points


def gain_of(peak):
    """The largest power of two, up to 2^24, that keeps `peak` within
    full scale (1 for silence)."""
    k = 0
    while peak > 0 and k < GAIN_MOST and peak * 2 ** (k + 1) <= 1:
        k += 1
    return 2 ** k


# The overview as the page shows it: its figures and each lane's points.
SHOWN = """
const view = document.querySelector('#picture .pic-overview');
if (!view) return null;
const n = (s) => s.split(' ').map(Number);
return {frames: +view.dataset.frames, columns: +view.dataset.columns, span: +view.dataset.span,
        split: +view.dataset.split,
        lanes: Array.from(view.querySelectorAll('.pic-lane'), (lane) => ({
          channel: lane.dataset.channel, gains: n(lane.dataset.gain), min: n(lane.dataset.min),
          max: n(lane.dataset.max), label: lane.querySelector('.pic-label').textContent}))};
"""

# Every text in the picture: its font size and the height of its glyphs'
# box on the screen; and how far anything in it (but what a plot draws,
# which the plot's SVG clips) reaches past its box.
LABELS = """
const picture = document.getElementById('picture');
const box = picture.getBoundingClientRect();
const texts = [];
const walk = document.createTreeWalker(picture, NodeFilter.SHOW_TEXT);
for (let node = walk.nextNode(); node; node = walk.nextNode()) {
  if (!node.textContent.trim()) continue;
  const range = document.createRange();
  range.selectNodeContents(node);
  const rects = Array.from(range.getClientRects()).filter((r) => r.width > 0);
  texts.push({text: node.textContent.slice(0, 40),
              font: parseFloat(getComputedStyle(node.parentElement).fontSize),
              height: Math.min(...rects.map((r) => r.height))});
}
// A plot's own SVG clips what is drawn in it.
let past = 0;
let what = '';
for (const e of picture.querySelectorAll('*')) {
  if (e.ownerSVGElement) continue;
  const r = e.getBoundingClientRect();
  const by = Math.max(r.right - box.right, box.left - r.left);
  if (by > past) [past, what] = [by, e.tagName + '.' + e.getAttribute('class')];
}
return {texts, past, what, width: box.width, scroll: picture.scrollWidth - picture.clientWidth};
"""


def pcm(values, fmt):
    """Interleaved samples from -1 to 1 as `fmt` stores them: u8, s16, s24,
    s32, f32 or f64."""
    import numpy as np
    v = np.asarray(values, dtype=np.float64)
    if fmt == "f32":
        return v.astype("<f4").tobytes()
    if fmt == "f64":
        return v.astype("<f8").tobytes()
    bits = {"u8": 8, "s16": 16, "s24": 24, "s32": 32}[fmt]
    ints = np.clip(np.round(v * 2.0 ** (bits - 1)), -2 ** (bits - 1), 2 ** (bits - 1) - 1)
    if fmt == "u8":
        return (ints + 128).astype(np.uint8).tobytes()
    if fmt == "s16":
        return ints.astype("<i2").tobytes()
    as32 = ints.astype("<i4")
    if fmt == "s32":
        return as32.tobytes()
    return as32.view(np.uint8).reshape(-1, 4)[:, :3].tobytes()


def wav(fmt, channels, frames, level, seed, rate=8000):
    """A file of `frames` frames: a tone whose loudness swells and fades
    with noise beneath, at most `level` of full scale."""
    import numpy as np
    rng = np.random.default_rng(seed)
    t = np.arange(frames)
    swell = 0.5 + 0.5 * np.sin(2 * np.pi * t / max(frames / 3, 1) + seed)
    tone = np.sin(2 * np.pi * t * (110 + 40 * seed) / rate)
    one = level * (0.8 * swell * tone + 0.2 * rng.uniform(-1, 1, frames))
    values = np.stack([one] + [np.roll(-one, 17 * c) for c in range(1, channels)], axis=1)
    bits = {"u8": 8, "s16": 16, "s24": 24, "s32": 32, "f32": 32, "f64": 64}[fmt]
    tag = 3 if fmt in ("f32", "f64") else 1
    extra = b"\0\0" if tag == 3 else b""
    return w.riff(w.fmt(bits, channels, rate, tag=tag, extra=extra),
                  w.chunk(b"data", pcm(values.reshape(-1), fmt)))


class Pictures:
    def __init__(self, suite):
        self.suite = suite
        self.b = suite.browser

    def envelope_agrees(self, label, files, options, subtype):
        """Merges `files` as the console tool does, downloads the output and
        compares the overview's points with libsndfile's."""
        self.suite.same_as_console("picture: " + label, files, "out.wav", options=options)
        path = self.b.download("out.wav")
        want = envelope(path)
        os.remove(path)
        check(want["subtype"] == subtype, f"the output is {want['subtype']}, not {subtype}")
        shown = self.b.js(SHOWN)
        check(shown, "no overview in the picture")
        for key in ("frames", "columns", "span"):
            check(shown[key] == want[key], f"{key}: the page has {shown[key]}, "
                                           f"libsndfile's reading {want[key]}")
        check([lane["channel"] for lane in shown["lanes"]] == ["left", "right"],
              f"the lanes: {[lane['channel'] for lane in shown['lanes']]}")
        # The right channel holds the shorter input up to the first column
        # that starts where it has ended: each part at its own gain.
        import soundfile
        cut = min(soundfile.info(io.BytesIO(data)).frames for data in list(files.values())[:2])
        split = min(want["columns"], -(-cut * want["columns"] // want["frames"]))
        check(shown["split"] == split, f"the right channel's parts split at column "
                                       f"{shown['split']}, not {split} (cut at frame {cut})")
        parts = [[(0, want["columns"])],
                 [p for p in ((0, split), (split, want["columns"])) if p[1] > p[0]]]
        for ch, lane in enumerate(shown["lanes"]):
            for key in ("min", "max"):
                bad = [(c, got, exp) for c, (got, exp) in enumerate(zip(lane[key], want[key][ch]))
                       if got != exp]
                check(len(lane[key]) == want["columns"] and not bad,
                      f"{lane['channel']} {key}: {len(lane[key])} points, "
                      f"{len(bad)} differ, first {bad[:3]}")
            peaks = [max(abs(v) for v in want["min"][ch][a:b] + want["max"][ch][a:b])
                     for a, b in parts[ch]]
            gains = [gain_of(peak) for peak in peaks]
            said = [f"×{g}" if peak else "silent" for g, peak in zip(gains, peaks)]
            check(lane["gains"] == gains and all(text in lane["label"] for text in said),
                  f"{lane['channel']}: drawn at {lane['gains']} ({lane['label']!r}), "
                  f"not {gains}")
        return want

    def formats(self):
        """A table of pairs whose outputs hold each sample format: short
        ones (every frame read) and ones past 4 MiB of data (each column's
        first frames), quiet enough to need a gain."""
        whole = ("--any-pcm",)
        cases = [
            # label, first input, second input, options, the output's subtype
            ("16-bit, quiet, past 4 MiB", wav("s16", 2, 1_200_000, 0.01, 1),
             wav("s16", 2, 500_000, 0.3, 2), (), "PCM_16"),
            ("8-bit", wav("u8", 2, 3000, 0.5, 3), wav("u8", 2, 9000, 0.9, 4), (), "PCM_U8"),
            ("24-bit from 16-bit mono and 24-bit stereo", wav("s16", 1, 6000, 0.2, 5),
             wav("s24", 2, 20000, 0.002, 6), whole, "PCM_24"),
            ("32-bit integers", wav("s32", 2, 30000, 1e-4, 7), wav("s16", 2, 7000, 0.5, 8),
             whole, "PCM_32"),
            ("32-bit float", wav("f32", 2, 25000, 0.05, 9), wav("s24", 1, 4000, 0.7, 10),
             whole, "FLOAT"),
            ("64-bit float from float and 32-bit, past 4 MiB", wav("f32", 2, 100_000, 0.5, 11),
             wav("s32", 1, 300_000, 0.001, 12), whole, "DOUBLE"),
        ]
        for label, first, second, options, subtype in cases:
            files = {"first.wav": first, "second.wav": second}
            self.suite.case(f"picture: the envelope of {label} is libsndfile's",
                            self.envelope_agrees, label, files, options, subtype)
        # The envelope is gathered from the writes to the output's sink:
        # the same through the sinks Chromium takes only when made to.
        label, first, second, options, subtype = cases[-1]
        for way in ("writable", "memory"):
            self.suite.chromium_only(
                f"picture: the envelope of {label}, written to {way}, is libsndfile's",
                self.envelope_through, "the other sinks are forced in Chromium", way, label,
                {"first.wav": first, "second.wav": second}, options, subtype)

    def tie(self):
        """Two inputs of as many whole frames, the second with two bytes
        of a frame more: the merge takes the second as the longer (its left
        channel on the left, its own right channel after the first ends),
        and so does the picture."""
        frames = 3000
        first = wav("s16", 2, frames, 0.5, 15)
        second = wav("s16", 2, frames, 0.2, 16)
        # The second's data chunk with two bytes more (RIFF size and pad kept right).
        body = second[44:] + b"\x01\x02"
        second = w.riff(w.fmt(16, 2, 8000), w.chunk(b"data", body))
        self.suite.same_as_console("picture: a tie", {"first.wav": first, "second.wav": second},
                                   "out.wav")
        # The close-up's rows: the longer input, the shorter, the output.
        rows = self.b.js("return Array.from(document.querySelectorAll("
                         "'#picture .pic-closeup .pic-name'), (e) => e.textContent)")
        check(rows == ["second.wav", "first.wav", "out.wav"], f"the close-up's rows: {rows}")

    def quiet_end(self):
        """A shorter input whose last 600 frames are a few least steps: the
        close-up around where it ends draws each recording at the gain its
        peak over the whole output calls for (as the overview does), not
        at the stretch's own, and says that the shorter is nearly silent
        there."""
        import numpy as np
        import soundfile
        rate = 8000
        t = np.arange(4000)
        loud = 0.5 * np.sin(2 * np.pi * 330 * t / rate)
        tail = np.where(t >= 3400, np.sign(np.sin(2 * np.pi * 50 * t / rate)) * 3 / 32768, loud)
        short = w.riff(w.fmt(16, 2, rate), w.chunk(b"data", pcm(np.stack([tail, tail], 1).reshape(-1), "s16")))
        long_ = wav("s16", 2, 12000, 0.4, 17, rate)
        self.suite.same_as_console("picture: a quiet end", {"long.wav": long_, "short.wav": short},
                                   "out.wav")
        path = self.b.download("out.wav")
        data, _ = soundfile.read(path, dtype="float64", always_2d=True)
        os.remove(path)
        cut = 4000
        long_peak = max(np.abs(data[:, 0]).max(), np.abs(data[cut:, 1]).max())
        short_peak = np.abs(data[:cut, 1]).max()
        want = f"{gain_of(long_peak)} {gain_of(short_peak)}"
        shown = self.b.js("""const v = document.querySelector('#picture .pic-closeup');
            return v && {gain: v.dataset.gain, quiet: Array.from(v.querySelectorAll('.pic-quiet'),
                                                                 (e) => e.textContent)};""")
        check(shown and shown["gain"] == want,
              f"the close-up is drawn at {shown and shown['gain']}, not {want} (the recordings' "
              f"peaks {long_peak:.4f} and {short_peak:.4f})")
        check(len(shown["quiet"]) == 1 and "nearly silent here" in shown["quiet"][0]
              and "ほぼ無音" in shown["quiet"][0],
              f"the close-up's lines on quiet recordings: {shown['quiet']}")

    def envelope_through(self, way, *args):
        try:
            self.b.open(self.suite.url + "?test-write=" + way)
            self.envelope_agrees(*args)
        finally:
            self.b.open(self.suite.url)

    def labels_at(self, where):
        shown = self.b.js(LABELS)
        check(shown["texts"], f"{where}: no labels in the picture")
        small = [t for t in shown["texts"] if t["font"] < 11 or t["height"] < 11]
        check(not small, f"{where}: labels under 11 px: {small[:5]}")
        check(shown["past"] <= 0.5 and shown["scroll"] <= 0,
              f"{where}: {shown['what']} reaches {shown['past']:.1f} px past the "
              f"picture's {shown['width']:.0f} px box")
        return shown

    def labels(self):
        """The labels' size at the window's size, and on a phone in
        Chromium (its mobile emulation, with touch)."""
        s = self.suite
        a = wav("s16", 2, 24000, 0.003, 13)
        b = wav("s16", 2, 9000, 0.4, 14)
        s.same_as_console("picture labels", {"a-long-file-name-for-a-narrow-screen.wav": a,
                                             "b.wav": b}, "out.wav")
        shown = self.labels_at(f"{self.b.engine}'s window")
        said = f"  window: {len(shown['texts'])} texts, the smallest " \
               f"{min(t['height'] for t in shown['texts']):.1f} px high"
        if self.b.engine == "chromium":
            try:
                self.b.cdp("Emulation.setDeviceMetricsOverride", {
                    "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
                self.b.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True})
                width = self.b.js("return document.documentElement.clientWidth")
                check(width == 390, f"the phone's page is {width} px wide")
                phone = self.labels_at("390 px")
                said += f"; at 390 px the smallest {min(t['height'] for t in phone['texts']):.1f} " \
                        f"px, fonts from {min(t['font'] for t in phone['texts']):.1f} px, " \
                        f"in a box {phone['width']:.0f} px wide"
            finally:
                self.b.cdp("Emulation.setTouchEmulationEnabled", {"enabled": False})
                self.b.cdp("Emulation.clearDeviceMetricsOverride")
        print(said, flush=True)

    def run(self):
        self.b.open(self.suite.url)
        self.formats()
        self.suite.case("picture: of two inputs with as many whole frames, the longer is the "
                        "merge's", self.tie)
        self.suite.case("picture: a quiet end is drawn quiet in the close-up", self.quiet_end)
        self.suite.case("picture: labels at least 11 px" +
                        (", at the window's size and at 390 px" if self.b.engine == "chromium"
                         else " at the window's size"), self.labels)


def run(suite):
    Pictures(suite).run()

