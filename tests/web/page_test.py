#!/usr/bin/env python3
"""duvox's page in a browser, driven as a user would: files picked in the
two file inputs, the output named, the merge button pressed. Each case is
compared with the console tool itself on the same inputs under the same
names: the page's texts (#console) with the tool's standard output and
standard error on one pipe, written unbuffered so that they keep the order
they were written in (a pipe otherwise gets standard output in blocks), its
status (#result's data-exit) with the tool's exit status, and the file the
page downloads with the tool's output, byte for byte.

Usage: page_test.py SITE DUVOX [--engine E] [--medium] [--big]
                    [--screenshot FILE.png] [--phone-screenshot FILE.png]
                    [--differences] [--only TEXT]

  SITE      the built site (build/web/site)
  DUVOX     the console tool (a Linux build)
  --engine  chromium (the default), firefox or webkit
  --medium  also merge sparse inputs with 300 MB and 180 MB of data
  --big     also merge sparse inputs past 2 GiB and watch the browser's
            memory (Chromium and Firefox)
  --screenshot  where to keep a picture of the whole page after a merge
            at 1280x900 (and, beside it, what the window shows after a
            merge at 1280x900 and 390x844: FILE-1280x900.png, ...)
  --phone-screenshot  where to keep one of the whole page after a merge
            at 390x844 (Chromium: as a phone)
  --differences  only the cases where engines may differ
            (ENGINE_DIFFERENCES); the others say "skip NAME: why"

Each engine, from Debian's packages (tests/web/browsers.py drives them;
.ci/web.sh installs all of it and runs all three):

  chromium  chromium, chromium-driver, python3-selenium
              /usr/bin/python3 tests/web/page_test.py build/web/site \
                  build/release/duvox --big --medium
  firefox   firefox-esr and node, with the npm packages of
            tests/web/package.json installed under build/ (Debian has no
            geckodriver; puppeteer-core drives it over WebDriver BiDi):
              mkdir -p build/web/npm
              cp tests/web/package.json tests/web/package-lock.json build/web/npm/
              PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix build/web/npm
              /usr/bin/python3 tests/web/page_test.py build/web/site \
                  build/release/duvox --engine firefox --big --medium
            (DUVOX_NODE_MODULES names another node_modules folder)
  webkit    webkit2gtk-driver, xvfb, python3-selenium; an Xvfb display of
            its own is started
              /usr/bin/python3 tests/web/page_test.py build/web/site \
                  build/release/duvox --engine webkit --medium

Cases that need what only Chromium has (its quota override and net log
over the DevTools protocol) run there only, and each other engine says
"skip NAME: why". After its own cases the suite hands itself to
tests/web/run_cases.py's run(suite), then to tests/web/picture_cases.py's,
tests/web/layout_cases.py's
and tests/web/offline_cases.py's, where those files exist. Ends with the
line "N passed, N failed, N skipped"; exits 1 when any case failed.
"""
import argparse
import contextlib
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import wavfiles as w  # noqa: E402

# ---- the console tool


def console_run(duvox, folder, args, keep_output=True):
    """The tool's status, its texts (both streams on one pipe, standard
    output unbuffered) and its output file's bytes (unless not
    `keep_output`), run in `folder`."""
    run = subprocess.run(["stdbuf", "-o0", duvox] + args, cwd=folder,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    status = run.returncode - 256 if run.returncode > 127 else run.returncode
    out = os.path.join(folder, args[-1]) if len(args) >= 3 else None
    data = None
    if keep_output and status == 0 and out and os.path.isfile(out):
        with open(out, "rb") as f:
            data = f.read()
    return status, run.stdout, data


def console_text(raw, names):
    """The tool's bytes as a UTF-8 terminal shows them: its own texts are
    Shift_JIS, the names in them the user's own bytes (UTF-8 here)."""
    names = sorted({n.encode() for n in names if n}, key=len, reverse=True)
    if not names:
        return raw.decode("cp932")
    pattern = re.compile(b"(" + b"|".join(re.escape(n) for n in names) + b")")
    parts = pattern.split(raw)
    return "".join(p.decode() if i % 2 else p.decode("cp932")
                   for i, p in enumerate(parts))


# ---- the cases


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def diff(label, got, want):
    if got != want:
        import difflib
        lines = "\n".join(difflib.unified_diff(
            want.splitlines(), got.splitlines(), "console tool", "page", lineterm=""))
        raise Failure(f"{label} differ:\n{lines or repr((got, want))}")


class Skip(Exception):
    """Raised by a case that cannot run in this engine; says why."""


class Suite:
    """The cases, and what they are written with (tests/web/run_cases.py
    too): `browser` (a tests/web/browsers.py Browser), `url` (the page),
    `server`, `args` (site, duvox, engine, ...); `case(name, fn, *args)`
    runs one (raising Skip, also `suite.Skip`, skips it, saying why),
    `skip(name, why)`,
    `folder(label)` a fresh folder; `merge(seconds, during)` presses the
    button and returns (end, exit, text, notice); `stored()` the names in
    the origin-private file system or None; `same_as_console(label, files,
    outname)` merges in both and compares."""

    Skip = Skip

    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.passed = 0
        self.failed = 0
        self.skipped = 0
        self.server = browsers.Server(args.site)
        self.browser = browsers.browser_start(args.engine, os.path.join(work, "browser"))
        self.url = self.server.origin + "/index.html"
        # Whether the page marks every end of a run with data-end (an older
        # page marks only duvox's exit, with data-exit).
        self.ends_marked = False
        # What the browser logged while a case made it fail on purpose (a
        # file the service worker refuses): the console check leaves it out.
        self.errors_expected = []
        # Origins the cases open the page from besides the server's own
        # (the same server as localhost, for a first visit).
        self.origins = [self.server.origin]

    def case(self, name, fn, *a):
        if self.args.only and not any(part in name for part in self.args.only.split("|")):
            return
        if self.args.differences and not ENGINE_DIFFERENCES.match(name):
            self.skip(name, "the same in every engine: Chromium runs the whole table")
            return
        start = time.monotonic()
        try:
            fn(*a)
        except Skip as e:
            self.skip(name, str(e))
            return
        except Exception as e:  # noqa: BLE001 - every failure is reported
            self.failed += 1
            detail = str(e) if isinstance(e, (Failure, AssertionError)) else traceback.format_exc()
            print(f"FAIL {name}\n  " + detail.replace("\n", "\n  "), flush=True)
            return
        self.passed += 1
        print(f"ok   {name} ({time.monotonic() - start:.1f} s)", flush=True)

    def skip(self, name, why):
        self.skipped += 1
        print(f"skip {name}: {why}", flush=True)

    def chromium_only(self, name, fn, why, *a):
        if self.args.engine == "chromium":
            self.case(name, fn, *a)
        else:
            self.skip(name, why)

    def folder(self, label):
        path = tempfile.mkdtemp(prefix=re.sub(r"\W", "_", label)[:20] + "-", dir=self.work)
        return path

    # -- one run on the page

    def merge(self, seconds=60, during=None):
        """Presses the merge button and waits for the run's end; returns
        (how it ended: #result's data-end, duvox's exit status or None,
        #console's text, the notice shown or '')."""
        b = self.browser
        try:
            b.wait(lambda: b.js("return !document.getElementById('merge').disabled"), 30, "")
        except AssertionError:
            raise Failure("the merge button stays disabled: " + str(b.js(BUTTON_STATE))) from None
        # What the last run left is not this run's end.
        b.js("const r = document.getElementById('result');"
             "r.removeAttribute('data-end'); r.removeAttribute('data-exit');")
        b.click("merge")
        state = {}

        def ended():
            if during:
                during()
            state.update(b.js(RESULT_STATE))
            if state["end"] is not None:
                self.ends_marked = True
                return True
            # data-exit alone: a page from before data-end (it is set with
            # data-exit, in the same task, where there is one).
            return state["exit"] is not None and not self.ends_marked
        b.wait(ended, seconds, f"the run did not end in {seconds} s")
        if state["end"] is None:
            time.sleep(0.1)
            state.update(b.js(RESULT_STATE))
        end = state["end"] or "exit"
        exit_ = int(state["exit"]) if state["exit"] not in (None, "") else None
        return end, exit_, state["text"], state["notice"]

    def stored(self):
        """The names in the origin-private file system's top folder, or
        None where the browser has no navigator.storage. A name the folder
        lists but that opens neither as a file nor as a folder holds
        nothing: Firefox lists a file removed just after its access handle
        was closed for a while longer."""
        names = self.browser.js_async("""
            const done = arguments[arguments.length - 1];
            if (!navigator.storage || !navigator.storage.getDirectory) { done(null); return; }
            (async () => {
              const root = await navigator.storage.getDirectory();
              const gone = (e) => e && e.name === 'NotFoundError';
              const names = [];
              for await (const name of root.keys()) {
                try {
                  await root.getFileHandle(name);
                } catch (e) {
                  if (!gone(e)) { names.push(name); continue; }
                  try {
                    await root.getDirectoryHandle(name);
                  } catch (e2) {
                    if (gone(e2)) continue;
                  }
                }
                names.push(name);
              }
              return names;
            })().then(done, (e) => done(['error: ' + e]));""")
        return None if names is None else sorted(names)

    def any_pcm_set(self, on):
        """Turns the switch "every PCM format" (--any-pcm) on or off, as a
        user clicks it."""
        if self.browser.js("return document.getElementById('anypcm').checked") != on:
            self.browser.click("anypcm")
        check(self.browser.js("return document.getElementById('anypcm').checked") == on,
              "the switch does not turn")

    def same_as_console(self, label, files, outname, names=None, options=()):
        """Writes `files` ({name: bytes}, first two in command-line order)
        into one folder, merges them with the console tool (with `options`
        before the names: --any-pcm turns the page's switch on) and in the
        page, and compares texts, status and output. Returns the page's
        notice."""
        folder = self.folder(label)
        for n, data in files.items():
            w.write(folder, n, data)
        order = names or list(files)
        if options or self.browser.js("return !!document.getElementById('anypcm')"):
            self.any_pcm_set("--any-pcm" in options)
        status, raw, data = console_run(self.args.duvox, folder, list(options) + order[:2] + [outname])
        # The console tool's output must not be there for the page's run.
        if data is not None:
            os.remove(os.path.join(folder, outname))
        want = console_text(raw, order[:2] + [outname])
        self.browser.pick(os.path.join(folder, order[0]), os.path.join(folder, order[1]), outname)
        end, got_status, got_text, notice = self.merge()
        check(end == "exit", f"the run ended {end!r}, not by duvox's exit: {notice}")
        diff("texts", got_text, want)
        check(got_status == status, f"exit status {got_status}, the console tool's {status}")
        if status == 0:
            path = self.browser.download(outname)
            with open(path, "rb") as f:
                got = f.read()
            check(got == data, f"the download ({len(got)} bytes) differs from the "
                               f"console tool's output ({len(data)} bytes)")
            os.remove(path)
            check(self.reason() is None, f"a merge that went through says why not: {self.reason()}")
        else:
            self.nothing_new_offered()
        return notice

    def nothing_new_offered(self):
        """After a run that failed: no output of its own offered (the last
        good one may stay, marked as the previous result)."""
        check(not self.browser.attr("download", "href") or self.browser.visible("previous"),
              "a failed run offers a download of its own")

    # -- tables

    def merges(self):
        cases = [
            ("16-bit, first longer", {"a.wav": w.stereo(3000, 16, seed=1),
                                      "b.wav": w.stereo(1000, 16, seed=2)}),
            ("16-bit, second longer: swapped", {"one.wav": w.stereo(800, 16, seed=3),
                                                "two.wav": w.stereo(2400, 16, seed=4)}),
            ("16-bit, equal lengths", {"a.wav": w.stereo(500, 16, seed=5),
                                       "b.wav": w.stereo(500, 16, seed=6)}),
            ("8-bit, first longer", {"a.wav": w.stereo(5001, 8, 11025, seed=7),
                                     "b.wav": w.stereo(1234, 8, 11025, seed=8)}),
            ("8-bit, second longer: swapped", {"a.wav": w.stereo(100, 8, seed=9),
                                               "b.wav": w.stereo(3000, 8, seed=10)}),
            ("chunks in odd orders", {
                "a.wav": w.riff(w.chunk(b"LIST", b"INFOabc"), w.fmt(16, extra=b"\0\0"),
                                w.chunk(b"fact", b"\1\0\0\0"),
                                w.chunk(b"data", w.samples(700, 16, 11)),
                                w.chunk(b"junk", b"odd", pad=False)),
                "b.wav": w.riff(w.chunk(b"data", w.samples(300, 16, 12)),
                                w.chunk(b"cue ", b"x" * 5), w.fmt(16)),
            }),
            ("the shipped examples", {
                "short.wav": open(os.path.join(EXAMPLES, "short.wav"), "rb").read(),
                "long.wav": open(os.path.join(EXAMPLES, "long.wav"), "rb").read(),
            }),
        ]
        for label, files in cases:
            self.case(f"merge: {label}", self.same_as_console, label, files, "out.wav")
        self.straddles()

    def any_pcm(self):
        """The switch "every PCM format": pairs that only --any-pcm takes,
        merged as `duvox --any-pcm` merges them (texts, status, bytes), with
        the picture drawn from each sample format (every stretch of the
        output matches the input it comes from: none in the colour of
        neither); switched off, the same pair is refused as the console
        tool refuses it, and one line says the switch would take it."""
        float_fmt = w.fmt(32, 2, tag=3, extra=b"\0\0")
        cases = [
            ("16-bit mono with longer 24-bit stereo", {
                "voice.wav": w.riff(w.fmt(16, 1), w.chunk(b"data", w.samples(1500, 16, 21, 1))),
                "music.wav": w.riff(w.fmt(24, 2), w.chunk(b"data", w.samples(4000, 24, 22, 2)))},
             "Input 1 is mono; input 2 is 24-bit." + TAKE_EN,
             "入力 1 はモノラル、入力 2 は 24 ビットです。" + TAKE_JA),
            # The 24-bit stereo file sox writes, in the extensible form.
            ("24-bit stereo, extensible, with shorter 16-bit mono", {
                "sox24.wav": w.riff(w.fmt(24, 2, tag=0xFFFE, extra=EXTENSIBLE_PCM24),
                                    w.chunk(b"data", w.samples(3000, 24, 25, 2))),
                "mono.wav": w.riff(w.fmt(16, 1), w.chunk(b"data", w.samples(1000, 16, 26, 1)))},
             "Input 1 is 24-bit, in the extensible form (0xFFFE) that sox and ffmpeg write; "
             "input 2 is mono." + TAKE_EN,
             "入力 1 は 24 ビット・sox や ffmpeg が書く拡張形式 (0xFFFE)、入力 2 はモノラルです。"
             + TAKE_JA),
            ("32-bit float stereo with longer 32-bit mono", {
                "float.wav": w.riff(float_fmt, w.chunk(b"data", floats(1200 * 2, 23))),
                "long32.wav": w.riff(w.fmt(32, 1), w.chunk(b"data", w.samples(3000, 32, 24, 1)))},
             "Input 1 is 32-bit float; input 2 is 32-bit integer, mono." + TAKE_EN,
             "入力 1 は 32 ビット浮動小数点、入力 2 は 32 ビット整数・モノラルです。" + TAKE_JA),
            # Two rates: the shorter converted to the longer's, the page's
            # bytes the console tool's, and a note that says so.
            ("44.1 kHz 16-bit stereo with longer 48 kHz 24-bit mono", {
                "phone.wav": w.riff(w.fmt(16, 2, 44100), w.chunk(b"data", w.samples(22050, 16, 27, 2))),
                "recorder.wav": w.riff(w.fmt(24, 1, 48000), w.chunk(b"data", w.samples(48000, 24, 28, 1)))},
             "Input 1 is at 44,100 Hz; input 2 is 24-bit, mono, at 48,000 Hz." + TAKE_EN,
             "入力 1 は 44,100 Hz、入力 2 は 24 ビット・モノラル・48,000 Hz です。" + TAKE_JA),
        ]
        for label, files, en, ja in cases:
            self.case(f"every PCM format: {label}", self.any_pcm_pair, label, files, en, ja)

    def any_pcm_pair(self, label, files, en, ja):
        self.refused(label + " (off)", files, "out.wav", en, ja)
        self.same_as_console(label, files, "out.wav", options=("--any-pcm",))
        b = self.browser
        note = b.visible("note") and b.text("note")
        import soundfile
        rates = [soundfile.info(io.BytesIO(data)).samplerate for data in files.values()]
        if rates[0] != rates[1]:
            shorter = min((1, 2), key=lambda n: soundfile.info(io.BytesIO(list(files.values())[n - 1])).duration)
            frm, to = rates[shorter - 1], rates[2 - shorter]
            want = (f"入力 {shorter} を {frm:,} Hz から {to:,} Hz へ変換しました (超高品質, 直線位相)。 "
                    f"Input {shorter} was converted from {frm:,} to {to:,} Hz (very high quality, "
                    "linear phase).")
            check(note == want, f"the note is {note!r}, not {want!r}")
        else:
            check(not note, f"a merge of one rate has a note: {note!r}")
        check(b.visible("figure"), "no picture after the merge")
        colours = b.js("""return Array.from(document.querySelectorAll('#picture polyline'),
                                            (p) => p.getAttribute('stroke'));""")
        check(colours and "#d62728" not in colours,
              f"a stretch of the output matches neither input: {colours}")
        self.any_pcm_set(False)

    def straddles(self):
        """An odd chunk without its pad byte, ending 7 bytes short of
        64 KiB: the next chunk's header lies across that boundary, where a
        reader that gets the file in blocks (a File's stream gives 64 KiB
        at a time) must join two. In the way the page reads by itself and
        in the two that every engine has, in a Worker of their own (as the
        page reads wherever a Worker can start one) and in duvox's."""
        cases = [
            ("fmt", {
                "a.wav": w.riff(w.chunk(b"junk", straddle_filler(STRADDLE - 12 - 8), pad=False),
                                w.fmt(16), w.chunk(b"data", w.samples(2000, 16, 13))),
                "b.wav": w.stereo(700, 16, seed=14),
            }),
            ("data", {
                "a.wav": w.stereo(900, 16, seed=15),
                "b.wav": w.riff(w.fmt(16),
                                w.chunk(b"junk", straddle_filler(STRADDLE - 12 - 24 - 8), pad=False),
                                w.chunk(b"data", w.samples(1500, 16, 16))),
            }),
        ]
        try:
            for way, where in ((None, "worker"), ("chunks", "worker"), ("slices", "worker"),
                               (None, "here")):
                query = "&".join(([f"test-read={way}"] if way else []) +
                                 (["test-reader=here"] if where == "here" else []))
                self.browser.open(self.url + (f"?{query}" if query else ""))
                self.case(f"ways: {query or 'as the page finds them'}: read in "
                          + ("a Worker of their own" if where == "worker" else "duvox's Worker"),
                          self.ways_taken, way, where)
                for what, files in cases:
                    label = ("a pad-less odd chunk whose successor's header straddles 64 KiB: "
                             f"{what}" + (f" (read as {way})" if way else "")
                             + (" (read in duvox's Worker)" if where == "here" else ""))
                    self.case(f"merge: {label}", self.same_as_console, label, files, "out.wav")
        finally:
            self.browser.open(self.url)

    def ways_taken(self, read, where):
        """The ways the page's Worker took, as it tells them: the way to
        read that was forced, and where the inputs are read."""
        script = "return document.documentElement.dataset.ways || ''"
        self.browser.wait(lambda: self.browser.js(script), 30, "the Worker never ready")
        ways = self.browser.js(script).split()
        check(len(ways) == 3 and (read is None or ways[0] == read) and ways[2] == where,
              f"ways {ways}, wanted {read or 'any'} to read, in {where}")

    def errors(self):
        """Every kind of refusal: duvox's own texts and status as the
        console tool's, and under them the reason in plain words, one line
        in Japanese and English (with the switch that would take the pair,
        where it would)."""
        good = w.stereo(400, 16, seed=1)
        cases = [
            ("not stereo", {"mono.wav": w.riff(w.fmt(16, 1), w.chunk(b"data", w.samples(100, 16, 1, 1))),
                            "b.wav": good},
             "Input 1 is mono." + TAKE_EN,
             "入力 1 はモノラルです。" + TAKE_JA),
            ("fewer than 12 bytes", {"short.wav": b"RIFF\4\0\0\0WA", "b.wav": good},
             "Input 1 ends too soon: the file is cut short or damaged.",
             "入力 1 は途中で終わっています。ファイルが切れているか、壊れています。"),
            ("no WAVE", {"text.wav": b"this is a text file, not a sound\n", "b.wav": good},
             "Input 1 is not a WAV file.",
             "入力 1 はWAVファイルではありません。"),
            ("RIFX", {"a.wav": good, "rifx.wav": w.riff(w.fmt(16), magic=b"RIFX")},
             "Input 2 is a WAV file of the RIFX kind; duvox reads RIFF WAV files.",
             "入力 2 は RIFX 形式のWAVファイルです。duvox が読むのは RIFF 形式のWAVファイルです。"),
            ("RF64", {"a.wav": rf64(w.samples(300)), "b.wav": good},
             "Input 1 is in the RF64 form." + TAKE_EN,
             "入力 1 は RF64 形式です。" + TAKE_JA),
            ("fmt shorter than 16", {"a.wav": w.riff(w.chunk(b"fmt ", b"\1\0\2\0"),
                                                     w.chunk(b"data", b"")), "b.wav": good},
             "Input 1 is damaged: its format chunk ('fmt ') is too short.",
             "入力 1 は壊れています: 形式を書く 'fmt ' チャンクが短すぎます。"),
            ("no fmt", {"a.wav": w.riff(w.chunk(b"data", w.samples(10))), "b.wav": good},
             "Input 1 is damaged or incomplete: it has no format chunk ('fmt ').",
             "入力 1 は壊れているか不完全です: 形式を書く 'fmt ' チャンクがありません。"),
            ("no data", {"a.wav": good, "b.wav": w.riff(w.fmt(16))},
             "Input 2 is damaged or incomplete: it has no sound data ('data' chunk).",
             "入力 2 は壊れているか不完全です: 音のデータ ('data' チャンク) がありません。"),
            ("not PCM", {"a.wav": w.riff(w.fmt(16, tag=3), w.chunk(b"data", b"")), "b.wav": good},
             "Input 1 is in format 0x0003, not PCM (0x0001); convert it to PCM first.",
             "入力 1 の形式は 0x0003 で、PCM (0x0001) ではありません。PCMに変換してから合成してください。"),
            ("24-bit", {"a.wav": w.riff(w.fmt(24), w.chunk(b"data", b"")), "b.wav": good},
             "Input 1 is 24-bit." + TAKE_EN,
             "入力 1 は 24 ビットです。" + TAKE_JA),
            ("rates differ", {"a.wav": good, "b.wav": w.stereo(100, 16, 11025)},
             "Input 1 is at 8,000 Hz; input 2 is at 11,025 Hz." + TAKE_EN,
             "入力 1 は 8,000 Hz、入力 2 は 11,025 Hz です。" + TAKE_JA),
            ("bits differ", {"a.wav": good, "b.wav": w.stereo(100, 8)},
             "The sample sizes differ: 16 and 8 bits; convert one first." + TAKE_EN,
             "サンプルのビット数が違います: 16 ビットと 8 ビット。どちらかを変換してから合成してください。" + TAKE_JA),
            ("byte rates differ", {"a.wav": good, "b.wav": w.riff(
                w.fmt(16, byte_rate=32001), w.chunk(b"data", w.samples(10)))},
             "The byte rates differ: 32,000 and 32,001 bytes/sec, though the rates and sample sizes "
             "agree: one file's header is wrong." + TAKE_EN,
             "バイト数 / 秒が違います: 32,000 と 32,001。周波数とビット数は同じなので、"
             "どちらかのヘッダーが誤っています。" + TAKE_JA),
            ("data declared longer than the file", {"a.wav": w.riff(
                w.fmt(16), w.chunk(b"data", w.samples(300), size=4 * 100000)), "b.wav": good},
             "Input 1 ends before the sound data its header declares: the file is cut short, "
             "or changed while it was read.",
             "入力 1 は、ヘッダーが言う音のデータの途中で終わっています。ファイルが切れているか、"
             "読んでいる間に変わりました。"),
        ]
        for label, files, en, ja in cases:
            self.case(f"error: {label}", self.refused, label, files, "out.wav", en, ja)
        both = {"a.wav": good, "b.wav": w.stereo(100, 16, seed=2)}
        outputs = [
            ("the output names the first input", "a.wav",
             'The output name "a.wav" is an input\'s; choose another name.',
             "出力ファイル名「a.wav」は入力ファイルの名前です。別の名前にしてください。"),
            ("the output names the second input", "b.wav",
             'The output name "b.wav" is an input\'s; choose another name.',
             "出力ファイル名「b.wav」は入力ファイルの名前です。別の名前にしてください。"),
            ("an empty output name", "",
             "The output name is empty; give the output a name.",
             "出力ファイル名が空です。名前を入れてください。"),
            ("the output is a folder", "..",
             'The output ".." cannot be created: choose a name that can be used, '
             "in a folder that can be written to.",
             "出力ファイル「..」を作れません。使える名前と、書き込める場所を選んでください。"),
        ]
        for label, out, en, ja in outputs:
            self.case(f"error: {label}", self.refused, label, both, out, en, ja)

    def refused(self, label, files, outname, en, ja):
        """A pair duvox refuses: as the console tool (same_as_console), and
        the reason's line, in both languages."""
        notice = self.same_as_console(label, files, outname)
        check(notice == "", f"a notice besides the reason: {notice!r}")
        got = self.reason()
        check(got == {"en": en, "ja": ja},
              f"the reason's line is {got!r},\n        not {{'en': {en!r}, 'ja': {ja!r}}}")

    def reason(self):
        """The line under duvox's report that says why, as {en, ja} (the
        English in its own element, lang="en"), or None when none is shown."""
        return self.browser.js(REASON_STATE)

    def names(self):
        cases = [
            ("Japanese", "テスト音声.wav", "録音 2.wav", "合成結果.wav"),
            ("accented Latin", "Café.wav", "Résumé.wav", "Ünïcödé.wav"),
            ("an emoji", "🎵 song.wav", "b.wav", "🎧.wav"),
            ("Hangul and Greek", "한국어.wav", "Ελλάδα.wav", "out.wav"),
        ]
        for label, n1, n2, out in cases:
            files = {n1: w.stereo(900, 16, seed=1), n2: w.stereo(300, 16, seed=2)}
            self.case(f"names: {label}", self.same_as_console, label, files, out)
        # Two files of one name, from two folders: the page puts them in
        # folders named after their places.
        self.case("names: two inputs of one name", self.same_name)

    def same_name(self):
        f1 = self.folder("same1")
        f2 = self.folder("same2")
        w.write(f1, "take.wav", w.stereo(600, 16, seed=1))
        w.write(f2, "take.wav", w.stereo(200, 16, seed=2))
        folder = self.folder("same")
        os.makedirs(os.path.join(folder, "1"))
        os.makedirs(os.path.join(folder, "2"))
        shutil.copy(os.path.join(f1, "take.wav"), os.path.join(folder, "1"))
        shutil.copy(os.path.join(f2, "take.wav"), os.path.join(folder, "2"))
        status, raw, data = console_run(self.args.duvox, folder,
                                        ["1/take.wav", "2/take.wav", "out.wav"])
        self.browser.pick(os.path.join(f1, "take.wav"), os.path.join(f2, "take.wav"), "out.wav")
        end, got_status, text, notice = self.merge()
        diff("texts", text, console_text(raw, []))
        check(end == "exit" and got_status == status == 0,
              f"ended {end!r}, exit status {got_status}: {notice}")
        with open(self.browser.download("out.wav"), "rb") as f:
            check(f.read() == data, "the download differs")

    def faults(self):
        self.case("fault: a '/' in the output name", self.slash_name)
        self.chromium_only("fault: storage runs out", self.quota,
                           "needs Chromium's quota override (DevTools protocol)")
        self.case("storage: the last good output and no other, none left by a closed page",
                  self.storage)
        self.case("fault: an input changed after it was picked", self.input_changed)

    def input_changed(self):
        """A file changed after it was picked cannot be read any more (the
        browser sees its new time): duvox's own text, and a line saying
        why."""
        folder = self.folder("changed")
        a = w.write(folder, "a.wav", w.stereo(300))
        b = w.write(folder, "b.wav", w.stereo(100))
        self.browser.pick(a, b, "out.wav")
        time.sleep(0.1)
        w.write(folder, "a.wav", w.stereo(300, seed=9))
        os.utime(a, (time.time() + 60, time.time() + 60))
        read = self.browser.js_async("""
            const done = arguments[arguments.length - 1];
            document.getElementById('in1').files[0].slice(0, 12).arrayBuffer()
              .then(() => done(true), () => done(false));""")
        if read:
            raise Skip(f"{self.browser.engine} reads a picked file's new bytes after it "
                       "changed: nothing tells the page")
        end, status, text, notice = self.merge()
        check(end == "exit" and status == -1, f"ended {end!r}, exit status {status}")
        check(text.startswith("\nファイル名[a.wav]\n"), f"texts {text!r}")
        check("could not be read" in notice, f"notice {notice!r}, texts {text!r}")
        self.nothing_new_offered()

    def storage(self):
        if self.stored() is None:
            raise Skip("the browser has no navigator.storage: the output is kept in memory")
        folder = self.folder("storage")
        a = w.write(folder, "a.wav", w.stereo(300))
        b = w.write(folder, "b.wav", w.stereo(100))
        for _ in range(2):
            self.browser.pick(a, b, "out.wav")
            check(self.merge()[:2] == ("exit", 0), "the merge failed")
            names = self.stored()
            check(len(names) == 1 and names[0].endswith(".wav"), f"stored: {names}")
        # A failed merge keeps nothing of its own: the last good output
        # stays, as it was.
        self.browser.pick(a, w.write(folder, "mono.wav", w.riff(w.fmt(16, 1), w.chunk(b"data", b""))),
                          "out.wav")
        check(self.merge()[:2] == ("exit", -1), "the merge did not fail")
        left = self.stored()
        check(left == names, f"stored after a failure: {left}, before it {names}")
        self.browser.pick(a, b, "out.wav")
        check(self.merge()[:2] == ("exit", 0), "the merge failed")
        # The page goes away with its output stored; the next load clears it
        # (and its Worker's probe of the ways to write goes once the browser
        # lets go of it: Firefox takes a few seconds). The new page's own
        # Worker probes too: it is waited for, ready. Probes that Workers
        # gone mid-probe left (of a closed tab, of an older page) go as well.
        self.browser.js_async("""
            const done = arguments[arguments.length - 1];
            navigator.storage.getDirectory().then(async (root) => {
              for (const name of ['duvox-probe-0123456789abcdef-1-left.tmp', 'duvox-probe-left.tmp'])
                await root.getFileHandle(name, {create: true});
            }).then(() => done(), (e) => done(String(e)));""")
        self.browser.open(self.url)
        self.browser.pick(a, b, "out.wav")
        self.browser.wait(lambda: self.browser.js("return !document.getElementById('merge').disabled"),
                          30, "the page never got ready")
        end = time.monotonic() + 30
        left = self.stored()
        while left and time.monotonic() < end:
            time.sleep(0.1)
            left = self.stored()
        check(left == [], f"left behind: {left}")

    def slash_name(self):
        folder = self.folder("slash")
        a = w.write(folder, "a.wav", w.stereo(100))
        b = w.write(folder, "b.wav", w.stereo(50))
        self.browser.pick(a, b, "../escape.wav")
        end, status, text, notice = self.merge()
        # The page refuses the run; a page from before data-end said so
        # with exit status -1.
        check((end, status) in (("refused", None), ("exit", -1)),
              f"ended {end!r}, exit status {status}")
        check(text == "", f"texts {text!r}")
        check('"/"' in notice, f"notice {notice!r}")

    def quota(self):
        folder = self.folder("quota")
        files = {"a.wav": w.stereo(1_000_000, 16, seed=1), "b.wav": w.stereo(10, 16, seed=2)}
        for n, data in files.items():
            w.write(folder, n, data)
        # Half the output's 4 MB: Chromium grants a new file's access handle
        # room a MiB at a time, so under 1 MiB not even the header would fit.
        self.browser.cdp("Storage.overrideQuotaForOrigin",
                         {"origin": self.server.origin, "quotaSize": 2_000_000})
        try:
            self.browser.pick(os.path.join(folder, "a.wav"), os.path.join(folder, "b.wav"),
                              "out.wav")
            end, status, text, notice = self.merge()
            check(end == "exit" and status == -1, f"ended {end!r}, exit status {status}")
            want = console_text(console_run(self.args.duvox, folder,
                                            ["a.wav", "b.wav", "out.wav"])[1], [])
            # The reports, then the failure where the closing line was.
            closing = "\n[a.wav] と [b.wav] を [out.wav] へ合成しました.\n"
            check(want.endswith(closing), f"the console tool says {want!r}")
            diff("texts", text, want[:-len(closing)] + "wavDataWriteでエラー発生.\n")
            check("storage" in notice, f"notice {notice!r}")
            self.nothing_new_offered()
        finally:
            self.browser.cdp("Storage.overrideQuotaForOrigin", {"origin": self.server.origin})
        # And the page is ready for the next try, without a reload.
        self.same_as_console("after quota", files, "out.wav")

    def file_url(self):
        self.browser.open("file://" + os.path.abspath(os.path.join(self.args.site, "index.html")))
        try:
            notice = self.browser.js("return document.getElementById('notice').innerText")
            check("python3 -m http.server" in notice, f"notice {notice!r}")
        finally:
            self.browser.open(self.url)

    def sparse_merge(self, label, long_bytes, short_bytes, marks, growth_limit=None):
        """Merges sparse inputs with `long_bytes` and `short_bytes` of data
        (4 KiB of pattern at each of `marks`, the rest zeros), compares the
        download's SHA-256 with the console tool's output and, given a
        limit in MiB, checks how far the browser's memory grows."""
        folder = self.folder(label)
        w.sparse(os.path.join(folder, "long.wav"), long_bytes, marks=marks)
        w.sparse(os.path.join(folder, "short.wav"), short_bytes,
                 marks=[m for m in marks if m + 4096 <= short_bytes])
        start = time.monotonic()
        status, raw, _ = console_run(self.args.duvox, folder,
                                     ["short.wav", "long.wav", "out.wav"], keep_output=False)
        want_hash = browsers.sha256(os.path.join(folder, "out.wav"))
        os.remove(os.path.join(folder, "out.wav"))
        console_seconds = time.monotonic() - start
        b = self.browser
        b.pick(os.path.join(folder, "short.wav"), os.path.join(folder, "long.wav"), "out.wav")
        time.sleep(1)
        lines = []

        def sample():
            shown = b.js(PROGRESS_STATE)
            if shown:
                lines.append(shown)
        sampler = browsers.Sampler(b)
        rest = sampler.now()[0] * 1024 if b.pids() else None
        start = time.monotonic()
        with sampler:
            end, got_status, text, notice = self.merge(seconds=1200, during=sample)
        page_seconds = time.monotonic() - start
        peak = [sampler.peak[0] * 1024]
        diff("texts", text, console_text(raw, []))
        check(end == "exit" and got_status == status == 0,
              f"ended {end!r}, exit status {got_status}: {notice}")
        mib = 1 << 20
        said = (f"  {label}: {long_bytes / 1e9:.2f} GB + {short_bytes / 1e9:.2f} GB of data; "
                f"console tool {console_seconds:.1f} s, page {page_seconds:.1f} s")
        if rest is not None:
            growth = (peak[0] - rest) / mib
            said += (f"; {b.engine}'s memory (PSS, all processes) {rest / mib:.0f} MiB at "
                     f"rest, {peak[0] / mib:.0f} MiB at the most, +{growth:.0f} MiB")
        print(said, flush=True)
        if growth_limit is not None:
            check(rest is not None, f"{b.engine}'s memory cannot be measured")
            check(growth < growth_limit, f"{b.engine}'s memory grew by {growth:.0f} MiB")
        # The bar and its line: the console's own progress figures.
        total = re.escape(f"{long_bytes / 1e6:.1f}")
        shown = [(int(v), t) for v, t in lines
                 if re.fullmatch(r"合成中 +\d+%  [\d.]+ / " + total + r" MB  [\d.]+ MB/s", t)]
        check(shown or page_seconds < 5,
              f"no progress line like the console's: {lines[:3]}")
        for value, line in shown:
            percent = int(re.search(r"(\d+)%", line).group(1))
            check(abs(value / 10 - percent) <= 1, f"bar at {value / 10}%, line says {line}")
        if shown:
            print(f"  progress: {len(shown)} samples, e.g. {shown[len(shown) // 2][1]}", flush=True)
        path = b.download("out.wav", seconds=900)
        got_hash = browsers.sha256(path)
        os.remove(path)
        print(f"  {label}: SHA-256 {got_hash} (console tool {want_hash})", flush=True)
        check(got_hash == want_hash, "the download differs from the console tool's output")

    def medium(self):
        """Big enough that no engine could hold it in one buffer unnoticed,
        small enough for the output to be kept in memory where it must be;
        the inputs' 4 MiB windows and the ends of both inputs marked."""
        window = 4 << 20
        marks = (0, window - 2048, 2 * window, 100_000_000, 180_000_000 - 4096,
                 180_000_000, 300_000_000 - 4096)
        self.sparse_merge("medium merge", 300_000_000, 180_000_000, marks)

    def big(self, growth_limit=256):
        gib = 1 << 30
        marks = (0, 2 * gib - 4096, 2 * gib, 1_500_000_000 - 4096, 1_500_000_000,
                 3_000_000_000 - 4096)
        self.sparse_merge("big merge", 3_000_000_000, 1_500_000_000, marks,
                          growth_limit=growth_limit)

    def big_forced(self, query, growth_limit):
        """The big merge again with the page made to take slower ways (its
        test-only switches), as a browser without the fast ones would."""
        try:
            self.browser.open(self.url + query)
            self.big(growth_limit)
        finally:
            self.browser.open(self.url)

    def memory_near_limit(self):
        """The memory way, with an output just under its limit: the download
        is the console tool's output, and the memory grows by about the
        output's size, no more."""
        try:
            self.browser.open(self.url + "?test-write=memory")
            self.browser.wait(lambda: self.browser.text("waynote"), 30, "no line on the memory way")
            marks = (0, 100_000_000, 300_000_000 - 4096, 300_000_000, 500_000_000 - 4096)
            self.sparse_merge("memory way", 500_000_000, 300_000_000, marks,
                              growth_limit=500_000_000 / (1 << 20) + 256)
        finally:
            self.browser.open(self.url)

    def screenshot(self, path, size=(1280, 900, False)):
        """The whole page after a merge of the shipped examples, its window
        `size` (width, height, as a phone), then put back."""
        self.browser.viewport(*size)
        try:
            self.screenshot_taken(path)
        finally:
            self.browser.viewport(browsers.WIDTH, browsers.HEIGHT)

    def screenshot_taken(self, path):
        self.browser.open(self.url)
        self.same_as_console("screenshot", {
            "short.wav": open(os.path.join(EXAMPLES, "short.wav"), "rb").read(),
            "long.wav": open(os.path.join(EXAMPLES, "long.wav"), "rb").read(),
        }, "out.wav")
        # The player is shown once it has read the output's length.
        with contextlib.suppress(AssertionError):
            self.browser.wait(lambda: self.browser.js(
                "const p = document.getElementById('player');"
                "return p.readyState >= 1 && getComputedStyle(p).visibility === 'visible'"), 10, "")
        time.sleep(0.3)
        self.browser.screenshot(path)
        print(f"  screenshot: {path}", flush=True)

    def console_clean(self):
        severe = [e for e in self.browser.console_errors()
                  if "file://" not in e.get("message", "")
                  and e.get("message") != INTERCEPTION_CUT and e not in self.errors_expected]
        check(not severe, f"{severe}")

    def requests_stay_home(self):
        """Every request the page made, its Worker's included (the browser's
        net log has them all), went to the page's own origin. The browser's
        own traffic (updates, the clock) starts from no origin."""
        self.browser.quit()
        with open(self.browser.netlog, encoding="utf-8") as f:
            log = json.load(f)
        types = {v: k for k, v in log["constants"]["logEventTypes"].items()}
        mine = set()
        strangers = set()
        for event in log["events"]:
            if types.get(event["type"]) != "URL_REQUEST_START_JOB":
                continue
            params = event.get("params", {})
            initiator = params.get("initiator", "")
            if not initiator.startswith(("http:", "https:", "null")):
                continue
            url = params.get("url", "")
            (mine if url.startswith(tuple(o + "/" for o in self.origins)) else strangers).add(url)
        check(mine, "the net log shows no request from the page")
        check(not strangers, f"requests to other origins: {sorted(strangers)}")
        print(f"  the page requested {len(mine)} addresses, all at {' or '.join(self.origins)}: "
              + " ".join(sorted(u[len(self.server.origin):] for u in mine)), flush=True)

    def run(self):
        b = self.browser
        print(f"{b.engine} {b.version}", flush=True)
        try:
            b.open(self.url)
            self.merges()
            self.any_pcm()
            self.errors()
            self.names()
            self.faults()
            self.case("opened from disk: one line on how to serve it", self.file_url)
            if self.args.medium:
                self.case("medium: sparse inputs of 300 MB and 180 MB", self.medium)
            if self.args.big:
                self.case("big: sparse inputs past 2 GiB, memory", self.big)
                # The slower ways free what they read late (V8 keeps the
                # streams' chunks and the slices a while): their memory grows
                # with the files, but never to hold them.
                self.chromium_only("big, read as the stream's chunks, written through a writable stream",
                                   self.big_forced, "the slower ways are forced in Chromium",
                                   "?test-read=chunks&test-write=writable", 1536)
                self.chromium_only("big, read as slices", self.big_forced,
                                   "the slower ways are forced in Chromium",
                                   "?test-read=slices", 1536)
                self.chromium_only("the output in memory, just under its limit",
                                   self.memory_near_limit, "the slower ways are forced in Chromium")
            if self.args.screenshot:
                self.case("screenshot after a merge", self.screenshot, self.args.screenshot)
            if self.args.phone_screenshot:
                self.case("screenshot after a merge, as a phone", self.screenshot,
                          self.args.phone_screenshot, (390, 844, True))
            for more in (cases_module("run_cases"), cases_module("picture_cases"),
                         cases_module("align_cases"), cases_module("layout_cases"),
                         cases_module("offline_cases")):
                if more:
                    more.run(self)
            if b.console_errors_seen:
                self.case("no errors in the browser's console", self.console_clean)
            else:
                self.skip("no errors in the browser's console",
                          f"{b.engine}'s driver does not tell the page's console")
        finally:
            b.quit()
            self.server.close()
        self.chromium_only("no request leaves the page's origin", self.requests_stay_home,
                           "needs Chromium's net log")


# The cases where one engine may do what another does not, and so what
# --differences runs: reading the files (the ways, a chunk header across
# 64 KiB, an input changed after it was picked, the sizes), storage (the
# output's name and folder, running out, what is kept), the Workers (one
# that dies, hangs or is cancelled), the player, the keyboard and focus,
# layout and the picture's labels, the Content-Security-Policy and the
# service worker; plus two plain merges, so each engine merges by itself.
# What is left (the tables of merges, refusals, sample formats, pictures'
# envelopes and alignments) is WebAssembly and the page's own script,
# the same in every engine: Chromium runs it all.
ENGINE_DIFFERENCES = re.compile("|".join([
    r"merge: 16-bit, first longer$",
    r"merge: 8-bit, second longer: swapped$",
    r"ways: ",
    r"merge: a pad-less odd chunk",
    r"error: the output ",
    r"error: an empty output name",
    r"names: ",
    r"fault: ",
    r"storage: ",
    r"opened from disk",
    r"medium: ",
    r"big: ",
    r"screenshot",
    r"run: a Worker that ",
    r"run: the reading Worker dies",
    r"run: Cancel mid-merge",
    r"run: a refused, failed or cancelled merge keeps the last good output",
    r"run: a new merge while the player plays",
    r"focus: ",
    r"keyboard: ",
    r"console: columns line up",
    r"page: its Content-Security-Policy",
    r"picture: labels ",
    r"align by sound: the analysis in the end line, and Cancel",
    r"layout ",
    r"offline: ",
    r"no errors in the browser's console",
]))

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

# The next chunk's header starts here, 7 bytes before 64 KiB.
STRADDLE = 65536 - 7


def floats(count, seed):
    """32-bit float samples between -1 and 1, each another (no NaN)."""
    import struct
    value = seed * 7919
    out = bytearray()
    for _ in range(count):
        value = (value * 1103515245 + 12345) & 0x7FFFFFFF
        out += struct.pack("<f", (value / 0x3FFFFFFF) - 1.0)
    return bytes(out)


# The extension of an extensible "fmt " chunk of 24-bit stereo PCM, as sox
# writes it: its size, the valid bits, the channel mask (left, right) and
# the PCM sub-format's GUID.
EXTENSIBLE_PCM24 = (b"\x16\x00" + (24).to_bytes(2, "little") + (3).to_bytes(4, "little")
                    + bytes.fromhex("0100000000001000800000aa00389b71"))


def rf64(data):
    """A 16-bit stereo RF64 file: its sizes in "ds64", -1 where RIFF keeps
    them."""
    import struct
    fmt = w.fmt(16)
    ds64 = w.chunk(b"ds64", struct.pack("<QQQI", 4 + 36 + len(fmt) + 8 + len(data),
                                        len(data), len(data) // 4, 0))
    return (b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt
            + b"data" + struct.pack("<I", 0xFFFFFFFF) + data)


def straddle_filler(size):
    """An odd-sized chunk body with no chunk ID in it."""
    assert size % 2, size
    return bytes(i % 251 for i in range(size))


# What Firefox says, naming no address, when a page goes (the test opens
# the next) while its service worker is still answering one of its loads
# (its Worker's files, the icon): the load was cut, not failed. A load the
# service worker fails is named.
INTERCEPTION_CUT = ("Failed to load \u2018\u2019. A ServiceWorker intercepted the request "
                    "and encountered an unexpected error.")

# #result's marks of the end of a run, and what the page shows.
RESULT_STATE = """
const result = document.getElementById('result');
const notice = document.getElementById('notice');
return {end: result.getAttribute('data-end'), exit: result.getAttribute('data-exit'),
        text: document.getElementById('console').textContent,
        notice: notice.hidden ? '' : notice.innerText};
"""

# The line under duvox's report that says why it refused, as {en, ja}, or
# null while it is not shown.
REASON_STATE = """
const line = document.getElementById('reason');
if (!line || line.hidden) return null;
const en = line.querySelector('[lang="en"]');
return {en: en ? en.textContent : '',
        ja: Array.from(line.childNodes).filter((n) => n.nodeType === Node.TEXT_NODE)
              .map((n) => n.data).join('').trim()};
"""

# The words that follow the reason where the switch "every PCM format"
# would take the pair.
TAKE_EN = ' Turn on "Every PCM format" to merge these two files.'
TAKE_JA = "「すべてのPCM形式」をオンにすると、この二つのファイルを合成できます。"

# What may tell why the merge button stays disabled.
BUTTON_STATE = """
const shown = (id) => { const e = document.getElementById(id); return e && !e.hidden ? e.innerText : ''; };
return {notice: shown('notice'), waynote: shown('waynote'), result: shown('result'),
        in1: document.getElementById('in1').files.length,
        in2: document.getElementById('in2').files.length};
"""

# The bar's value and its line while the progress is shown, else null.
PROGRESS_STATE = """
const progress = document.getElementById('progress');
if (progress.hidden) return null;
return [document.getElementById('bar').getAttribute('value'),
        document.getElementById('progressline').textContent];
"""


def cases_module(name):
    """tests/web/NAME.py, where it exists: more cases written against this
    Suite (run_cases: the page's runs; picture_cases: the picture after a
    merge; offline_cases: the page installed and offline)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".py")
    if not os.path.exists(path):
        return None
    import importlib
    return importlib.import_module(name)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("duvox")
    parser.add_argument("--engine", choices=browsers.ENGINES, default="chromium")
    parser.add_argument("--medium", action="store_true")
    parser.add_argument("--big", action="store_true")
    parser.add_argument("--screenshot")
    parser.add_argument("--phone-screenshot")
    parser.add_argument("--differences", action="store_true",
                        help="run only the cases where engines differ (ENGINE_DIFFERENCES)")
    parser.add_argument("--only", help="run only the cases whose names hold this text "
                        "(or one of several, separated by |)")
    args = parser.parse_args()
    args.site = os.path.abspath(args.site)
    args.duvox = os.path.abspath(args.duvox)
    for name in ("screenshot", "phone_screenshot"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    work = tempfile.mkdtemp(prefix=f"duvox-page-{args.engine}-")
    try:
        try:
            suite = Suite(args, work)
        except Exception:  # noqa: BLE001 - said, and counted as a failure
            print(f"FAIL {args.engine} does not start\n  "
                  + traceback.format_exc().replace("\n", "\n  "), flush=True)
            print("0 passed, 1 failed, 0 skipped")
            return 1
        suite.run()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{suite.passed} passed, {suite.failed} failed, {suite.skipped} skipped")
    return 1 if suite.failed else 0


if __name__ == "__main__":
    sys.exit(main())
