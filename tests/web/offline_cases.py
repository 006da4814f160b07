"""The page installed and offline: its service worker (web/sw.js.in) keeps
every file of the site, so that a page visited once loads and merges with
the server gone, and a new release replaces the whole set at once.

  - offline: the page loaded, the server stopped (its port freed), the page
    loaded again: it merges the shipped examples with the console tool's
    texts and bytes;
  - install (Chromium): the browser reports the page installable, the
    manifest parses without a complaint and its icons are the sizes it
    says; .wav files the installed page is opened with fill input 1 and
    input 2 in their order, and merge (headless Chromium cannot install an
    app, so the browser's launch queue is stood in for, before the page
    loads, by one the test hands the files to);
  - a new release: a copy of the site with two files changed and its
    service worker written again by cmake/siteWorker.cmake, served from
    the same origin. The open page says in one line that a new version is
    ready and keeps its own: its Worker, killed mid-merge and started
    again, still gets the old version's files (the old version stays in
    charge) and merges. Loaded again, the page is the new release's, the
    old files are gone, and with the server stopped it merges on the new
    files alone.

Engines without service workers (WebKitGTK's MiniBrowser) skip, saying so;
the rest of the suite runs the page there as it always has.

page_test.py calls run(suite) after run_cases.py's; see there for `suite`.
"""
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavfiles as w  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(ROOT, "examples")
CACHE_PREFIX = "duvox-site-"
# The service worker's list of files: one line each, name and SHA-256.
LISTED = re.compile(r"^  '([^']+)': '[0-9a-f]{64}',$", re.M)
VERSION = re.compile(r"^const VERSION = '([0-9a-f]+)';$", re.M)
# The browser's launch queue, as an installed app opened with files has
# it, with a way for the test to hand the files over.
LAUNCH_QUEUE = """
(() => {
  let consumer = null;
  Object.defineProperty(window, 'launchQueue', {configurable: true, value: {
    setConsumer(c) { consumer = c; },
  }});
  window.duvoxTestLaunch = (files) => consumer({files: files.map((file) => ({
    kind: 'file', name: file.name, getFile: () => Promise.resolve(file)}))});
})();
"""
# Big enough that a fault set to strike 1 MiB into the output strikes.
FAULT_DATA = 8 << 20


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class Offline:
    def __init__(self, suite):
        self.suite = suite
        self.b = suite.browser
        self.server = suite.server

    # ---- helpers

    def examples(self):
        files = {}
        for name in ("short.wav", "long.wav"):
            with open(os.path.join(EXAMPLES, name), "rb") as f:
                files[name] = f.read()
        return files

    def ask(self, expression, seconds=10):
        """The value of a JavaScript `expression` (a promise is waited for)
        in the page; an error or no answer in `seconds` fails (an engine
        may leave a promise of its service worker's unsettled)."""
        answer = self.b.js_async("""
            const done = arguments[arguments.length - 1];
            const late = setTimeout(() => done({late: true}), arguments[0] * 1000);
            Promise.resolve().then(() => (%s)).then(
                (value) => { clearTimeout(late); done({value: value === undefined ? null : value}); },
                (e) => { clearTimeout(late); done({error: String(e)}); });""" % expression, seconds)
        if "value" not in answer:
            raise AssertionError(f"{expression.split(chr(10))[0]}: "
                                 + (f"no answer in {seconds} s" if "late" in answer
                                    else str(answer.get("error"))))
        return answer["value"]

    def settled(self, predicate, seconds, what):
        """Waits for `predicate`, which may fail while the page loads again
        by itself (its scripts are gone for a moment then)."""
        end = time.monotonic() + seconds
        last = None
        while time.monotonic() < end:
            try:
                value = predicate()
                if value:
                    return value
            except Exception as e:  # noqa: BLE001 - a page between two loads
                last = e
            time.sleep(0.1)
        raise AssertionError(what + (f" (last: {last})" if last else ""))

    def controlled(self):
        """Opens the page and waits until a service worker has installed the
        site and controls the page (the first load of a site is not
        controlled: it loads once more then). Returns the version."""
        for _ in range(2):
            self.b.open(self.suite.url)
            if not self.b.js("return !!navigator.serviceWorker"):
                raise self.suite.Skip(f"{self.b.engine} has no service workers here "
                                      "(navigator.serviceWorker is missing): the page works online only")
            if self.b.js("return !!navigator.serviceWorker.controller"):
                return self.version()
            # (Polled: WebKitGTK's serviceWorker.ready does not resolve for
            # a page that is not controlled.)
            seen = []

            def active():
                seen[:] = [self.ask("""navigator.serviceWorker.getRegistration().then((r) =>
                    r ? [r.installing, r.waiting, r.active].map((w) => w && w.state)
                      : 'no registration')""")]
                return seen[0] == [None, None, "activated"]
            try:
                self.settled(active, 60, "")
            except AssertionError:
                raise AssertionError("no service worker got ready in 60 s: its registration "
                                     f"(installing, waiting, active): {seen}") from None
        raise AssertionError("the page is not controlled by its service worker once it is ready")

    def version(self):
        """The version of the service worker that controls the page."""
        return self.ask("""navigator.serviceWorker.controller && new Promise((resolve) => {
            const channel = new MessageChannel();
            channel.port1.onmessage = (e) => resolve(e.data.version);
            navigator.serviceWorker.controller.postMessage({type: 'version'}, [channel.port2]);
        })""")

    def caches(self):
        return sorted(self.ask("caches.keys()"))

    def merges_offline(self, label):
        """With the server stopped, loads the page again and merges the
        shipped examples; the server comes back after."""
        self.server.close()
        try:
            self.b.open(self.suite.url)
            self.settled(lambda: self.b.js("return document.getElementById('merge') !== null"),
                         30, "the page did not load from its service worker")
            self.suite.same_as_console(label, self.examples(), "out.wav")
        finally:
            self.server.reopen()

    def release_made(self):
        """A copy of the site as a next release would be: index.html marked,
        worker.js changed, sw.js written again as the build writes it.
        Returns (folder, version)."""
        site = self.suite.folder("next release")
        shutil.copytree(self.suite.args.site, site, dirs_exist_ok=True)
        index = os.path.join(site, "index.html")
        with open(index, encoding="utf-8") as f:
            html = f.read()
        marked = html.replace('<meta charset="utf-8">\n',
                              '<meta charset="utf-8">\n<meta name="duvox-release" content="next">\n', 1)
        check(marked != html, "index.html has no <meta charset> line to mark")
        with open(index, "w", encoding="utf-8") as f:
            f.write(marked)
        with open(os.path.join(site, "worker.js"), "a", encoding="utf-8") as f:
            f.write("// the next release\n")
        with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
            files = LISTED.findall(f.read())
        check("worker.js" in files and "duvox.wasm" in files, f"sw.js lists {files}")
        os.remove(os.path.join(site, "sw.js"))
        subprocess.run(["cmake", f"-DSITE={site}",
                        f"-DTEMPLATE={os.path.join(ROOT, 'web', 'sw.js.in')}",
                        "-DFILES=" + "|".join(files),
                        "-P", os.path.join(ROOT, "cmake", "siteWorker.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
            return site, VERSION.search(f.read()).group(1)

    def state(self):
        """What tells how far a change of version went, for a failure."""
        try:
            return self.ask("""navigator.serviceWorker.getRegistration().then(async (r) => ({
                note: document.getElementById('updatenote').hidden ? ''
                    : document.getElementById('updatenote').innerText,
                workers: r && [r.installing, r.waiting, r.active].map((w) => w && w.state),
                caches: await caches.keys()}))""")
        except Exception as e:  # noqa: BLE001 - a page between two loads
            return str(e)

    def marked(self):
        return self.b.js("return !!document.querySelector('meta[name=duvox-release]')")

    # ---- the cases

    def offline(self):
        version = self.controlled()
        check(self.caches() == [CACHE_PREFIX + version],
              f"caches {self.caches()}, not the one of version {version}")
        self.merges_offline("offline")
        # And back online, the same version serves the page.
        self.b.open(self.suite.url)
        check(self.version() == version, "another version serves the page once online")

    def installable(self):
        self.controlled()
        errors = self.b.cdp("Page.getInstallabilityErrors", {}).get("installabilityErrors")
        check(errors == [], f"Chromium says the page cannot be installed: {errors}")
        manifest = self.b.cdp("Page.getAppManifest", {})
        check(manifest.get("url", "").endswith("/manifest.webmanifest"), f"manifest at {manifest.get('url')}")
        check(not manifest.get("errors"), f"the manifest's errors: {manifest.get('errors')}")
        data = json.loads(manifest["data"])
        check(data["lang"] == "ja" and data["display"] == "standalone" and data["short_name"],
              f"the manifest: {data}")
        check(re.search(r"[\u3040-\u30ff]", data["name"]) and re.search(r"[A-Za-z]{4} ", data["name"]),
              f"the manifest's name is not in Japanese and English: {data['name']!r}")
        check(any(h["accept"].get("audio/wav") == [".wav"] for h in data.get("file_handlers", [])),
              f"no file handler for .wav: {data.get('file_handlers')}")
        sizes = set()
        for icon in data["icons"]:
            with open(os.path.join(self.suite.args.site, icon["src"]), "rb") as f:
                head = f.read(24)
            check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{icon['src']} is not a PNG")
            width, height = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
            check(icon["sizes"] == f"{width}x{height}",
                  f"{icon['src']} is {width}x{height}, the manifest says {icon['sizes']}")
            sizes.add((icon["sizes"], icon.get("purpose", "any")))
        check({("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")} <= sizes,
              f"icons: {sorted(sizes)}")

    def launched(self):
        """Files handed to the page as the browser hands the files an
        installed app is opened with."""
        stub = self.b.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": LAUNCH_QUEUE})
        try:
            self.b.open(self.suite.url)
            files = self.examples()
            self.b.js("""
                const made = arguments[0].map(([name, data]) => new File(
                    [Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], name, {type: 'audio/wav'}));
                window.duvoxTestLaunch(made);""",
                      [[n, base64.b64encode(files[n]).decode()] for n in ("short.wav", "long.wav")])
            names = self.settled(lambda: self.b.js("""
                const names = ['in1', 'in2'].map((id) => document.getElementById(id).files);
                return names.every((f) => f.length === 1) && names.map((f) => f[0].name);"""),
                10, "the launched files did not fill both inputs")
            check(names == ["short.wav", "long.wav"], f"the inputs hold {names}")
            folder = self.suite.folder("launched")
            for n, data in files.items():
                w.write(folder, n, data)
            import page_test
            status, raw, want = page_test.console_run(self.suite.args.duvox, folder,
                                                      ["short.wav", "long.wav", "out.wav"])
            end, got_status, text, notice = self.suite.merge()
            check(end == "exit" and got_status == status == 0,
                  f"ended {end!r}, exit status {got_status}: {notice}")
            check(text == page_test.console_text(raw, []), f"texts {text!r}")
            with open(self.b.download("out.wav"), "rb") as f:
                check(f.read() == want, "the download differs from the console tool's output")
        finally:
            self.b.cdp("Page.removeScriptToEvaluateOnNewDocument", {"identifier": stub["identifier"]})
            self.b.open(self.suite.url)

    def new_release(self):
        original = self.server.site
        self.controlled()
        # The page that is open when the release comes: it will have its
        # Worker killed mid-merge.
        self.b.open(self.suite.url + "?test-fault=die")
        old = self.version()
        check(old, "the page is not controlled")
        site, new = self.release_made()
        check(new != old, f"the new release's service worker has the old version {old}")
        try:
            self.server.site = site
            self.ask("navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)",
                     60)
            note = self.settled(lambda: self.b.visible("updatenote") and self.b.js(
                "return document.getElementById('updatenote').innerText"), 60,
                "the page does not say that a new version is ready")
            check("新しい版があります" in note and "A new version is ready" in note
                  and "\n" not in note.strip(), f"the line: {note!r}")
            check(self.caches() == sorted([CACHE_PREFIX + old, CACHE_PREFIX + new]),
                  f"caches while the new version waits: {self.caches()}")
            # The old page keeps its version: a Worker that dies mid-merge
            # is replaced from the old version's files, and merges.
            folder = self.suite.folder("release fault")
            long_ = w.sparse(os.path.join(folder, "long.wav"), FAULT_DATA, marks=(0,))
            short = w.sparse(os.path.join(folder, "short.wav"), FAULT_DATA // 2, marks=(0,))
            self.b.pick(short, long_, "out.wav")
            end, _, _, notice = self.suite.merge(seconds=120)
            check(end == "fault", f"the merge ended {end!r}, not by the fault: {notice}")
            self.suite.same_as_console("release, old page", self.examples(), "out.wav")
            check(self.version() == old, "the new version took over an open page")
            check(not self.marked(), "the open page shows the new release")
            # Reloaded, the page is the new release's. (Opened anew rather
            # than reloaded, it is too, but in Chromium the new version
            # takes over some ten seconds later.)
            self.b.js("setTimeout(() => location.reload(), 0);")
            start = time.monotonic()
            try:
                self.settled(self.marked, 30, "")
            except AssertionError:
                raise AssertionError(f"the page loaded again is not the new release: {self.state()}") from None
            print(f"  the new release took over {time.monotonic() - start:.1f} s after the reload",
                  flush=True)
            self.settled(lambda: self.version() == new, 30,
                         f"the page is not served by version {new}")
            check(self.caches() == [CACHE_PREFIX + new], f"caches after the change: {self.caches()}")
            check(not self.b.visible("updatenote"),
                  f"the new page says {self.b.text('updatenote')!r}")
            # On its own files alone.
            self.server.close()
            try:
                self.b.open(self.suite.url)
                self.settled(self.marked, 30, "offline, the page is not the new release")
                self.suite.same_as_console("release, offline", self.examples(), "out.wav")
            finally:
                self.server.reopen()
        finally:
            self.server.site = original

    def run(self):
        s = self.suite
        s.case("offline: the page loaded again without the server merges", self.offline)
        s.chromium_only("offline: the page can be installed", self.installable,
                        "Chromium tells installability over the DevTools protocol")
        s.chromium_only("offline: .wav files opened with the installed page fill the inputs",
                        self.launched, "the launch queue is stood in for over the DevTools protocol")
        s.case("offline: a new release replaces the whole set at the next load", self.new_release)


def run(suite):
    Offline(suite).run()
