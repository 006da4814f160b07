"""The switch "Align by sound" (--align), in each engine: two recorders of
one sound, the shorter starting later and its clock fast, merged as the
console tool merges them (texts, status, bytes), the figures it found
repeated in one line in both languages, and close to where the test put
the shorter (made here, from a formula); the picture marks where the
shorter starts, at the frame the report gives, and every stretch of the
output in the colour of the input it comes from; the analysis says so in
the end line while it reads, and Cancel stops it, leaving nothing; a
recording with no sound is refused with its reason, as the console tool
refuses it; offset and drift given by hand in their fields, with the
switch and without, as the console tool takes them, and values it would
not take refused by the page.

page_test.py calls run(suite) after its own cases; see there for `suite`.
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavfiles as w  # noqa: E402

RATE = 16000
# Where the test puts the shorter recording on the longer's timeline, and
# how fast its clock runs.
OFFSET = 4.3
PPM = 150.0


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def chirps(seconds, seed):
    """A made conversation: bursts 80-400 ms long, 50-500 ms apart, each
    two linear chirps whose loudness steps every 20 ms to a new level, as
    (start, length, levels, [(f0, sweep, amplitude, phase)]); sound(events,
    t) evaluates it at any moment, so that two recorders can sample it at
    their own clocks."""
    import numpy as np
    rng = np.random.default_rng(seed)
    events = []
    t = 0.1
    while t < seconds:
        length = rng.uniform(0.08, 0.4)
        levels = rng.uniform(0.05, 1.0, int(length / STEP) + 1)
        parts = [(rng.uniform(200, 3000), rng.uniform(-4000, 4000), rng.uniform(0.15, 0.3),
                  rng.uniform(0, 2 * np.pi)) for _ in range(2)]
        events.append((t, length, levels, parts))
        t += length + rng.uniform(0.05, 0.5)
    return events


STEP = 0.02


def sound(events, t):
    import numpy as np
    out = np.zeros_like(t)
    for start, length, levels, parts in events:
        i0, i1 = np.searchsorted(t, [start, start + length])
        if i1 <= i0:
            continue
        u = t[i0:i1] - start
        level = levels[np.minimum(len(levels) - 1, (u / STEP).astype(int))]
        for f0, sweep, amplitude, phase in parts:
            out[i0:i1] += level * amplitude * np.sin(2 * np.pi * (f0 * u + sweep * u * u / 2) + phase)
    return out


def s16(channels):
    """Interleaved 16-bit samples of the channels (each from -1 to 1)."""
    import numpy as np
    v = np.stack(channels, axis=1)
    return np.clip(np.round(v * 32768), -32768, 32767).astype("<i2").tobytes()


def recorders():
    """The longer recording (mono, 20 s, the reference clock) and the
    shorter (stereo, 12 s, its first sample at OFFSET seconds of the
    longer's, its clock PPM fast), each with its own gain and noise."""
    import numpy as np
    events = chirps(22.0, seed=34)
    rng = np.random.default_rng(35)
    t_long = np.arange(20 * RATE) / RATE
    long_ = 0.8 * sound(events, t_long) + 0.002 * rng.standard_normal(len(t_long))
    t_short = OFFSET + np.arange(12 * RATE) / (RATE * (1 + PPM / 1e6))
    short = 0.5 * sound(events, t_short) + 0.003 * rng.standard_normal(len(t_short))
    other = 0.3 * sound(chirps(22.0, seed=36), t_short)
    return (w.riff(w.fmt(16, 1, RATE), w.chunk(b"data", s16([long_]))),
            w.riff(w.fmt(16, 2, RATE), w.chunk(b"data", s16([short, other]))))


# The report's lines of what the alignment found (as the page's console
# shows them, in UTF-8).
FOUND = re.compile(r"の位置: ([-+][0-9.]+) \[秒\] \(([-+][0-9]+) \[フレーム\]\).*\n"
                   r"\s*時計のずれ: ([-+][0-9.]+) \[ppm\]\n"
                   r"\s*確かさ: ([0-9]+) / ([0-9]+) 区間が 1 サンプル以内で一致 \(残差 ([0-9.]+) \[サンプル\]\)")


class Aligns:
    def __init__(self, suite):
        self.suite = suite
        self.b = suite.browser

    def align_set(self, on):
        if self.b.js("return document.getElementById('align').checked") != on:
            self.b.click("align")
        check(self.b.js("return document.getElementById('align').checked") == on,
              "the switch does not turn")

    def two_recorders(self):
        long_, short = recorders()
        self.align_set(True)
        try:
            self.suite.same_as_console("align", {"talk.wav": short, "ref.wav": long_}, "out.wav",
                                       options=("--align",))
        finally:
            self.align_set(False)
        b = self.b
        found = FOUND.search(b.text("console"))
        check(found, "the report does not say what the alignment found")
        seconds, frames, ppm, agreeing, windows, residual = found.groups()
        # Where the test put it, and how fast its clock ran.
        check(abs(int(frames) - OFFSET * RATE) <= 1,
              f"the shorter placed at {frames} frames, not {OFFSET * RATE:.0f}")
        check(abs(float(ppm) - PPM) <= 5, f"a drift of {ppm} ppm, not {PPM}")
        # The note repeats the report's figures, in words.
        frames_n = int(frames)
        after = frames_n >= 0
        want = (f"音で位置を合わせました: 入力 1 は入力 2 の {abs(float(seconds)):.6f} 秒 "
                f"({abs(frames_n):,} フレーム) {'後' if after else '前'}に始まり、時計は入力 2 より "
                f"{abs(float(ppm)):.3f} ppm {'速く' if float(ppm) >= 0 else '遅く'}進んでいます。"
                f"確かさ: {agreeing} / {windows} 区間が 1 サンプル以内で一致 (残差 {residual} サンプル)。 "
                f"Aligned by sound: input 1 starts {abs(float(seconds)):.6f} s ({abs(frames_n):,} frames) "
                f"{'after' if after else 'before'} input 2, and its clock runs {abs(float(ppm)):.3f} ppm "
                f"{'faster' if float(ppm) >= 0 else 'slower'} than input 2's. Confidence: {agreeing} of "
                f"{windows} windows agree to within one sample (residual {residual} samples).")
        note = b.visible("note") and b.text("note")
        check(note == want, f"the note is {note!r},\n        not {want!r}")
        # The picture: where the shorter starts, marked at its frame.
        mark = b.js("""
            const view = document.querySelector('#picture .pic-overview');
            if (!view) return null;
            return {frames: +view.dataset.frames, columns: +view.dataset.columns,
                    x: Array.from(view.querySelectorAll('line.pic-start'), (l) => +l.getAttribute('x1')),
                    note: Array.from(view.querySelectorAll('.pic-start-note'), (p) => p.textContent)};""")
        check(mark, "no picture of the whole output")
        check(mark["frames"] == 20 * RATE, f"the picture's output has {mark['frames']} frames")
        want_x = frames_n * mark["columns"] / mark["frames"]
        check(len(mark["x"]) == 2 and all(abs(x - want_x) < 1e-3 for x in mark["x"]),
              f"the start marked at {mark['x']}, not {want_x} in both lanes")
        check(len(mark["note"]) == 1 and mark["note"][0].startswith("点線: talk.wav の始まり") and
              "dotted: where talk.wav starts" in mark["note"][0], f"the start's note: {mark['note']}")
        colours = b.js("""return Array.from(document.querySelectorAll('#picture polyline'),
                                            (p) => p.getAttribute('stroke'));""")
        check(colours and "#d62728" not in colours,
              f"a stretch of the output matches neither input: {colours}")
        # To look at: beside the run's screenshot, the page after this merge.
        shot = self.suite.args.screenshot
        if shot:
            path = os.path.splitext(shot)[0] + "-align.png"
            b.screenshot(path)
            print(f"  screenshot: {path}", flush=True)

    def values_set(self, offset, drift):
        self.b.js("document.getElementById('offset').value = arguments[0];"
                  "document.getElementById('drift').value = arguments[1];", offset, drift)

    def by_hand(self):
        """Offset and drift given in their fields: merged as `duvox
        --offset=4.3 --drift=150` merges the pair, the start marked at
        4.3 s; with the switch on as well, the given offset stands and the
        analysis finds the drift (as `duvox --align --offset=4.3`); a value
        duvox would not take is refused by the page, duvox never running."""
        long_, short = recorders()
        files = {"talk.wav": short, "ref.wav": long_}
        b = self.b
        try:
            self.values_set("4.3", "150")
            self.suite.same_as_console("by hand", files, "out.wav", options=("--offset=4.3", "--drift=150"))
            x = b.js("return Array.from(document.querySelectorAll('#picture .pic-overview line.pic-start'),"
                     " (l) => +l.getAttribute('x1'));")
            want_x = OFFSET * RATE * min(800, 20 * RATE) / (20 * RATE)
            check(x and all(abs(v - want_x) < 1e-3 for v in x), f"the start marked at {x}, not {want_x}")
            check(not b.visible("note"), f"placed by hand, a note: {b.text('note')!r}")
            # Placed to end 5 ms after the longer, with no drift: the
            # output runs on with the shorter alone, and the close-up
            # around its end holds the longer's last 5 ms and then none of
            # it (its left channel silent, drawn as the longer's, never as
            # neither's).
            self.values_set("8.005", "")
            self.suite.same_as_console("by hand, past the end", files, "out.wav",
                                       options=("--offset=8.005",))
            colours = b.js("""return Array.from(document.querySelectorAll('#picture polyline'),
                                                (p) => p.getAttribute('stroke'));""")
            check(colours and "#d62728" not in colours,
                  f"a stretch of the output matches neither input: {colours}")
            frames = b.js("return +document.querySelector('#picture .pic-overview').dataset.frames")
            check(frames == 20.005 * RATE, f"the picture's output has {frames} frames, not {20.005 * RATE}")
            self.values_set(" +4.3 ", "")
            self.align_set(True)
            self.suite.same_as_console("by hand, aligned", files, "out.wav",
                                       options=("--align", "--offset=+4.3"))
            self.align_set(False)
            cases = [("1e3", "", "The offset must be a number of seconds"),
                     ("4.", "", "The offset must be a number of seconds"),
                     ("90000", "", "The offset must be a number of seconds"),
                     ("", "30ppm", "The drift must be a number of ppm"),
                     ("", "0.0000000000000001", "The drift must be a number of ppm")]
            folder = self.suite.folder("by hand refused")
            paths = [w.write(folder, n, d) for n, d in files.items()]
            for offset, drift, said in cases:
                self.values_set(offset, drift)
                b.pick(paths[0], paths[1], "out.wav")
                end, _, text, notice = self.suite.merge()
                check(end == "refused", f"{offset!r} {drift!r}: the run ended {end!r}: {notice}")
                check(text == "", f"{offset!r} {drift!r}: duvox ran: {text!r}")
                check(said in notice, f"{offset!r} {drift!r}: the line does not say why: {notice!r}")
        finally:
            self.values_set("", "")
            self.align_set(False)

    def silent(self):
        long_, _ = recorders()
        silence = w.riff(w.fmt(16, 2, RATE), w.chunk(b"data", bytes(4 * 8 * RATE)))
        self.align_set(True)
        try:
            notice = self.suite.same_as_console("align silent", {"ref.wav": long_, "quiet.wav": silence},
                                                "out.wav", options=("--align",))
        finally:
            self.align_set(False)
        check(notice == "", f"a notice besides the reason: {notice!r}")
        want = {"en": "Input 2 holds no sound (below -70 dBFS throughout); aligning by sound needs "
                      "the same sound in both.",
                "ja": "入力 2 には音がありません (どこも -70 dBFS 未満)。音で位置を合わせるには、"
                      "両方に同じ音が入っている必要があります。"}
        got = self.suite.reason()
        check(got == want, f"the reason's line is {got!r},\n        not {want!r}")

    def cancel(self):
        """The analysis of two long files: the end line says it aligns,
        Cancel stops it, nothing is offered or kept."""
        b = self.b
        b.open(self.suite.url)
        folder = self.suite.folder("align cancel")
        size = 400_000_000
        long_ = w.sparse(os.path.join(folder, "long.wav"), size, marks=(0,))
        short = w.sparse(os.path.join(folder, "short.wav"), size // 2, marks=(0,))
        self.align_set(True)
        try:
            b.pick(long_, short, "out.wav")
            b.wait(lambda: b.js("return !document.getElementById('merge').disabled"), 30,
                   "the merge button stays disabled")
            b.click("merge")
            b.wait(lambda: b.attr("result", "data-phase") == "analysis" or b.attr("result", "data-end"),
                   60, "the analysis shows no progress")
            check(not b.attr("result", "data-end"), "the analysis ended before it could be cancelled")
            text = b.text("result")
            check(text == "音で位置を合わせています… Aligning by sound…",
                  f"while the analysis reads, the end line says {text!r}")
            check("解析中" in b.text("progressline"), f"the progress line: {b.text('progressline')!r}")
            b.click("cancel")
            b.wait(lambda: b.attr("result", "data-end"), 30, "Cancel did not end the analysis")
            check(b.attr("result", "data-end") == "cancelled",
                  f"the run ended {b.attr('result', 'data-end')!r}")
            check(not b.attr("download", "href"), "a cancelled analysis offers an output")
            stored = self.suite.stored()
            if stored is not None:
                b.wait(lambda: not [n for n in self.suite.stored() if n.startswith("duvox-output-")],
                       30, f"stored after Cancel: {self.suite.stored()}")
        finally:
            self.align_set(False)

    def run(self):
        s = self.suite
        self.b.open(s.url)
        s.case("align by sound: two recorders, the shorter later and 150 ppm fast", self.two_recorders)
        s.case("align by sound: a silent recording is refused", self.silent)
        s.case("align by sound: offset and drift by hand", self.by_hand)
        s.case("align by sound: the analysis in the end line, and Cancel", self.cancel)
        self.b.open(s.url)


def run(suite):
    Aligns(suite).run()
