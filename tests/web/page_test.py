#!/usr/bin/env python3
"""duvox's page in headless Chromium, driven as a user would: files picked
in the two file inputs, the output named, the merge button pressed. Each
case is compared with the console tool itself on the same inputs under the
same names: the page's texts (#console) with the tool's standard output and
standard error on one pipe, written unbuffered so that they keep the order
they were written in (a pipe otherwise gets standard output in blocks), its
status (#result's data-exit) with the tool's exit status, and the file the
page downloads with the tool's output, byte for byte.

Usage: page_test.py SITE DUVOX [--big] [--screenshot FILE.png]

  SITE    the built site (build/web/site)
  DUVOX   the console tool (a Linux build)
  --big   also merge sparse inputs past 2 GiB and watch Chromium's memory
  --screenshot  where to keep a picture of the page after a merge

Needs Debian's chromium, chromium-driver and python3-selenium. Ends with
the line "N passed, N failed"; exits 1 when any case failed.
"""
import argparse
import contextlib
import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavfiles as w  # noqa: E402

# ---- the console tool


def console_run(duvox, folder, args, keep_output=True):
    """The tool's status, its texts (both streams on one pipe, standard
    output unbuffered) and its output file's bytes (unless not
    `keep_output`), run in `folder`."""
    run = subprocess.run(["stdbuf", "-o0", duvox] + args, cwd=folder,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    status = run.returncode - 256 if run.returncode > 127 else run.returncode
    out = os.path.join(folder, args[2]) if len(args) == 3 else None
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


# ---- the page


class Server:
    """The site on 127.0.0.1, as any static server would serve it."""

    def __init__(self, site):
        handler = functools.partial(QuietHandler, directory=site)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.httpd.server_port}"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class Browser:
    def __init__(self, work):
        self.profile = os.path.join(work, "profile")
        self.downloads = os.path.join(work, "downloads")
        self.netlog = os.path.join(work, "netlog.json")
        os.makedirs(self.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu",
                  "--disable-quic", "--no-first-run",
                  "--disable-background-networking",
                  "--disable-component-update", "--disable-sync",
                  "--disable-dev-shm-usage", "--window-size=1000,1400",
                  f"--user-data-dir={self.profile}",
                  f"--log-net-log={self.netlog}"):
            options.add_argument(a)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(
            service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {
            "behavior": "allow", "downloadPath": self.downloads})

    def quit(self):
        with contextlib.suppress(WebDriverException):
            self.driver.quit()

    def el(self, id_):
        return self.driver.find_element(By.ID, id_)

    def open(self, url):
        self.driver.get(url)

    def wait(self, predicate, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if predicate():
                return
            time.sleep(0.05)
        raise AssertionError(what)

    def pick(self, in1, in2, outname):
        for id_, path in (("in1", in1), ("in2", in2)):
            self.driver.execute_script(
                f"document.getElementById('{id_}').value = ''")
            self.el(id_).send_keys(path)
        box = self.el("outname")
        box.clear()
        if outname:
            box.send_keys(outname)

    def merge(self, seconds=60, during=None):
        """Presses the button and waits for the run's end; returns
        (exit status, #console's text, the notice shown or '')."""
        self.wait(lambda: self.el("merge").is_enabled(), 30,
                  "the merge button stays disabled")
        # The click's handler starts the run, which takes data-exit away
        # (and sets it again at once when the page itself refuses the run).
        self.el("merge").click()

        def ended():
            if during:
                during()
            return self.el("result").get_attribute("data-exit") is not None
        self.wait(ended, seconds, "the run did not end")
        notice = self.el("notice")
        return (int(self.el("result").get_attribute("data-exit")),
                self.el("console").get_attribute("textContent"),
                "" if notice.get_attribute("hidden") else notice.text)

    def download(self, name, seconds=120):
        """Clicks the download link; returns the path of the finished file."""
        for f in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, f))
        link = self.driver.find_element(By.CSS_SELECTOR, "a#download")
        if link.get_attribute("download") != name:
            raise AssertionError(f"download is named {link.get_attribute('download')!r}, "
                                 f"not {name!r}")
        link.click()
        path = os.path.join(self.downloads, name)

        def done():
            names = os.listdir(self.downloads)
            return name in names and not any(n.endswith(".crdownload") for n in names)
        self.wait(done, seconds, f"no download of {name}: {os.listdir(self.downloads)}")
        return path

    def console_errors(self):
        return [e for e in self.driver.get_log("browser") if e["level"] == "SEVERE"]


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


class Suite:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.passed = 0
        self.failed = 0
        self.server = Server(args.site)
        self.browser = Browser(work)
        self.url = self.server.origin + "/index.html"

    def case(self, name, fn, *a):
        start = time.monotonic()
        try:
            fn(*a)
        except Exception as e:  # noqa: BLE001 - every failure is reported
            self.failed += 1
            detail = str(e) if isinstance(e, (Failure, AssertionError)) else traceback.format_exc()
            print(f"FAIL {name}\n  " + detail.replace("\n", "\n  "), flush=True)
            return
        self.passed += 1
        print(f"ok   {name} ({time.monotonic() - start:.1f} s)", flush=True)

    def folder(self, label):
        path = tempfile.mkdtemp(prefix=re.sub(r"\W", "_", label)[:20] + "-", dir=self.work)
        return path

    def same_as_console(self, label, files, outname, names=None):
        """Writes `files` ({name: bytes}, first two in command-line order)
        into one folder, merges them with the console tool and in the page,
        and compares texts, status and output."""
        folder = self.folder(label)
        for n, data in files.items():
            w.write(folder, n, data)
        order = names or list(files)
        status, raw, data = console_run(self.args.duvox, folder, order[:2] + [outname])
        # The console tool's output must not be there for the page's run.
        if data is not None:
            os.remove(os.path.join(folder, outname))
        want = console_text(raw, order[:2] + [outname])
        self.browser.pick(os.path.join(folder, order[0]), os.path.join(folder, order[1]), outname)
        got_status, got_text, notice = self.browser.merge()
        diff("texts", got_text, want)
        check(got_status == status, f"exit status {got_status}, the console tool's {status}")
        if status == 0:
            path = self.browser.download(outname)
            with open(path, "rb") as f:
                got = f.read()
            check(got == data, f"the download ({len(got)} bytes) differs from the "
                               f"console tool's output ({len(data)} bytes)")
            os.remove(path)
        else:
            href = self.browser.el("download").get_attribute("href")
            check(not href, "a failed run offers a download")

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

    def errors(self):
        good = w.stereo(400, 16, seed=1)
        cases = [
            ("not stereo", {"mono.wav": w.riff(w.fmt(16, 1), w.chunk(b"data", w.samples(100, 16, 1, 1))),
                            "b.wav": good}),
            ("fewer than 12 bytes", {"short.wav": b"RIFF\4\0\0\0WA", "b.wav": good}),
            ("no WAVE", {"text.wav": b"this is a text file, not a sound\n", "b.wav": good}),
            ("RIFX", {"a.wav": good, "rifx.wav": w.riff(w.fmt(16), magic=b"RIFX")}),
            ("fmt shorter than 16", {"a.wav": w.riff(w.chunk(b"fmt ", b"\1\0\2\0"),
                                                     w.chunk(b"data", b"")), "b.wav": good}),
            ("no fmt", {"a.wav": w.riff(w.chunk(b"data", w.samples(10))), "b.wav": good}),
            ("no data", {"a.wav": good, "b.wav": w.riff(w.fmt(16))}),
            ("not PCM", {"a.wav": w.riff(w.fmt(16, tag=3), w.chunk(b"data", b"")), "b.wav": good}),
            ("24-bit", {"a.wav": w.riff(w.fmt(24), w.chunk(b"data", b"")), "b.wav": good}),
            ("rates differ", {"a.wav": good, "b.wav": w.stereo(100, 16, 11025)}),
            ("bits differ", {"a.wav": good, "b.wav": w.stereo(100, 8)}),
            ("byte rates differ", {"a.wav": good, "b.wav": w.riff(
                w.fmt(16, byte_rate=32001), w.chunk(b"data", w.samples(10)))}),
            ("data declared longer than the file", {"a.wav": w.riff(
                w.fmt(16), w.chunk(b"data", w.samples(300), size=4 * 100000)), "b.wav": good}),
        ]
        for label, files in cases:
            self.case(f"error: {label}", self.same_as_console, label, files, "out.wav")
        both = {"a.wav": good, "b.wav": w.stereo(100, 16, seed=2)}
        self.case("error: the output names the first input",
                  self.same_as_console, "out is in1", both, "a.wav")
        self.case("error: the output names the second input",
                  self.same_as_console, "out is in2", both, "b.wav")
        self.case("error: an empty output name",
                  self.same_as_console, "empty out", both, "")
        self.case("error: the output is a folder",
                  self.same_as_console, "dotdot out", both, "..")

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
        got_status, text, _ = self.browser.merge()
        diff("texts", text, console_text(raw, []))
        check(got_status == status == 0, f"exit status {got_status}")
        with open(self.browser.download("out.wav"), "rb") as f:
            check(f.read() == data, "the download differs")

    def faults(self):
        self.case("fault: a '/' in the output name", self.slash_name)
        self.case("fault: storage runs out", self.quota)
        self.case("storage: one output at a time, none left by a closed page",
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
        status, text, notice = self.browser.merge()
        check(status == -1, f"exit status {status}")
        check(text.startswith("\nファイル名[a.wav]\n"), f"texts {text!r}")
        check("could not be read" in notice, f"notice {notice!r}, texts {text!r}")
        check(not self.browser.el("download").get_attribute("href"),
              "a failed run offers a download")

    def stored(self):
        """The names in the origin-private file system's top folder."""
        return sorted(self.browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const names = [];
              for await (const name of (await navigator.storage.getDirectory()).keys()) {
                names.push(name);
              }
              return names;
            })().then(done, (e) => done(['error: ' + e]));"""))

    def storage(self):
        folder = self.folder("storage")
        a = w.write(folder, "a.wav", w.stereo(300))
        b = w.write(folder, "b.wav", w.stereo(100))
        for _ in range(2):
            self.browser.pick(a, b, "out.wav")
            check(self.browser.merge()[0] == 0, "the merge failed")
            names = self.stored()
            check(len(names) == 1 and names[0].endswith(".wav"), f"stored: {names}")
        # A failed merge keeps nothing.
        self.browser.pick(a, w.write(folder, "mono.wav", w.riff(w.fmt(16, 1), w.chunk(b"data", b""))),
                          "out.wav")
        check(self.browser.merge()[0] == -1, "the merge did not fail")
        check(self.stored() == [], f"stored after a failure: {self.stored()}")
        self.browser.pick(a, b, "out.wav")
        check(self.browser.merge()[0] == 0, "the merge failed")
        # The page goes away with its output stored; the next load clears it.
        self.browser.open(self.url)
        end = time.monotonic() + 10
        while self.stored() and time.monotonic() < end:
            time.sleep(0.1)
        check(self.stored() == [], f"left behind: {self.stored()}")

    def slash_name(self):
        folder = self.folder("slash")
        a = w.write(folder, "a.wav", w.stereo(100))
        b = w.write(folder, "b.wav", w.stereo(50))
        self.browser.pick(a, b, "../escape.wav")
        status, text, notice = self.browser.merge()
        check(status == -1, f"exit status {status}")
        check(text == "", f"texts {text!r}")
        check('"/"' in notice, f"notice {notice!r}")

    def quota(self):
        folder = self.folder("quota")
        files = {"a.wav": w.stereo(1_000_000, 16, seed=1), "b.wav": w.stereo(10, 16, seed=2)}
        for n, data in files.items():
            w.write(folder, n, data)
        driver = self.browser.driver
        driver.execute_cdp_cmd("Storage.overrideQuotaForOrigin",
                               {"origin": self.server.origin, "quotaSize": 1_000_000})
        try:
            self.browser.pick(os.path.join(folder, "a.wav"), os.path.join(folder, "b.wav"),
                              "out.wav")
            status, text, notice = self.browser.merge()
            check(status == -1, f"exit status {status}")
            want = console_text(console_run(self.args.duvox, folder,
                                            ["a.wav", "b.wav", "out.wav"])[1], [])
            # The reports, then the failure where the closing line was.
            closing = "\n[a.wav] と [b.wav] を [out.wav] へ合成しました.\n"
            check(want.endswith(closing), f"the console tool says {want!r}")
            diff("texts", text, want[:-len(closing)] + "wavDataWriteでエラー発生.\n")
            check("storage" in notice, f"notice {notice!r}")
            check(not self.browser.el("download").get_attribute("href"),
                  "a failed run offers a download")
        finally:
            driver.execute_cdp_cmd("Storage.overrideQuotaForOrigin",
                                   {"origin": self.server.origin})
        # And the page is ready for the next try, without a reload.
        self.same_as_console("after quota", files, "out.wav")

    def file_url(self):
        self.browser.driver.get("file://" + os.path.abspath(os.path.join(self.args.site, "index.html")))
        notice = self.browser.el("notice").text
        check("python3 -m http.server" in notice, f"notice {notice!r}")

    def big(self):
        folder = self.folder("big")
        gib = 1 << 30
        marks = (0, 2 * gib - 4096, 2 * gib, 1_500_000_000 - 4096, 1_500_000_000,
                 3_000_000_000 - 4096)
        w.sparse(os.path.join(folder, "long.wav"), 3_000_000_000, marks=marks)
        w.sparse(os.path.join(folder, "short.wav"), 1_500_000_000, marks=marks[:4])
        start = time.monotonic()
        status, raw, _ = console_run(self.args.duvox, folder,
                                     ["short.wav", "long.wav", "out.wav"], keep_output=False)
        want_hash = sha256(os.path.join(folder, "out.wav"))
        os.remove(os.path.join(folder, "out.wav"))
        console_seconds = time.monotonic() - start
        self.browser.pick(os.path.join(folder, "short.wav"), os.path.join(folder, "long.wav"),
                          "out.wav")
        time.sleep(1)
        rest = chromium_memory(self.browser.profile)
        peak = [rest]
        lines = []

        def sample():
            peak[0] = max(peak[0], chromium_memory(self.browser.profile))
            if not self.browser.el("progress").get_attribute("hidden"):
                lines.append((self.browser.el("bar").get_attribute("value"),
                              self.browser.el("progressline").text))
        start = time.monotonic()
        got_status, text, notice = self.browser.merge(seconds=1200, during=sample)
        page_seconds = time.monotonic() - start
        diff("texts", text, console_text(raw, []))
        check(got_status == status == 0, f"exit status {got_status}: {notice}")
        growth = (peak[0] - rest) / (1 << 20)
        print(f"  big merge: 3.0 GB + 1.5 GB of data; console tool {console_seconds:.1f} s, "
              f"page {page_seconds:.1f} s; Chromium's memory (PSS, all processes) "
              f"{rest / (1 << 20):.0f} MiB at rest, {peak[0] / (1 << 20):.0f} MiB at the most, "
              f"+{growth:.0f} MiB", flush=True)
        check(growth < 256, f"Chromium's memory grew by {growth:.0f} MiB")
        # The bar and its line: the console's own progress figures.
        shown = [(int(v), t) for v, t in lines
                 if re.fullmatch(r"合成中 +\d+%  [\d.]+ / 3000\.0 MB  [\d.]+ MB/s", t)]
        check(shown, f"no progress line like the console's: {lines[:3]}")
        for value, text in shown:
            percent = int(re.search(r"(\d+)%", text).group(1))
            check(abs(value / 10 - percent) <= 1, f"bar at {value / 10}%, line says {text}")
        print(f"  progress: {len(shown)} samples, e.g. {shown[len(shown) // 2][1]}", flush=True)
        path = self.browser.download("out.wav", seconds=600)
        got_hash = sha256(path)
        os.remove(path)
        print(f"  big merge: SHA-256 {got_hash} (console tool {want_hash})", flush=True)
        check(got_hash == want_hash, "the download differs from the console tool's output")

    def screenshot(self, path):
        self.same_as_console("screenshot", {
            "short.wav": open(os.path.join(EXAMPLES, "short.wav"), "rb").read(),
            "long.wav": open(os.path.join(EXAMPLES, "long.wav"), "rb").read(),
        }, "out.wav")
        driver = self.browser.driver
        height = driver.execute_script("return document.documentElement.scrollHeight")
        driver.set_window_size(1000, max(800, height + 20))
        time.sleep(0.3)
        driver.save_screenshot(path)
        print(f"  screenshot: {path}", flush=True)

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
            (mine if url.startswith(self.server.origin + "/") else strangers).add(url)
        check(mine, "the net log shows no request from the page")
        check(not strangers, f"requests to other origins: {sorted(strangers)}")
        print(f"  the page requested {len(mine)} addresses, all at {self.server.origin}: "
              + " ".join(sorted(u[len(self.server.origin):] for u in mine)), flush=True)

    def run(self):
        try:
            self.browser.open(self.url)
            self.merges()
            self.errors()
            self.names()
            self.faults()
            if self.args.big:
                self.case("big: sparse inputs past 2 GiB, memory", self.big)
            if self.args.screenshot:
                self.case("screenshot after a merge", self.screenshot, self.args.screenshot)
            self.case("opened from disk: one line on how to serve it", self.file_url)
            severe = [e for e in self.browser.console_errors()
                      if "file://" not in e.get("message", "")]
            self.case("no errors in the browser's console", check, not severe, f"{severe}")
        finally:
            self.browser.quit()
            self.server.close()
        self.case("no request leaves the page's origin", self.requests_stay_home)


EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 22)
            if not block:
                return h.hexdigest()
            h.update(block)


def chromium_memory(profile):
    """The proportional set size of this run's Chromium (the browser started
    with `profile` and every process under it), in bytes: shared pages are
    counted once in all."""
    parents = {}
    roots = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parents[pid] = f.read().rsplit(")", 1)[1].split()[1]
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if f"--user-data-dir={profile}".encode() in f.read():
                    roots.append(pid)
        except OSError:
            continue
    ours = set(roots)
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in ours and pid not in ours:
                ours.add(pid)
                grew = True
    total = 0
    for pid in ours:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1]) * 1024
        except OSError:
            continue
    return total


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("duvox")
    parser.add_argument("--big", action="store_true")
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    args.site = os.path.abspath(args.site)
    args.duvox = os.path.abspath(args.duvox)
    work = tempfile.mkdtemp(prefix="duvox-page-")
    try:
        suite = Suite(args, work)
        suite.run()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{suite.passed} passed, {suite.failed} failed")
    return 1 if suite.failed else 0


if __name__ == "__main__":
    sys.exit(main())
