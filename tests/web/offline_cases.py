"""The page installed and offline: its service worker (web/sw/sw.js.in) keeps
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
  - a new release: the site written again by cmake/siteWrite.cmake from
    its files with two changed, served from the same origin. The open page
    says in one line that a new version is ready and keeps its own: its
    Worker, killed mid-merge and started again, still gets the old
    version's files (the old version stays in charge) and merges. Loaded
    again, the page is the new release's, the old files are gone, and with
    the server stopped it merges on the new files alone;
  - the new release takes over while a page of the old one holds files:
    that page's Worker, killed and started again, loads the old release's
    files by their names (the server keeps them beside the new ones) and
    never one of the new release's;
  - a file of the site changed on the server after the visit, with the
    version's kept copy of it gone: it never runs; the page says the site
    is being updated, and once the server has the built file again, the
    page works from it, checked;
  - the scripts the page, its Worker and its service worker share
    (common.js, messages.js) changed on the server, each marked so that
    it tells where it ran (the window, a Worker, the service worker), with
    their kept copies kept or gone: neither ever runs anywhere (the
    browser's check of the service worker for a new version fetches sw.js
    alone), and the page still merges offline with every kept file as the
    build made it;
  - first visits: with the same two, or worker.js and read.js,
    changed on the server, none runs (index.html names the page's scripts
    with their SHA-256; the Worker starts once the service worker, having
    checked every file, serves the page); with the built files, the
    Worker's come from the service worker, and the page merges offline;
  - a new service worker of the same version (sw.js changed, its version
    not) that cannot keep a file: its failed install leaves the files of
    the version in use whole, and the page merges offline;
  - two releases in two folders of one origin, both visited: each keeps
    its own files (caches named after the folder) and both merge with the
    server stopped;
  - two copies of the site in two folders of one origin, a tab of each
    open: a new version of the second folder's copy takes over at that
    tab's next load, as it does when its tab is the only one of the site
    (the windows counted are its own folder's), and the first folder's tab
    keeps its own version.

An engine without service workers would skip, saying so; all three have
them.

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
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import wavfiles as w  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(ROOT, "examples")
# The service worker's list of files: one line each, name and SHA-256.
LISTED = re.compile(r"^  '([^']+)': '[0-9a-f]{64}',$", re.M)
LISTED_HASHES = re.compile(r"^  '([^']+)': '([0-9a-f]{64})',$", re.M)
# What a changed script of the site carries at its end: where it runs
# (the window, a Worker, the service worker), it says so in two ways the
# test reads afterwards: a request to the server, and a cache named after
# it (Cache Storage is the origin's: the page lists what any of its
# contexts made). Each changed file has a marker of its own (FILE).
MARKER = """
;(() => {
  const where = typeof WorkerGlobalScope === 'undefined' ? 'the window'
      : typeof ServiceWorkerGlobalScope !== 'undefined' && self instanceof ServiceWorkerGlobalScope
          ? 'the service worker' : 'a Worker';
  const mark = 'FILE ran in ' + where;
  try { fetch('/tampered-ran/' + encodeURIComponent(mark)).catch(() => {}); } catch (e) {}
  try { caches.open('tampered: ' + mark).catch(() => {}); } catch (e) {}
})();
"""
TAMPERED_CACHE = "tampered: "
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
        self.releases = 0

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

    def cache(self, version, folder="/"):
        """The name of the cache of `version` of the site in `folder`."""
        return f"duvox-site {self.server.origin}{folder} {version}"

    def load(self, url):
        """Opens `url`, by the page's own script where a page of the site is
        open: a page may load itself again for a new version as it opens,
        and Chromium's driver, waiting for the first load, then never
        answers."""
        if self.b.js("return location.origin") != self.server.origin:
            self.b.open(url)
            return
        self.b.js("setTimeout(() => location.assign(arguments[0]), 0);", url)
        self.settled(lambda: self.b.js("return document.readyState === 'complete' && location.href")
                     == url, 30, f"{url} did not load")

    def built_version(self, url):
        """The version of the site the server serves at `url`'s folder."""
        folder = urllib.parse.urlsplit(url).path.rsplit("/", 1)[0]
        with open(os.path.join(self.server.site, folder.lstrip("/"), "sw.js"), encoding="utf-8") as f:
            return VERSION.search(f.read()).group(1)

    def controlled(self, url=None):
        """Opens the page (at `url`) until the version of the site the
        server has there controls it: the first load of a site is
        controlled once its service worker has installed the site, and a
        page that another version controls takes the server's at a later
        load. Returns the version."""
        url = url or self.suite.url
        want = self.built_version(url)
        end = time.monotonic() + 120
        seen = None
        while True:
            self.load(url)
            if not self.b.js("return !!navigator.serviceWorker"):
                raise self.suite.Skip(f"{self.b.engine} has no service workers here "
                                      "(navigator.serviceWorker is missing): the page works online only")
            # Until the page's own service worker (not one of a folder
            # above) serves it in that version, or has installed what it
            # had to, so that the page must load again. (Polled, not
            # awaited: WebKitGTK's serviceWorker.ready does not resolve for
            # a page that is not controlled, and it may never finish an
            # install that loads cut short.)
            try:
                state = self.settled(lambda: self.ask("""(async () => {
                    const own = new URL('sw.js', location.href).href;
                    const controller = navigator.serviceWorker.controller;
                    const r = await navigator.serviceWorker.getRegistration();
                    if (controller && controller.scriptURL === own) {
                      const version = await new Promise((resolve) => {
                        const channel = new MessageChannel();
                        channel.port1.onmessage = (e) => resolve(e.data.version);
                        controller.postMessage({type: 'version'}, [channel.port2]);
                      });
                      if (version === %s) return 'served';
                    }
                    return r && r.active && r.active.scriptURL === own && !r.installing ? 'again' : '';
                })()""" % json.dumps(want)), 60, "")
            except AssertionError:
                state = None
            if state == "served":
                return want
            time.sleep(0.5)
            seen = self.state()
            if time.monotonic() > end:
                raise AssertionError(f"version {want} of the site never controlled {url} in 120 s: "
                                     f"{seen}")

    def version(self):
        """The version of the service worker that controls the page."""
        return self.ask("""navigator.serviceWorker.controller && new Promise((resolve) => {
            const channel = new MessageChannel();
            channel.port1.onmessage = (e) => resolve(e.data.version);
            navigator.serviceWorker.controller.postMessage({type: 'version'}, [channel.port2]);
        })""")

    def caches(self, folder="/"):
        """The caches of the site in `folder` (None: every cache)."""
        names = sorted(self.ask("caches.keys()"))
        prefix = self.cache("", folder) if folder else ""
        return [n for n in names if n.startswith(prefix)]

    def merges_offline(self, label, urls=None):
        """With the server stopped, loads the page (at each of `urls`) again
        and merges the shipped examples, the inputs read in a Worker of
        their own; the server comes back after."""
        self.server.close()
        try:
            for url in urls or [self.suite.url]:
                self.b.open(url)
                self.settled(lambda: self.b.js("return document.getElementById('merge') !== null"),
                             30, f"{url} did not load from its service worker")
                self.suite.same_as_console(label, self.examples(), "out.wav")
                # Its reading Worker came from the service worker too.
                ways = self.b.js("return document.documentElement.dataset.ways || ''")
                check(ways.endswith(" worker"), f"offline, the Worker took {ways!r}")
        finally:
            self.server.reopen()

    def release_made(self):
        """The site as a next release would be: written by
        cmake/siteWrite.cmake, as the build writes it, from the build's
        files (SITE.in) with index.html marked and worker.js changed (so
        that its name changes, and that of bridge.js, which names it).
        Returns (folder, version)."""
        stage = self.suite.folder("next release, files")
        shutil.copytree(os.path.normpath(self.suite.args.site) + ".in", stage, dirs_exist_ok=True)
        index = os.path.join(stage, "index.html")
        with open(index, encoding="utf-8") as f:
            html = f.read()
        marked = html.replace('<meta charset="utf-8">\n',
                              '<meta charset="utf-8">\n<meta name="duvox-release" content="next">\n', 1)
        check(marked != html, "index.html has no <meta charset> line to mark")
        with open(index, "w", encoding="utf-8") as f:
            f.write(marked)
        self.releases += 1
        with open(os.path.join(stage, "worker.js"), "a", encoding="utf-8") as f:
            f.write(f"// the next release, {self.releases}\n")
        site = self.suite.folder("next release")
        subprocess.run(["cmake", f"-DSTAGE={stage}", f"-DSITE={site}",
                        f"-DTEMPLATE={os.path.join(ROOT, 'web', 'sw', 'sw.js.in')}",
                        "-DFILES=" + "|".join(sorted(os.listdir(stage))),
                        "-P", os.path.join(ROOT, "cmake", "siteWrite.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
            listing = f.read()
        old = set(os.listdir(self.suite.args.site))
        check({browsers.site_name(site, n) for n in ("worker.js", "bridge.js")}.isdisjoint(old) and
              browsers.site_name(site, "duvox.wasm") in old,
              f"the next release's files: {sorted(LISTED.findall(listing))}")
        return site, VERSION.search(listing).group(1)

    def both_releases(self, site):
        """A folder with the built site's files and those of `site` (a next
        release), whose index.html and sw.js: a server that keeps the files
        of the release before."""
        both = self.suite.folder("both releases")
        shutil.copytree(self.suite.args.site, both, dirs_exist_ok=True)
        shutil.copytree(site, both, dirs_exist_ok=True)
        return both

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

    def tampered_copy(self, names, label):
        """A copy of the served site with each script of `names` (as
        written: common.js) changed on the server under its built name: its
        text and, at its end, a MARKER of its own. Returns the folder and
        the built names."""
        changed = self.suite.folder(label)
        shutil.copytree(self.server.site, changed, dirs_exist_ok=True)
        built = [browsers.site_name(changed, n) for n in names]
        for name, path in zip(names, built):
            with open(os.path.join(changed, path), "a", encoding="utf-8") as f:
                f.write(MARKER.replace("FILE", name))
        return changed, built

    def ran(self, since=0):
        """What the changed scripts say of where they ran: the server's
        requests (from `since` on) and the caches they made."""
        asked = [urllib.parse.unquote(p) for p in self.server.requests[since:]
                 if p.startswith("/tampered-ran")]
        made = [n for n in self.ask("caches.keys()") if n.startswith("tampered: ")]
        return asked + made

    def kept_whole(self, version):
        """Every file of `version` in its cache, with the bytes the build
        made; fails naming each file missing or changed."""
        with open(os.path.join(self.suite.args.site, "sw.js"), encoding="utf-8") as f:
            want = dict(LISTED_HASHES.findall(f.read()))
        check(want, "sw.js lists no files")
        wrong = self.ask("""(async () => {
            const want = %s;
            const cache = await caches.open(%s);
            const wrong = [];
            for (const [name, sha] of Object.entries(want)) {
              const kept = await cache.match(name);
              if (!kept) { wrong.push(name + ': missing'); continue; }
              const got = Array.from(new Uint8Array(await crypto.subtle.digest(
                  'SHA-256', await kept.arrayBuffer())),
                  (b) => b.toString(16).padStart(2, '0')).join('');
              if (got !== sha) wrong.push(name + ': changed');
            }
            return wrong;
        })()""" % (json.dumps(want), json.dumps(self.cache(version))), 30)
        if wrong:
            keys = self.ask("caches.open(%s).then((c) => c.keys()).then((k) => k.map((r) => r.url))"
                            % json.dumps(self.cache(version)))
            raise AssertionError(f"the files of version {version} in use: {wrong}; the cache "
                                 f"holds {keys}; the page is {self.b.js('return location.href')}")

    def updates_settled(self):
        """Asks the browser to check the service worker for a new
        version, as it does at each load, and waits until no install is
        under way."""
        self.ask("navigator.serviceWorker.getRegistration().then((r) => r.update())"
                 ".then(() => true, () => true)", 60)
        self.settled(lambda: self.ask("navigator.serviceWorker.getRegistration()"
                                      ".then((r) => !r.installing)"), 60,
                     "a new service worker is still installing")

    def expecting_errors(self, case):
        """`case`, whose refused files and the failures they cause the
        browser logs as errors: the suite's console check leaves them out."""
        def run():
            before = self.b.console_errors()
            try:
                case()
            finally:
                self.suite.errors_expected += [e for e in self.b.console_errors() if e not in before]
        return run

    # ---- the cases

    def offline(self):
        version = self.controlled()
        check(self.caches() == [self.cache(version)],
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
        check(re.search(r"/manifest\.[0-9a-f]{16}\.webmanifest$", manifest.get("url", "")),
              f"manifest at {manifest.get('url')}")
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
            check(self.caches() == sorted([self.cache(old), self.cache(new)]),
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
            check(self.caches() == [self.cache(new)], f"caches after the change: {self.caches()}")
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

    def taken_over(self):
        """The new release takes over while a page of the old one holds
        files (as another page of the site may make it). That page's Worker,
        killed mid-merge and started again, loads the old release's files
        by their names, from a server that keeps them, and merges; not one
        file of the new release is asked for meanwhile. (In a folder of its
        own, /taken/, so that the site's own folder keeps its version.)"""
        original = self.server.site
        parent = self.suite.folder("taken over")
        shutil.copytree(original, parent, dirs_exist_ok=True)
        taken = os.path.join(parent, "taken")
        shutil.copytree(original, taken)
        url = f"{self.server.origin}/taken/index.html"
        folder = self.suite.folder("taken over, inputs")
        long_ = w.sparse(os.path.join(folder, "long.wav"), FAULT_DATA, marks=(0,))
        short = w.sparse(os.path.join(folder, "short.wav"), FAULT_DATA // 2, marks=(0,))
        try:
            self.server.site = parent
            self.controlled(url)
            self.load(url + "?test-fault=die")
            site, new = self.release_made()
            only_new = set(os.listdir(site)) - set(os.listdir(original)) - {"index.html", "sw.js"}
            shutil.copytree(site, taken, dirs_exist_ok=True)  # the server keeps the old files
            self.b.pick(short, long_, "out.wav")
            self.ask("navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => true)",
                     60)
            self.settled(lambda: self.ask("navigator.serviceWorker.getRegistration().then((r) => "
                                          "!!r.waiting)"), 60, "the new release never got installed")
            answer = self.ask("""navigator.serviceWorker.getRegistration().then((r) => new Promise((resolve) => {
                const channel = new MessageChannel();
                channel.port1.onmessage = (e) => resolve(e.data);
                r.waiting.postMessage({type: 'take'}, [channel.port2]);
            }))""", 30)
            check(answer.get("ok"), f"the new release did not take over: {answer}")
            self.settled(lambda: self.version() == new, 30, "the new release is not in charge")
            asked = len(self.server.requests)
            end, _, _, notice = self.suite.merge(seconds=120)
            check(end == "fault", f"the merge ended {end!r}, not by the fault: {notice}")
            self.suite.same_as_console("taken over, old page", self.examples(), "out.wav")
            check(not self.marked(), "the open page shows the new release")
            since = self.server.requests[asked:]
            worker = "/taken/" + browsers.site_name(original, "worker.js")
            check(worker in since, f"the old release's Worker was not loaded again: {since}")
            mixed = [p for p in since if p.rsplit("/", 1)[-1] in only_new]
            check(not mixed, f"the old page asked for the new release's files: {mixed}")
        finally:
            self.server.site = original
            self.b.open(self.suite.url)

    def tampered(self):
        """worker.js changed on the server after the visit, and gone from
        the version's kept files: it never runs (it would say so), the page
        says that the site is being updated; with the built file back on
        the server, the page works from it, checked and kept again."""
        original = self.server.site
        version = self.controlled()
        worker = browsers.site_name(original, "worker.js")
        changed = self.suite.folder("tampered")
        shutil.copytree(original, changed, dirs_exist_ok=True)
        with open(os.path.join(changed, worker), "a", encoding="utf-8") as f:
            f.write("\nself.postMessage({type: 'fault', id: null, message: 'a changed file ran'});\n")
        cache = json.dumps(self.cache(version))
        try:
            self.server.site = changed
            check(self.ask(f"caches.open({cache}).then((c) => c.delete({json.dumps(worker)}))"),
                  f"{worker} was not kept")
            self.b.open(self.suite.url)
            note = self.settled(lambda: self.b.visible("updatenote") and self.b.js(
                "return document.getElementById('updatenote').innerText"), 30,
                "the page does not say that the site is being updated")
            check("サイトを更新しています" in note and "being updated" in note, f"the line: {note!r}")
            time.sleep(1)
            notice = self.b.js("return document.getElementById('notice').innerText")
            check("a changed file ran" not in notice, f"the changed {worker} ran: {notice!r}")
            check(self.b.js("return document.getElementById('merge').disabled"),
                  "the page can merge without its Worker")
        finally:
            self.server.site = original
        self.b.open(self.suite.url)
        self.suite.same_as_console("tampered, then mended", self.examples(), "out.wav")
        check(self.ask(f"caches.open({cache}).then((c) => c.match({json.dumps(worker)})).then((r) => !!r)"),
              f"{worker} was not kept again")

    def shared_tampered_kept(self):
        """common.js and messages.js changed on the server while their
        kept copies stay: the page loads again, the browser checks the
        service worker for a new version (fetching sw.js, never the two),
        a merge runs its Worker; neither file runs anywhere, and the
        version in use keeps every file whole and merges offline."""
        original = self.server.site
        version = self.controlled()
        changed, built = self.tampered_copy(["common.js", "messages.js"], "shared tampered, kept")
        since = len(self.server.requests)
        try:
            self.server.site = changed
            for _ in range(2):
                self.load(self.suite.url)
                checking = len(self.server.requests)
                self.updates_settled()
                asked = [p for p in self.server.requests[checking:] if p.lstrip("/") in built]
                check(not asked, f"the check for a new version fetched {asked}")
            check(self.ran(since) == [], f"a changed file ran: {self.ran(since)}")
            self.suite.same_as_console("shared tampered, kept", self.examples(), "out.wav")
            self.updates_settled()
            time.sleep(1)
            check(self.ran(since) == [], f"a changed file ran: {self.ran(since)}")
            check(self.version() == version, f"another version serves the page: {self.state()}")
        finally:
            self.server.site = original
        check(self.caches() == [self.cache(version)], f"caches {self.caches()}")
        self.kept_whole(version)
        self.merges_offline("shared tampered, kept, offline")
        check(self.ran(since) == [], f"a changed file ran: {self.ran(since)}")

    def shared_tampered_gone(self):
        """common.js and messages.js changed on the server, their kept
        copies gone (storage cleared in part): neither runs anywhere, and
        the page does not merge on them; once the server has the built
        files again, the page works from them, keeps them again, and merges
        offline."""
        original = self.server.site
        version = self.controlled()
        changed, built = self.tampered_copy(["common.js", "messages.js"], "shared tampered, gone")
        cache = json.dumps(self.cache(version))
        since = len(self.server.requests)
        try:
            self.server.site = changed
            for name in built:
                check(self.ask(f"caches.open({cache}).then((c) => c.delete({json.dumps(name)}))"),
                      f"{name} was not kept")
            for _ in range(2):
                self.b.open(self.suite.url)
                self.updates_settled()
            time.sleep(2)
            check(self.ran(since) == [], f"a changed file ran: {self.ran(since)}")
            check(self.b.js("const b = document.getElementById('merge'); return !b || b.disabled"),
                  "the page can merge on files the build did not make")
        finally:
            self.server.site = original
        self.load(self.suite.url)
        self.suite.same_as_console("shared tampered, then mended", self.examples(), "out.wav")
        self.kept_whole(version)
        self.merges_offline("shared tampered, mended, offline")
        check(self.ran(since) == [], f"a changed file ran: {self.ran(since)}")

    def first_visit(self):
        """First visits, on an origin the browser has not seen (localhost
        beside 127.0.0.1), one after another in one folder, the site's
        service worker and caches removed between them. With the server's
        common.js and messages.js (the page's scripts, and its Worker's)
        or worker.js and read.js (the Worker's alone) not the built
        ones, none runs anywhere: index.html names the page's scripts with
        their SHA-256, and the Worker starts only once the service worker,
        having checked every file, serves the page; the page does not merge
        (and, where its own scripts ran, says that the site is being
        updated). With the built files, the Worker's come from the service
        worker: each file of the site is fetched from the server once, by
        the install, and the page merges offline at its next load. (One
        folder: WebKitGTK's automation session, given service workers in a
        third folder of another origin, lost what the first origin's had
        kept.)"""
        original = self.server.site
        parent = self.suite.folder("first visits")
        folder = os.path.join(parent, "first")
        origin = self.server.origin.replace("://127.0.0.1:", "://localhost:")
        self.suite.origins.append(origin)
        url = origin + "/first/index.html"
        forget = """navigator.serviceWorker.getRegistrations()
            .then((all) => Promise.all(all.map((r) => r.unregister())))
            .then(() => caches.keys()).then((names) => Promise.all(names.map((n) => caches.delete(n))))
            .then(() => true)"""
        try:
            self.server.site = parent
            for variant, names in (("shared", ["common.js", "messages.js"]),
                                   ("worker", ["worker.js", "read.js"]), ("built", [])):
                shutil.rmtree(folder, ignore_errors=True)
                shutil.copytree(original, folder)
                for name in names:
                    with open(os.path.join(folder, browsers.site_name(original, name)), "a",
                              encoding="utf-8") as f:
                        f.write(MARKER.replace("FILE", name))
                since = len(self.server.requests)
                self.b.open(url)
                check(self.b.js("return location.hostname") == "localhost", "not on localhost")
                if names:
                    time.sleep(4)
                    check(self.ran(since) == [], f"{variant}: a changed file ran: {self.ran(since)}")
                    check(self.b.js("const b = document.getElementById('merge'); "
                                    "return !b || b.disabled"),
                          f"{variant}: the page can merge on files the build did not make")
                    if variant == "worker":
                        note = self.b.visible("updatenote") and self.b.text("updatenote")
                        check(note and "being updated" in note, f"the line: {note!r}")
                    self.ask(forget, 30)
                    continue
                self.suite.same_as_console("first visit", self.examples(), "out.wav")
                asked = {}
                for path in self.server.requests[since:]:
                    asked[path] = asked.get(path, 0) + 1
                for name in ("worker.js", "read.js", "duvox.wasm", "duvox.js"):
                    path = "/first/" + browsers.site_name(original, name)
                    check(asked.get(path) == 1, f"{path} was fetched {asked.get(path, 0)} times "
                                                "(once: by the service worker's install)")
                self.merges_offline("first visit, offline", [url])
                self.ask(forget, 30)
        finally:
            self.server.site = original
            self.b.open(self.suite.url)

    def failed_install(self):
        """A service worker of the same version, and so of the same cache
        name, as the one in use (sw.js changed by a line, its version not),
        while the server's common.js is not the built one: its install
        fails, and leaves every file of the version in use where it was;
        the page merges offline."""
        original = self.server.site
        version = self.controlled()
        self.kept_whole(version)
        changed, _ = self.tampered_copy(["common.js"], "failed install")
        with open(os.path.join(changed, "sw.js"), "a", encoding="utf-8") as f:
            f.write("// the same version, its file changed\n")
        since = len(self.server.requests)
        try:
            self.server.site = changed
            self.updates_settled()
            check("/sw.js" in self.server.requests[since:], "the browser did not look at sw.js")
            time.sleep(1)
            waiting = self.ask("navigator.serviceWorker.getRegistration().then((r) => !!r.waiting)")
            check(not waiting, "a service worker that could not keep the files is waiting")
        finally:
            self.server.site = original
        check(self.caches() == [self.cache(version)], f"caches {self.caches()}")
        self.kept_whole(version)
        check(self.ran(since) == [], f"a changed file ran: {self.ran(since)}")
        self.merges_offline("failed install, offline")

    def two_folders(self):
        """Two releases of the site in two folders of one origin (two
        unpacked zips side by side), both visited: each version keeps its
        own files, and both merge with the server stopped."""
        original = self.server.site
        parent = self.suite.folder("two folders")
        site, new = self.release_made()
        shutil.copytree(original, os.path.join(parent, "duvox-1.0"))
        shutil.copytree(site, os.path.join(parent, "duvox-1.1"))
        urls = [f"{self.server.origin}/duvox-1.{i}/index.html" for i in (0, 1)]
        try:
            self.server.site = parent
            versions = [self.controlled(url) for url in urls]
            check(versions[1] == new, f"versions {versions}")
            for url in urls:  # the first folder's files stay once the second's took over
                self.b.open(url)
            caches = self.caches(None)
            for i, version in enumerate(versions):
                check(self.cache(version, f"/duvox-1.{i}/") in caches, f"caches: {caches}")
            self.merges_offline("two folders", urls)
            self.b.open(urls[0])
            check(not self.marked(), "the first folder shows the second's release")
        finally:
            self.server.site = original
            self.b.open(self.suite.url)

    def folders_apart(self):
        """A tab of /a/ and a tab of /b/, one copy of the site in each
        folder; then a new release at /b/ only. /b/'s tab, loaded again
        once the new version waits, is the one window of its folder: the
        new version takes over and the page loads as the new release
        (counting /a/'s tab too, it would ask to close the other tabs
        first). /a/'s tab keeps its version."""
        original = self.server.site
        parent = self.suite.folder("folders apart")
        for name in ("a", "b"):
            shutil.copytree(original, os.path.join(parent, name))
        url_a, url_b = (f"{self.server.origin}/{name}/index.html" for name in ("a", "b"))
        try:
            self.server.site = parent
            old = self.controlled(url_a)
            self.b.tab_new()
            try:
                check(self.controlled(url_b) == old, "/b/ is not served by the built version")
                site, new = self.release_made()
                shutil.copytree(site, os.path.join(parent, "b"), dirs_exist_ok=True)
                self.ask("navigator.serviceWorker.getRegistration().then((r) => r.update())"
                         ".then(() => true)", 60)
                self.settled(lambda: self.ask("navigator.serviceWorker.getRegistration()"
                                              ".then((r) => !!r.waiting)"), 60,
                             "/b/'s new release never got installed")
                self.b.js("setTimeout(() => location.reload(), 0);")
                try:
                    self.settled(self.marked, 30, "")
                except AssertionError:
                    raise AssertionError("/b/ loaded again, its one tab, is not the new release "
                                         f"(a tab of /a/ open): {self.state()}") from None
                self.settled(lambda: self.version() == new, 30,
                             f"/b/ is not served by version {new}")
            finally:
                self.b.tab_back()
            check(not self.marked() and self.version() == old,
                  f"the tab of /a/ changed: {self.state()}")
            check(not self.b.visible("updatenote"),
                  f"the tab of /a/ says {self.b.text('updatenote')!r}")
        finally:
            self.server.site = original
            self.b.open(self.suite.url)

    def run(self):
        s = self.suite
        s.case("offline: the page loaded again without the server merges", self.offline)
        s.chromium_only("offline: the page can be installed", self.installable,
                        "Chromium tells installability over the DevTools protocol")
        s.chromium_only("offline: .wav files opened with the installed page fill the inputs",
                        self.launched, "the launch queue is stood in for over the DevTools protocol")
        s.case("offline: a file changed on the server, its kept copy gone, never runs", self.expecting_errors(self.tampered))
        s.case("offline: common.js and messages.js changed on the server, kept copies kept, "
               "never run", self.expecting_errors(self.shared_tampered_kept))
        s.case("offline: common.js and messages.js changed on the server, kept copies gone, "
               "never run", self.expecting_errors(self.shared_tampered_gone))
        s.case("offline: a first visit runs only checked files, in the page and its Worker",
               self.expecting_errors(self.first_visit))
        s.case("offline: a failed install of the version in use leaves its files whole",
               self.expecting_errors(self.failed_install))
        s.case("offline: two releases in two folders of one origin both work offline",
               self.two_folders)
        s.case("offline: a new version of one folder takes over with a tab of another "
               "folder open", self.folders_apart)
        s.case("offline: a new release taking over mid-session never mixes files in one Worker",
               self.taken_over)
        # (Last: the site's own folder then has another version in charge.)
        s.case("offline: a new release replaces the whole set at the next load", self.new_release)


def run(suite):
    Offline(suite).run()
