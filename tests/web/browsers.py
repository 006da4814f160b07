"""The three browser engines that run duvox's page, behind one interface,
for tests/web/page_test.py and bench/web.py: a static server for the site,
and a Browser that opens the page, reads and sets it as a user would,
downloads what it offers, takes a picture of it and weighs its processes
(memory_kib, Sampler: the peak while it runs; sha256 of what it saved).

  server = Server(site)                  # http://127.0.0.1:PORT, no caching
  browser = browser_start('firefox', work)
  browser.open(server.origin + '/index.html')
  ...
  browser.quit(); server.close()

Engines, all from Debian's packages:

  chromium  chromium + chromium-driver, driven by Selenium
            (python3-selenium), headless; keeps a net log in WORK.
  firefox   firefox-esr, driven by npm's puppeteer-core over WebDriver BiDi
            (Debian has no geckodriver) through tests/web/firefox_bridge.cjs,
            a Node process that takes JSON commands on its standard input.
            puppeteer-core and axe-core come from the folder npm installed
            tests/web/package.json into: build/web/npm/node_modules, or
            $DUVOX_NODE_MODULES.
  webkit    WebKitGTK's MiniBrowser (libwebkit2gtk-4.1-0), driven by
            WebKitWebDriver (webkit2gtk-driver) through Selenium, on an
            Xvfb display of its own (xvfb), with XDG folders of its own so
            that downloads land in WORK.

Run with Debian's /usr/bin/python3 (its Selenium). Every browser keeps its
profile and downloads under the `work` folder it is given.

What the drivers cannot do, found by trying: Firefox's window never has
the focus (document.hasFocus() is false, headless or not), and Enter or
Space on a focused button there clicks nothing; WebKitWebDriver types no
character past U+FFFF (pick() puts such a name in by script) and keeps no
console log (console_errors() is [] and console_errors_seen False).
"""
import base64
import contextlib
import functools
import hashlib
import http.server
import json
import os
import queue
import random
import re
import shutil
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ENGINES = ("chromium", "firefox", "webkit")
NODE_MODULES = os.environ.get("DUVOX_NODE_MODULES") or os.path.join(
    ROOT, "build", "web", "npm", "node_modules")
AXE = "axe-core/axe.min.js"
WIDTH, HEIGHT = 1000, 1400


# ---- the site


def site_name(site, name):
    """The name the built `site` serves the file written as `name` under
    (worker.js: worker.HASH.js; cmake/siteWrite.cmake names them)."""
    stem, ext = os.path.splitext(name)
    pattern = re.compile(re.escape(stem) + r"\.[0-9a-f]{16}" + re.escape(ext) + "$")
    found = [n for n in os.listdir(site) if pattern.match(n)]
    if len(found) != 1:
        raise FileNotFoundError(f"{site}: {len(found)} files named {stem}.HASH{ext}")
    return found[0]


# ---- the server

# What docs/page.md tells servers to send: with every script (a Worker's
# and the service worker's policy come with their own script: they may
# load scripts, compile WebAssembly and fetch from their own origin,
# nothing else), and with the page (which no other site may frame; a
# <meta> policy cannot say that).
SCRIPT_POLICY = ("default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; "
                 "connect-src 'self'")
PAGE_POLICY = "frame-ancestors 'none'"


class Server:
    """`site` on 127.0.0.1, as a plain static server would serve it, but
    never cached (a test must know that what ran is what was built), with
    the policy headers docs/page.md gives. `extra` maps further URL paths
    to files (a benchmark's own scripts beside the site).

    `site` may be set to another folder: the next request is served from
    there (a new release over the old, at the same origin). `requests`
    lists the paths asked for. close() stops
    serving and frees the port (the network gone); reopen() serves again
    at the same origin."""

    def __init__(self, site, extra=None):
        self.site = site
        self.extra = extra or {}
        self.requests = []  # the paths asked for, in order
        self.httpd = None
        self._serve(0)
        self.origin = f"http://127.0.0.1:{self.port}"

    def _serve(self, port):
        self.httpd = _QuietServer(("127.0.0.1", port), functools.partial(_Handler, self))
        self.httpd.daemon_threads = True
        self.port = self.httpd.server_port
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    def reopen(self):
        if not self.httpd:
            self._serve(self.port)


class _QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that drops a request it no longer needs (a Worker
        # stopped while it loads) is no error of the server's.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def __init__(self, owner, *args, **kwargs):
        self.owner = owner
        self.extra = owner.extra
        super().__init__(*args, directory=owner.site, **kwargs)

    def translate_path(self, path):
        bare = path.split("?", 1)[0].split("#", 1)[0]
        if bare in self.extra:
            return self.extra[bare]
        # The folder as it is when the request comes: a browser may open a
        # connection well before it sends a request on it.
        self.directory = self.owner.site
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        path = self.path.split("?", 1)[0]
        if path.endswith(".js"):
            self.send_header("Content-Security-Policy", SCRIPT_POLICY)
        elif path.endswith((".html", "/")):
            self.send_header("Content-Security-Policy", PAGE_POLICY)
        super().end_headers()

    def log_request(self, code="-", size="-"):
        self.owner.requests.append(self.path.split("?", 1)[0])

    def log_message(self, *args):
        pass


# ---- memory: proportional set sizes from /proc


def processes():
    """{pid: (parent pid, command line bytes)} of every process now."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                found[int(pid)] = (parent, f.read())
        except (OSError, IndexError, ValueError):
            continue  # gone meanwhile
    return found


def process_tree(roots, table=None):
    """`roots` and every process under them."""
    table = processes() if table is None else table
    ours = set(roots)
    grew = True
    while grew:
        grew = False
        for pid, (parent, _) in table.items():
            if parent in ours and pid not in ours:
                ours.add(pid)
                grew = True
    return ours


def memory_kib(pids, each=None):
    """(summed PSS, summed RSS) of the processes, in KiB: pages that
    several of them share are counted once in the PSS; each process's PSS
    into the dict `each` if given."""
    pss = rss = 0
    for pid in pids:
        mine = 0
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        mine = int(line.split()[1])
        except OSError:
            continue  # gone meanwhile
        pss += mine
        if each is not None:
            each[pid] = mine
    return pss, rss


def process_kind(pid):
    """What a browser's process is for, from its command line."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = [a for a in f.read().split(b"\0") if a]
    except OSError:
        return "?"
    if b"-contentproc" in args:  # Firefox: its kind comes last
        return "firefox " + args[-1].decode(errors="replace")
    for arg in args:
        if arg.startswith(b"--type="):
            kind = arg[7:].decode()
            for a in args:
                if a.startswith(b"--utility-sub-type="):
                    kind += " " + a.split(b".")[-1].decode()
            return kind
        if b" --renderer-client-id=" in arg:  # a rewritten title
            return "renderer"
    if not args:
        return "?"
    return os.path.basename(args[0].split(b" ")[0].decode(errors="replace"))


class Sampler:
    """The peak of a browser's processes' memory while it runs, sampled
    every `period` seconds in a thread of its own (its processes found
    again once a second, as they may come and go):

        with Sampler(browser) as sampler:
            ...
        sampler.peak            (PSS, RSS) in KiB, summed
        sampler.peak_each       {pid: PSS} at the PSS's peak

    `now()` gives (PSS, RSS) at once, and each process's PSS in
    `start_each`."""

    def __init__(self, browser, period=0.05):
        self.browser = browser
        self.period = period
        self.start_each = {}

    def now(self):
        self.start_each = {}
        return memory_kib(self.browser.pids(), self.start_each)

    def __enter__(self):
        self.peak = (0, 0)
        self.peak_each = {}
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()
        return self

    def loop(self):
        pids = self.browser.pids()
        next_pids = time.monotonic() + 1
        while not self.stop.is_set():
            if time.monotonic() > next_pids:
                pids = self.browser.pids()
                next_pids = time.monotonic() + 1
            each = {}
            pss, rss = memory_kib(pids, each)
            if pss > self.peak[0]:
                self.peak_each = each
            self.peak = (max(self.peak[0], pss), max(self.peak[1], rss))
            self.stop.wait(self.period)

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def sha256(path):
    """A file's SHA-256, in hex."""
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 22)
            if not block:
                return h.hexdigest()
            h.update(block)


# ---- what every engine shares


class Browser:
    """One running browser with one page. Subclasses drive an engine; what
    can be done with a script in the page is done here, the same way for
    all."""

    engine = None
    version = None
    # False where the engine does not tell the page's console errors.
    console_errors_seen = True
    # Names a download has while it is still being written.
    partial_suffixes = ()

    def __init__(self, work, node_modules=None):
        self.work = work
        self.node_modules = node_modules or NODE_MODULES
        self.downloads = os.path.join(work, "downloads")
        os.makedirs(self.downloads, exist_ok=True)

    # -- to be given by each engine

    def open(self, url):
        raise NotImplementedError

    def js(self, script, *args):
        raise NotImplementedError

    def js_async(self, script, *args):
        raise NotImplementedError

    def pick(self, in1, in2, outname):
        raise NotImplementedError

    def click(self, id_):
        raise NotImplementedError

    def keys(self, *keys):
        raise NotImplementedError

    def screenshot(self, path):
        raise NotImplementedError

    def view_screenshot(self, path):
        """What the window shows, no more."""
        raise NotImplementedError

    def viewport(self, width, height, phone=False):
        """Makes the page's window (its inner size) `width` by `height`, a
        phone's screen with touch where `phone` and the engine can be one
        (Chromium); returns [innerWidth, innerHeight] as the page sees them
        (WebKitGTK's window has a least width)."""
        raise NotImplementedError

    def tap(self, id_):
        """A finger on the middle of the element, which must be in the
        window (Chromium, as a phone)."""
        raise NotImplementedError

    def console_errors(self):
        return []

    def axe(self):
        raise NotImplementedError

    def tab_new(self):
        """Opens a new, empty tab of the same browser and drives it (the
        tab before stays open)."""
        raise NotImplementedError

    def tab_back(self):
        """Closes the tab driven and drives the one before it again."""
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError

    # -- the same in every engine

    def attr(self, id_, name):
        return self.js("const e = document.getElementById(arguments[0]);"
                       "return e ? e.getAttribute(arguments[1]) : null;", id_, name)

    def text(self, id_):
        return self.js("const e = document.getElementById(arguments[0]);"
                       "return e ? e.textContent : null;", id_)

    def visible(self, id_):
        """Shown: neither it nor a parent hidden, and it takes room."""
        return bool(self.js("""
            const e = document.getElementById(arguments[0]);
            if (!e || e.closest('[hidden]')) return false;
            const style = getComputedStyle(e);
            return style.visibility !== 'hidden' && e.getClientRects().length > 0;
        """, id_))

    def focused_id(self):
        return self.js("const e = document.activeElement; return (e && e.id) || '';")

    def wait(self, predicate, seconds, what):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if predicate():
                return
            time.sleep(0.05)
        raise AssertionError(what)

    def download(self, name, link_id="download", seconds=120):
        """Clicks the link, whose `download` attribute must be `name`, and
        returns the path of the saved file once it is complete."""
        for f in os.listdir(self.downloads):
            path = os.path.join(self.downloads, f)
            (shutil.rmtree if os.path.isdir(path) else os.remove)(path)
        named = self.attr(link_id, "download")
        if named != name:
            raise AssertionError(f"the download is named {named!r}, not {name!r}")
        self.click(link_id)
        path = os.path.join(self.downloads, name)

        def done():
            names = os.listdir(self.downloads)
            return (name in names and not any(n.endswith(self.partial_suffixes) for n in names)
                    and not self._writing(path))
        self.wait(done, seconds, f"no download of {name}: {os.listdir(self.downloads)}")
        return path

    def _writing(self, path):
        """Whether a process of this browser holds `path` open: WebKitGTK
        writes a download under its final name."""
        path = os.path.realpath(path)
        for pid in self.pids():
            try:
                fds = os.listdir(f"/proc/{pid}/fd")
            except OSError:
                continue
            for fd in fds:
                with contextlib.suppress(OSError):
                    if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                        return True
        return False

    def pids(self):
        """This browser's processes."""
        return set()

    def memory(self):
        """The summed PSS of this browser's processes in bytes, or None."""
        pids = self.pids()
        return memory_kib(pids)[0] * 1024 if pids else None

    def _axe_path(self):
        path = os.path.join(self.node_modules, AXE)
        if not os.path.isfile(path):
            raise RuntimeError(f"no {path}: install tests/web/package.json "
                               "(see .ci/web.sh)")
        return path

    def _axe_source(self):
        with open(self._axe_path(), encoding="utf-8") as f:
            return f.read()


# The violations axe-core finds in the whole page, as plain values.
AXE_RUN = """
const done = arguments[arguments.length - 1];
axe.run(document).then((result) => done(result.violations.map((v) => ({
  id: v.id, impact: v.impact, help: v.help,
  nodes: v.nodes.map((n) => ({target: n.target, html: n.html})),
}))), (e) => done({error: String(e)}));
"""


def _axe_result(found):
    if isinstance(found, dict) and "error" in found:
        raise RuntimeError(f"axe-core failed: {found['error']}")
    return found


# ---- Selenium: Chromium and WebKitGTK


class _Selenium(Browser):
    driver = None

    def _driven(self, driver):
        self.driver = driver
        # Long enough for a script that lists or hashes storage.
        driver.set_script_timeout(600)

    def _el(self, id_):
        from selenium.webdriver.common.by import By
        return self.driver.find_element(By.ID, id_)

    def open(self, url):
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def js_async(self, script, *args):
        return self.driver.execute_async_script(script, *args)

    def pick(self, in1, in2, outname):
        for id_, path in (("in1", in1), ("in2", in2)):
            # A file input adds to what it holds: empty it first.
            self.js("document.getElementById(arguments[0]).value = ''", id_)
            self._el(id_).send_keys(path)
        box = self._el("outname")
        box.clear()
        if outname:
            box.send_keys(outname)
        typed = self.js("return document.getElementById('outname').value")
        if typed != outname:
            # WebKitWebDriver types no character past U+FFFF (it drops an
            # emoji): such a name is put in by script, as a paste would.
            self.js("""const box = document.getElementById('outname');
                       box.value = arguments[0];
                       box.dispatchEvent(new Event('input', {bubbles: true}));""", outname)

    def click(self, id_):
        self._el(id_).click()

    def tab_new(self):
        self._tabs = getattr(self, "_tabs", []) + [self.driver.current_window_handle]
        self.driver.switch_to.new_window("tab")

    def tab_back(self):
        self.driver.close()
        self.driver.switch_to.window(self._tabs.pop())

    def keys(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        named = {"Tab": Keys.TAB, "Enter": Keys.ENTER, "Space": Keys.SPACE,
                 "Escape": Keys.ESCAPE, "Backspace": Keys.BACKSPACE}
        modifiers = {"Shift": Keys.SHIFT, "Control": Keys.CONTROL, "Alt": Keys.ALT}
        for key in keys:
            actions = ActionChains(self.driver)
            parts = key.split("+")
            if len(parts) > 1 or parts[0] in named:
                held = [modifiers[m] for m in parts[:-1]]
                for m in held:
                    actions.key_down(m)
                actions.send_keys(named.get(parts[-1], parts[-1]))
                for m in reversed(held):
                    actions.key_up(m)
            else:
                actions.send_keys(key)
            actions.perform()

    def screenshot(self, path):
        """The whole page: the window made as tall as the page for the
        picture, then put back (WebKitGTK; Chromium has its own way)."""
        size = self.driver.get_window_size()
        height = self.js("return document.documentElement.scrollHeight")
        inner = self.js("return window.innerHeight")
        self.driver.set_window_size(size["width"], max(size["height"],
                                                       height + size["height"] - inner + 2))
        time.sleep(0.3)
        try:
            self.driver.save_screenshot(path)
        finally:
            self.driver.set_window_size(size["width"], size["height"])

    def view_screenshot(self, path):
        self.driver.save_screenshot(path)

    def viewport(self, width, height, phone=False):
        # The window is made that much bigger than its inside.
        for _ in range(3):
            inner = self.js("return [window.innerWidth, window.innerHeight]")
            if inner == [width, height]:
                break
            size = self.driver.get_window_size()
            self.driver.set_window_size(size["width"] + width - inner[0],
                                        size["height"] + height - inner[1])
            time.sleep(0.3)
        return self.js("return [window.innerWidth, window.innerHeight]")


class Chromium(_Selenium):
    """Debian's headless Chromium through chromedriver. Keeps a net log
    (`netlog`, complete once the browser has quit); downloads through the
    DevTools protocol; memory is every process started with its profile."""

    engine = "chromium"
    partial_suffixes = (".crdownload",)

    def __init__(self, work, node_modules=None):
        super().__init__(work, node_modules)
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = os.path.join(work, "profile")
        self.netlog = os.path.join(work, "netlog.json")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu",
                  "--disable-quic", "--no-first-run",
                  "--disable-background-networking",
                  "--disable-component-update", "--disable-sync",
                  "--disable-dev-shm-usage", f"--window-size={WIDTH},{HEIGHT}",
                  f"--user-data-dir={self.profile}",
                  f"--log-net-log={self.netlog}"):
            options.add_argument(a)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self._driven(webdriver.Chrome(service=Service("/usr/bin/chromedriver"),
                                      options=options))
        self.version = self.driver.capabilities.get("browserVersion")
        self.cdp("Browser.setDownloadBehavior", {
            "behavior": "allow", "downloadPath": self.downloads})
        self._errors = []

    def screenshot(self, path):
        """The whole page, in one picture past the window's height (the
        DevTools protocol's own way). As a phone, the screen is made as
        tall as the page for it: drawn past the screen, a box that scrolls
        sideways is left partly unpainted."""
        if self.phone:
            width, height = self.phone
            whole = self.js("return document.documentElement.scrollHeight")
            self.cdp("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": whole, "deviceScaleFactor": 1, "mobile": True})
            time.sleep(0.5)
            try:
                self.view_screenshot(path)
            finally:
                self.cdp("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
            return
        size = self.cdp("Page.getLayoutMetrics")["cssContentSize"]
        # The window's width: drawn whole, the page loses its scroll bar
        # and lays itself out that much wider.
        width = max(size["width"], self.js("return window.innerWidth"))
        shot = self.cdp("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": size["height"], "scale": 1}})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    phone = None  # (width, height) while it is a phone

    def viewport(self, width, height, phone=False):
        self.phone = (width, height) if phone else None
        if phone:
            self.cdp("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": True})
            self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        else:
            self.cdp("Emulation.clearDeviceMetricsOverride")
            self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": False})
            super().viewport(width, height)
        return self.js("return [window.innerWidth, window.innerHeight]")

    def view_screenshot(self, path):
        shot = self.cdp("Page.captureScreenshot", {"format": "png"})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def tap(self, id_):
        box = self.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                         return [r.left + r.width / 2, r.top + r.height / 2,
                                 r.top >= 0 && r.bottom <= innerHeight];""", id_)
        if not box[2]:
            raise AssertionError(f"#{id_} is not in the window to be tapped")
        point = {"x": box[0], "y": box[1], "radiusX": 4, "radiusY": 4, "force": 1, "id": 0}
        self.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
        time.sleep(0.05)
        self.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def cdp(self, command, params=None):
        """A DevTools protocol command (Chromium only)."""
        return self.driver.execute_cdp_cmd(command, params or {})

    def pids(self):
        table = processes()
        flag = f"--user-data-dir={self.profile}".encode()
        roots = [pid for pid, (_, cmd) in table.items() if flag in cmd]
        return process_tree(roots, table) if roots else set()

    def console_errors(self):
        # The log is emptied by each read: keep what was read.
        self._errors += [e for e in self.driver.get_log("browser")
                         if e["level"] == "SEVERE"]
        return list(self._errors)

    def axe(self):
        # Runtime.evaluate is not bound by the page's Content-Security-Policy.
        self.cdp("Runtime.evaluate", {"expression": self._axe_source()})
        return _axe_result(self.js_async(AXE_RUN))

    def quit(self):
        from selenium.common.exceptions import WebDriverException
        with contextlib.suppress(WebDriverException):
            self.driver.quit()


class WebKit(_Selenium):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, on an Xvfb display
    of its own. The driver is started here rather than by Selenium, so that
    it and the browser get this run's display and XDG folders (downloads
    go to the XDG download folder); memory is every process under it."""

    engine = "webkit"
    console_errors_seen = False  # WebKitWebDriver has no log to read
    # A download is written under its own name: it is done when no
    # process of the browser holds it open (Browser._writing).
    MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

    def __init__(self, work, node_modules=None):
        super().__init__(work, node_modules)
        self.xvfb = self.webdriver = None
        try:
            self._start()
        except BaseException:
            self.quit()
            raise

    def _start(self):
        from selenium import webdriver
        from selenium.webdriver.remote.file_detector import UselessFileDetector
        from selenium.webdriver.webkitgtk.options import Options
        home = os.path.join(self.work, "xdg")
        env = dict(os.environ)
        for name in ("config", "cache", "data", "runtime"):
            os.makedirs(os.path.join(home, name), mode=0o700, exist_ok=True)
            env[f"XDG_{name.upper()}_HOME" if name != "runtime" else "XDG_RUNTIME_DIR"] = \
                os.path.join(home, name)
        with open(os.path.join(home, "config", "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')
        env["DISPLAY"] = self._xvfb_start()
        env.pop("WAYLAND_DISPLAY", None)
        self.log_path = os.path.join(self.work, "webkitwebdriver.log")
        self.log = open(self.log_path, "wb")
        port = _free_port()
        self.webdriver = subprocess.Popen(
            ["/usr/bin/WebKitWebDriver", f"--port={port}"], env=env,
            stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        _port_wait(port, self.webdriver, 30, "WebKitWebDriver")
        options = Options()
        options.binary_location = self.MINIBROWSER
        options.add_argument("--automation")
        # A browser that cannot start (no display) leaves the request for a
        # session unanswered: it gets a minute, then the driver is stopped.
        started = {}

        def session():
            try:
                started["driver"] = webdriver.Remote(
                    command_executor=f"http://127.0.0.1:{port}", options=options)
            except Exception as e:  # noqa: BLE001 - said below
                started["error"] = e
        thread = threading.Thread(target=session, daemon=True)
        thread.start()
        thread.join(60)
        if "driver" not in started:
            self.webdriver.terminate()
            thread.join(10)
            xvfb = "running" if self.xvfb.poll() is None else f"gone ({self.xvfb.returncode})"
            raise RuntimeError(
                f"MiniBrowser did not start ({started.get('error', 'no answer in 60 s')}); "
                f"Xvfb on {env['DISPLAY']} {xvfb}; WebKitWebDriver says: "
                + _tail(self.log_path) + " Xvfb says: " + _tail(self.xvfb_log))
        driver = started["driver"]
        # Paths typed into a file input are this machine's own: nothing to
        # upload to a remote end.
        driver.file_detector = UselessFileDetector()
        self._driven(driver)
        self.version = driver.capabilities.get("browserVersion")
        driver.set_window_size(WIDTH, HEIGHT)

    def _xvfb_start(self, tries=5):
        """An X display of this run's own, at a number no other server
        holds (its lock file is not there); one that does not come up (it
        lost the number to another server starting at the same moment) is
        tried again at another."""
        self.xvfb_log = os.path.join(self.work, "xvfb.log")
        for _ in range(tries):
            number = random.randrange(100, 1000)
            socket_path = f"/tmp/.X11-unix/X{number}"
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(socket_path):
                continue
            with open(self.xvfb_log, "ab") as log:
                self.xvfb = subprocess.Popen(
                    ["Xvfb", f":{number}", "-screen", "0", "1400x4000x24",
                     "-nolisten", "tcp", "-noreset"],
                    stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            end = time.monotonic() + 15
            while time.monotonic() < end and self.xvfb.poll() is None:
                with socket.socket(socket.AF_UNIX) as probe:
                    if probe.connect_ex(socket_path) == 0:
                        return f":{number}"
                time.sleep(0.05)
            if self.xvfb.poll() is None:
                self.xvfb.kill()
            self.xvfb.wait()
        raise RuntimeError("Xvfb does not come up: " + _tail(self.xvfb_log))

    def pids(self):
        if not self.webdriver:
            return set()
        return process_tree([self.webdriver.pid]) - {self.webdriver.pid}

    def axe(self):
        # A script WebDriver runs is not bound by the page's policy.
        self.js(self._axe_source())
        return _axe_result(self.js_async(AXE_RUN))

    def quit(self):
        from selenium.common.exceptions import WebDriverException
        if self.driver:
            with contextlib.suppress(WebDriverException, OSError):
                self.driver.quit()
            self.driver = None
        for proc in (self.webdriver, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        self.webdriver = self.xvfb = None


def _tail(path, size=1500):
    with contextlib.suppress(OSError), open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        f.seek(max(0, f.tell() - size))
        return f.read().decode(errors="replace").strip()
    return ""


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _port_wait(port, proc, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if proc.poll() is not None:
            raise RuntimeError(f"{what} stopped at once (status {proc.returncode})")
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                return
        time.sleep(0.1)
    raise RuntimeError(f"{what} does not listen on port {port}")


# ---- Firefox: puppeteer-core in a Node process


class Firefox(Browser):
    """Debian's Firefox ESR, headless, through tests/web/firefox_bridge.cjs
    (puppeteer-core over WebDriver BiDi). Downloads through the profile's
    preferences; memory is the browser's process and every one under it."""

    engine = "firefox"
    partial_suffixes = (".part",)
    BRIDGE = os.path.join(HERE, "firefox_bridge.cjs")

    def __init__(self, work, node_modules=None):
        super().__init__(work, node_modules)
        modules = self.node_modules
        if not os.path.isdir(os.path.join(modules, "puppeteer-core")):
            raise RuntimeError(
                f"no puppeteer-core in {modules}: install tests/web/package.json there "
                "(PUPPETEER_SKIP_DOWNLOAD=1 npm ci; see .ci/web.sh) or name the folder "
                "in DUVOX_NODE_MODULES")
        self.profile = os.path.join(work, "profile")
        os.makedirs(self.profile, exist_ok=True)
        self.log_path = os.path.join(work, "firefox-bridge.log")
        self.log = open(self.log_path, "wb")
        self.node = subprocess.Popen(
            ["node", self.BRIDGE, modules], cwd=work, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=self.log)
        self.answers = queue.Queue()
        self.next_id = 0
        self.pid = None
        threading.Thread(target=self._read, daemon=True).start()
        try:
            started = self._call("launch", seconds=120, profile=self.profile,
                                 downloads=self.downloads, width=WIDTH, height=HEIGHT)
        except BaseException:
            self.quit()
            raise
        # "firefox/153.9.0": the number is the version
        self.version = started["version"].split("/")[-1]
        self.pid = started["pid"]

    def _read(self):
        for line in self.node.stdout:
            try:
                answer = json.loads(line)
            except ValueError:
                continue  # not ours
            if isinstance(answer, dict) and "id" in answer:
                self.answers.put(answer)
        self.answers.put(None)  # the bridge is gone

    def _call(self, cmd, seconds=600, **params):
        if self.node.poll() is not None:
            raise RuntimeError(f"the Firefox bridge has stopped: {self._log_tail()}")
        assert not {"id", "cmd"} & params.keys(), "id and cmd name the message"
        self.next_id += 1
        mine = self.next_id
        self.node.stdin.write((json.dumps({"id": mine, "cmd": cmd, **params}) + "\n").encode())
        self.node.stdin.flush()
        end = time.monotonic() + seconds
        while True:
            try:
                answer = self.answers.get(timeout=max(0.01, end - time.monotonic()))
            except queue.Empty:
                raise TimeoutError(f"Firefox: no answer to {cmd} in {seconds} s") from None
            if answer is None:
                self.answers.put(None)
                raise RuntimeError(f"the Firefox bridge has stopped: {self._log_tail()}")
            if answer["id"] != mine:
                continue  # the late answer to a command that timed out
            if "error" in answer:
                raise RuntimeError(f"Firefox: {cmd}: {answer['error']}")
            return answer["value"]

    def _log_tail(self):
        return _tail(self.log_path)

    def open(self, url):
        self._call("open", url=url)

    def js(self, script, *args):
        return self._call("js", script=script, args=list(args))

    def js_async(self, script, *args):
        return self._call("jsAsync", script=script, args=list(args))

    def pick(self, in1, in2, outname):
        self._call("pick", in1=in1, in2=in2, outname=outname)

    def click(self, id_):
        self._call("click", element=id_)

    def keys(self, *keys):
        self._call("keys", keys=list(keys))

    def tab_new(self):
        self._call("tabNew")

    def tab_back(self):
        self._call("tabBack")

    def screenshot(self, path):
        self._call("screenshot", path=os.path.abspath(path))

    def view_screenshot(self, path):
        self._call("screenshot", path=os.path.abspath(path), whole=False)

    def viewport(self, width, height, phone=False):
        return self._call("viewport", width=width, height=height)

    def pids(self):
        return process_tree([self.pid]) if self.pid else set()

    def console_errors(self):
        return self._call("consoleErrors")

    def axe(self):
        return self._call("axe", source=self._axe_path())

    def quit(self):
        if self.node.poll() is None:
            with contextlib.suppress(Exception):
                self._call("quit", seconds=60)
            with contextlib.suppress(OSError):
                self.node.stdin.close()
            try:
                self.node.wait(30)
            except subprocess.TimeoutExpired:
                self.node.kill()
                self.node.wait()
        self.pid = None
        self.log.close()


def browser_start(engine, work, **options):
    """A Browser for `engine` ('chromium', 'firefox' or 'webkit') with its
    profile and downloads under `work`."""
    kinds = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}
    if engine not in kinds:
        raise ValueError(f"no engine {engine!r}: one of {', '.join(ENGINES)}")
    os.makedirs(work, exist_ok=True)
    return kinds[engine](work, **options)
