#!/usr/bin/python3
"""Times the page's merge in headless Chromium against the browser's floor.

Writes a 16-bit stereo pair (the longer input with SIZE bytes of data, the
second about 60% of it) into a scratch folder, serves the built site on
127.0.0.1 with bench/webFloor.js beside it, and in one headless Chromium
page times, alternating, after one untimed warm-up of each:

  page   the page's own merge, from the click on #merge to #result's
         data-exit (duvox in the Worker reading the user's Files and
         writing the output to the origin-private file system);
  floor  a Worker of the same page that reads both inputs with
         File.stream() (byte readers, 4 MiB at a time into one buffer each)
         and writes as many bytes as the output has to the same storage
         through a synchronous access handle, looking at no sample.

It prints the medians, the page/floor ratio, the console tool's own time on
the same files for the record, and the memory of all Chromium processes
(summed PSS and RSS from /proc): the page at rest, and how far the sum rose
over its value at the start of each run (sampled every 50 ms). Inputs up to
64 MiB are also checked: the page's output must be the console tool's.

  --profile     where the page's Worker spends its time (timed inside it,
                with worker.js served with a few lines added; the site
                itself is not changed)
  --compare D   another build of the site, timed in a tab of its own in
                the same rounds (the A/B of a change)
  --also M,...  more floors, reading otherwise: "chunks" (the streams'
                default readers) and "slices" (FileReaderSync, 32 MiB at a
                time)
  --verbose     every run's figures, and which processes grew

Usually started by bench/web.sh, which builds the site and the console tool
first. Needs Debian's chromium, chromium-driver and python3-selenium (so it
runs with /usr/bin/python3). A benchmark, not a test.
"""

import argparse
import functools
import hashlib
import http.server
import os
import statistics
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ left in bench/
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import human, parse_size, write_wav  # noqa: E402

from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import TimeoutException  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FLOOR_JS = "webFloor.js"
FLOOR_STORE = "bench-floor.wav"
BITS = 16


# ---- the pair

def pair_write(folder, data_size):
    """The longer input with data_size bytes of data, the other ~60%."""
    frame = 2 * BITS // 8
    data_size = data_size // frame * frame
    second = data_size * 3 // 5 // frame * frame
    a = os.path.join(folder, "a.wav")
    b = os.path.join(folder, "b.wav")
    write_wav(a, BITS, data_size, seed=1)
    write_wav(b, BITS, second, seed=2)
    return a, b


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 22)
            if not block:
                return h.hexdigest()
            h.update(block)


# ---- the server: the site, and the floor Worker beside it

# With --profile, worker.js is served with this appended: it times, inside
# the Worker, what the page's file system spends reading the Files (their
# streams, or FileReaderSync in an older build), copying windows into
# duvox's memory and writing the output (the access handle), and the whole
# of duvox's run; the rest of a
# run is duvox itself (WebAssembly, its C library). The figures go to the
# bench over a BroadcastChannel when a run ends. The site is not changed.
PROFILE_JS = r"""
;(() => {
  const channel = new BroadcastChannel('duvox-bench');
  let t = {};
  const reset = () => {
    t = {fileRead: 0, fileReads: 0, fsRead: 0, fsReads: 0, write: 0,
         writes: 0, emptyWrite: 0, emptyWrites: 0, main: 0, mains: 0,
         flush: 0, flushes: 0, truncate: 0, truncates: 0, close: 0,
         closes: 0, asyncReads: t.asyncReads || false};
  };
  reset();
  // Adds the time of each call (until its promise settles, for one that
  // returns a promise) to t[key]; `only` picks the calls to count.
  const timed = (object, name, key, count, only) => {
    const original = object[name];
    if (typeof original !== 'function') return;
    object[name] = function() {
      if (only && !only(arguments)) return original.apply(this, arguments);
      const empty = name === 'write' && arguments[3] === 0;
      const start = performance.now();
      const add = () => {
        const ms = performance.now() - start;
        t[key] += ms; t[count]++;
        if (empty) { t.emptyWrite += ms; t.emptyWrites++; }
      };
      let result;
      try {
        result = original.apply(this, arguments);
        return result;
      } finally {
        if (result && typeof result.then === 'function') result.then(add, add);
        else add();
      }
    };
  };
  const handles = FileSystemSyncAccessHandle.prototype;
  timed(handles, 'flush', 'flush', 'flushes');
  timed(handles, 'truncate', 'truncate', 'truncates');
  timed(handles, 'close', 'close', 'closes');
  moduleGet().then((M) => {
    // Reads from a File: at once (FileReaderSync) or awaited while duvox
    // sleeps (streams and Asyncify); either way, the rest of a read is
    // copying into duvox's memory.
    t.asyncReads = typeof M.PAGEFS.windowFill === 'function';
    timed(M.PAGEFS, 'windowLoad', 'fileRead', 'fileReads');
    timed(M.PAGEFS, 'windowFill', 'fileRead', 'fileReads');
    timed(M.PAGEFS.stream_ops, 'read', 'fsRead', 'fsReads');
    timed(M.PAGEFS.stream_ops, 'write', 'write', 'writes');
    timed(M, 'callMain', 'main', 'mains');
    timed(M, 'ccall', 'main', 'mains', (args) => args[0] === 'main');
  });
  const post = self.postMessage.bind(self);
  self.postMessage = (message) => {
    if (message && message.type === 'end') { channel.postMessage(t); reset(); }
    post(message);
  };
})();
"""


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}
    profile = False
    compare = None

    def do_GET(self):
        if self.profile and self.path.split("?")[0] in (
                "/worker.js", "/compare/worker.js"):
            with open(self.translate_path(self.path), "rb") as f:
                body = f.read() + PROFILE_JS.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/javascript")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        super().do_GET()

    def translate_path(self, path):
        path = path.split("?")[0]
        if path == "/" + FLOOR_JS:
            return os.path.join(HERE, FLOOR_JS)
        if self.compare and path.startswith("/compare/"):
            return os.path.join(self.compare, path[len("/compare/"):])
        return super().translate_path(path)

    def log_message(self, *args):
        pass


def serve(site, compare, profile):
    Handler.profile = profile
    Handler.compare = compare
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# ---- memory of the browser's processes

def descendants(root):
    children = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        for child in children.get(pid, []):
            found.append(child)
            todo.append(child)
    return found


def memory_kib(pids, each=None):
    """(summed PSS, summed RSS) of the processes, in KiB; each process's
    PSS into the dict `each` if given."""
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
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            args = f.read().split(b"\0")
    except OSError:
        return "?"
    for arg in args:
        if arg.startswith(b"--type="):
            kind = arg[7:].decode()
            for a in args:
                if a.startswith(b"--utility-sub-type="):
                    kind += " " + a.split(b".")[-1].decode()
            return kind
        if b" --renderer-client-id=" in arg:  # a rewritten title
            return "renderer"
    return os.path.basename(args[0].split(b" ")[0].decode(errors="replace"))


class Sampler:
    """The peak of the Chromium processes' memory while it runs."""

    def __init__(self, driver_pid, period=0.05):
        self.driver_pid = driver_pid
        self.period = period

    def now(self):
        self.start_each = {}
        return memory_kib(descendants(self.driver_pid), self.start_each)

    def __enter__(self):
        self.peak = (0, 0)
        self.peak_each = {}
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.loop, daemon=True)
        self.thread.start()
        return self

    def loop(self):
        pids = descendants(self.driver_pid)
        next_pids = time.monotonic() + 1
        while not self.stop.is_set():
            if time.monotonic() > next_pids:  # renderers may come and go
                pids = descendants(self.driver_pid)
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


# ---- the page

PAGE_RUN = """
const [profiling, done] = arguments;
const result = document.getElementById('result');
const merge = document.getElementById('merge');
if (merge.disabled) { done({error: 'the merge button is disabled'}); return; }
const start = performance.now();
let profile = null;
const channel = new BroadcastChannel('duvox-bench');
channel.onmessage = (event) => { profile = event.data; };
const watch = new MutationObserver(() => {
  if (!result.hasAttribute('data-exit')) return;
  watch.disconnect();
  const ms = performance.now() - start;
  const finish = (tries) => {
    if (profiling && !profile && tries > 0) {
      setTimeout(() => finish(tries - 1), 10);
      return;
    }
    channel.close();
    done({ms, profile, exit: result.getAttribute('data-exit'),
          console: document.getElementById('console').textContent,
          notice: document.getElementById('notice').textContent});
  };
  finish(100);
});
watch.observe(result, {attributes: true, attributeFilter: ['data-exit']});
merge.click();
"""

FLOOR_RUN = """
const [store, mode, done] = arguments;
const f1 = document.getElementById('in1').files[0];
const f2 = document.getElementById('in2').files[0];
const [longFile, shortFile] = f2.size > f1.size ? [f2, f1] : [f1, f2];
if (!window.benchFloor) window.benchFloor = new Worker('%s');
const start = performance.now();
window.benchFloor.onmessage = (event) => {
  done(Object.assign({}, event.data, {ms: performance.now() - start,
                                      workerMs: event.data.ms}));
};
window.benchFloor.postMessage({longFile, shortFile, store, mode});
""" % FLOOR_JS

# The SHA-256 of the page's output, read from its storage (the page's
# Content-Security-Policy keeps fetch() from its blob: URL), so a small run
# can check that the page wrote the console tool's bytes.
OUTPUT_HASH = """
const done = arguments[arguments.length - 1];
(async () => {
  const root = await navigator.storage.getDirectory();
  const hashes = [];
  for await (const [name, handle] of root.entries()) {
    if (!name.startsWith('duvox-output-')) continue;
    const file = await handle.getFile();
    const bytes = new Uint8Array(await file.arrayBuffer());
    const digest = await crypto.subtle.digest('SHA-256', bytes);
    hashes.push(Array.from(new Uint8Array(digest),
                           (b) => b.toString(16).padStart(2, '0')).join(''));
  }
  done(hashes);
})().catch((e) => done(['error: ' + e]));
"""


def browser_start(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu",
                "--disable-quic", "--no-first-run",
                "--disable-background-networking",
                "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile):
        options.add_argument(arg)
    service = Service("/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    return driver, service.process.pid


def page_ready(driver, timeout=60):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if driver.execute_script(
                "return !document.getElementById('merge').disabled"):
            return
        time.sleep(0.1)
    sys.exit("the page's merge button never became ready")


def tab_open(driver, url, a, b):
    driver.get(url)
    driver.find_element("id", "in1").send_keys(a)
    driver.find_element("id", "in2").send_keys(b)
    driver.find_element("id", "outname").clear()
    driver.find_element("id", "outname").send_keys("out.wav")
    page_ready(driver)
    return driver.current_window_handle


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the built site")
    parser.add_argument("--duvox", required=True, help="the console tool")
    parser.add_argument("--dir", required=True, help="scratch folder")
    parser.add_argument("--runs", type=int, default=3,
                        help="timed runs of each (default 3)")
    parser.add_argument("--compare", metavar="SITE",
                        help="another build of the site, timed in a tab of "
                             "its own in the same rounds (A/B of a change)")
    parser.add_argument("--also", default="",
                        help="more floors, comma-separated: chunks (default "
                             "stream readers), slices (FileReaderSync)")
    parser.add_argument("--profile", action="store_true",
                        help="also show where the page's merge spends its "
                             "time, timed inside its Worker")
    parser.add_argument("--verbose", action="store_true",
                        help="print every run's figures as it ends")
    parser.add_argument("size", nargs="?", type=parse_size,
                        default=parse_size("1G"),
                        help="data bytes of the longer input (default 1G)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs at least 1")
    also = [m for m in args.also.split(",") if m]
    if any(m not in ("chunks", "slices") for m in also):
        parser.error("--also takes chunks and/or slices")

    a, b = pair_write(args.dir, args.size)
    out = os.path.join(args.dir, "out.wav")
    out_size = os.path.getsize(a)
    server = serve(args.site, args.compare, args.profile)
    url = f"http://127.0.0.1:{server.server_port}/"
    driver, driver_pid = browser_start(os.path.join(args.dir, "profile"))
    # A run that has not ended by then has stalled (they take seconds a GiB).
    stall_s = 30 + 30 * out_size / (1 << 30)
    driver.set_script_timeout(stall_s)
    stalls = []
    floor_store = [FLOOR_STORE]
    sampler = Sampler(driver_pid)
    pages = ["page"] + (["compare"] if args.compare else [])
    floors = ["floor"] + also
    kinds = pages + floors
    times = {k: [] for k in kinds}
    growth = {k: [] for k in kinds}  # (PSS, RSS) peak over the run's start
    profiles = {k: [] for k in kinds}
    try:
        tabs = {"page": tab_open(driver, url + "index.html", a, b)}
        rest = sampler.now()  # one page at rest, its files picked
        if args.compare:
            driver.switch_to.new_window("tab")
            tabs["compare"] = tab_open(driver, url + "compare/index.html",
                                       a, b)

        def once(kind, retries=2):
            driver.switch_to.window(tabs.get(kind, tabs["page"]))
            os.sync()  # the last run's output on disk, untimed
            time.sleep(0.5)
            before = sampler.now()
            try:
                with sampler:
                    if kind in ("page", "compare"):
                        r = driver.execute_async_script(PAGE_RUN,
                                                        args.profile)
                    else:
                        r = driver.execute_async_script(
                            FLOOR_RUN, floor_store[0],
                            "stream" if kind == "floor" else kind)
            except TimeoutException:
                # A floor's stream reads have been seen to stop for good
                # now and then (the page's never did): its Worker goes, and
                # the run is made again by a new one, into a file of its own.
                if kind in pages or retries == 0:
                    sys.exit(f"the {kind} run stalled: no end after "
                             f"{stall_s:.0f} s")
                stalls.append(kind)
                print(f"the {kind} run stalled (no end after {stall_s:.0f} "
                      f"s); once more with a new Worker", file=sys.stderr)
                driver.execute_script(
                    "window.benchFloor.terminate(); window.benchFloor = null;")
                floor_store[0] = f"bench-floor-{len(stalls)}.wav"
                return once(kind, retries - 1)
            if args.verbose:
                print(kind, {k: v for k, v in r.items()
                             if k not in ("console", "notice")},
                      file=sys.stderr)
                # Which processes grew, at the moment of the peak.
                rise = sorted(((sampler.peak_each[p] -
                                sampler.start_each.get(p, 0), p)
                               for p in sampler.peak_each), reverse=True)
                print("  PSS rise at the peak, MiB: " + ", ".join(
                    f"{process_kind(p)} {kib / 1024:+.0f}"
                    for kib, p in rise[:4]), file=sys.stderr)
            if r.get("error") or r.get("exit", "0") != "0":
                sys.stdout.write(r.get("console", ""))
                sys.exit(f"{kind} run failed: {r}")
            if "size" in r and r["size"] != out_size:
                sys.exit(f"{kind} wrote {r['size']} bytes, not {out_size}")
            if "exit" in r:
                page_ready(driver)
            if r.get("profile"):
                profiles[kind].append(r["profile"])
            return r["ms"] / 1000, (sampler.peak[0] - before[0],
                                    sampler.peak[1] - before[1],
                                    sampler.peak[0], sampler.peak[1])

        first = {}
        for kind in kinds:  # warm-up, untimed
            first[kind] = once(kind)[1]
        for k in kinds:
            profiles[k].clear()
        for i in range(args.runs):
            # Alternate, the order turned round every round.
            for kind in (kinds if i % 2 == 0 else kinds[::-1]):
                seconds, grown = once(kind)
                times[kind].append(seconds)
                growth[kind].append(grown)

        check = ""
        subprocess.run([args.duvox, a, b, out], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        if out_size <= 64 << 20:
            want = sha256(out)
            got = driver.execute_async_script(OUTPUT_HASH)
            same = len(got) == len(tabs) and all(h == want for h in got)
            check = ("; the page's output equals the console tool's" if same
                     else "; THE PAGE'S OUTPUT DIFFERS FROM THE CONSOLE TOOL'S")
            if not same:
                print(check.lstrip("; "), got, want, file=sys.stderr)
    finally:
        driver.quit()
        server.shutdown()

    console = []
    for _ in range(args.runs):
        os.remove(out)
        os.sync()
        start = time.perf_counter()
        subprocess.run([args.duvox, a, b, out], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        console.append(time.perf_counter() - start)
    os.remove(out)

    med = {k: statistics.median(v) for k, v in times.items()}
    mib = 1 << 20
    print(f"inputs: {BITS}-bit stereo, {args.size / mib:.0f} MiB and "
          f"{(os.path.getsize(b) - 44) / mib:.0f} MiB of data; output "
          f"{out_size} bytes{check}")
    if stalls:
        print(f"stalled and made again: {len(stalls)} run(s) of "
              f"{', '.join(sorted(set(stalls)))}")
    print(f"{args.runs} alternating runs of each after one warm-up; medians "
          f"in seconds; all runs: "
          + "; ".join(f"{k} " + " ".join(f"{t:.2f}" for t in v)
                      for k, v in times.items())
          + "; console " + " ".join(f"{t:.3f}" for t in console))
    cols = [("size", 6, human(args.size))]
    for k in kinds:
        cols.append((f"{k} s", 8, f"{med[k]:.2f}"))
    for k in pages:
        cols.append((f"{k}/floor", 12, f"{med[k] / med['floor']:.2f}"))
    for k in pages + ["floor"]:
        cols.append((f"{k} MB/s", 11, f"{out_size / 1e6 / med[k]:.0f}"))
    cols.append(("console s", 9, f"{statistics.median(console):.3f}"))
    for k in pages + ["floor"]:
        cols.append((f"{k} +PSS", 11,
                     f"{max(g[0] for g in growth[k]) / 1024:.0f} MiB"))
    header = " ".join(f"{c[0]:>{max(c[1], len(c[0]))}}" for c in cols)
    print(header)
    print("-" * len(header))
    print(" ".join(f"{c[2]:>{max(c[1], len(c[0]))}}" for c in cols))
    print(f"\nChromium's memory, all its processes: the page at rest (its "
          f"files picked) PSS {rest[0] / 1024:.0f} MiB, RSS "
          f"{rest[1] / 1024:.0f} MiB; in each run, the rise of the sum over "
          f"its value at the start of the run to its peak (sampled every "
          f"50 ms), and the peak:")
    print(f"  the first merge in the fresh page (the warm-up): PSS peak "
          f"{first['page'][2] / 1024:.0f} MiB, "
          f"+{(first['page'][2] - rest[0]) / 1024:.0f} over the page at rest;"
          f" RSS peak {first['page'][3] / 1024:.0f} MiB, "
          f"+{(first['page'][3] - rest[1]) / 1024:.0f}")
    for k in kinds:
        print(f"  {k:8} PSS " + ", ".join(
            f"+{g[0] / 1024:.0f} ({g[2] / 1024:.0f})" for g in growth[k])
              + " MiB; RSS " + ", ".join(
            f"+{g[1] / 1024:.0f} ({g[3] / 1024:.0f})" for g in growth[k])
              + " MiB")

    for kind, runs in profiles.items():
        if not runs:
            continue

        def part(key):
            return statistics.median(p[key] for p in runs) / 1000
        main_s, fs_read, file_read, write, flush = (
            part("main"), part("fsRead"), part("fileRead"), part("write"),
            part("flush"))
        if runs[0]["asyncReads"]:
            how = "stream reads, duvox asleep"
            copy = fs_read  # the sleeps are outside the read calls
        else:
            how = "FileReaderSync reads"
            copy = fs_read - file_read
        print(f"\nInside the {kind}'s Worker (medians, s): duvox's run "
              f"{main_s:.2f} = reading the Files {file_read:.2f}"
              f" ({statistics.median(p['fileReads'] for p in runs):.0f}"
              f" {how}) + copying into duvox "
              f"{copy:.2f} + writing the output {write:.2f}"
              f" ({statistics.median(p['writes'] for p in runs):.0f} writes,"
              f" {statistics.median(p['emptyWrites'] for p in runs):.0f}"
              f" of 0 bytes taking {part('emptyWrite'):.3f})"
              f" + duvox itself {main_s - file_read - copy - write:.2f};"
              f" then flush() {flush:.2f}, truncate() {part('truncate'):.2f}")


if __name__ == "__main__":
    main()
