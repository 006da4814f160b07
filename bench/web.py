#!/usr/bin/python3
"""Times the page's merge in Chromium and Firefox against each browser's floor.

Writes a 16-bit stereo pair (the longer input with SIZE bytes of data, the
second about 60% of it) into a scratch folder, serves the built site on
127.0.0.1 with bench/webFloor.js beside it (tests/web/browsers.py's
server), and in each browser in turn (headless, driven by
tests/web/browsers.py) times, after one untimed warm-up of each, these
columns, alternating, one run of each a round:

  page      the page's own merge in the ways it finds best, from the click
            on #merge to #result's data-end (duvox in the Worker reading
            the user's Files and writing the output);
  chunks, slices, writable, memory   (Chromium; --forced)
            the same page in a tab of its own, made to read (chunks:
            the streams' default readers; slices: Blob.slice) or write
            (writable: createWritable(); memory: Blobs, up to the page's
            limit) another way by its test switches, the other way its
            best. A size the memory way cannot hold is skipped, with the
            page's own words;
  here      (Chromium; --forced here) the same, its inputs read in
            duvox's Worker instead of a reading Worker of their own;
  compare   (Chromium; --compare) another build of the site in a tab of its
            own, in its best ways, and in each forced way beside the page's
            in that way (compare chunks, ...): the A/B of a change;
  floor     a Worker of the best page's tab that reads both inputs and
            writes as many bytes as the output has, in the browser's best
            ways, looking at no sample, in one thread: each block read, then
            written. A page that reads in a Worker of its own while it
            writes can come in under it.

It prints one markdown table, a row a column: the medians of the page's
and the floor's seconds, their ratio, the page's MB/s (of output), and how
far the memory of all the browser's processes (summed PSS from /proc,
sampled every 50 ms) rose over its value at the start of the page's runs.
Below it: every run, the floors, the console tool's own time on the same
files, the browser's memory at rest, and the machine's load average while
it ran (the machine may be shared: see how much the runs spread). Inputs up
to 64 MiB are also checked: every page's download must be the console
tool's output, byte for byte.

  --engines E,...  chromium and/or firefox (default both); webkit (WebKitGTK)
                   also works
  --forced W,...   Chromium's forced columns (default chunks,slices,
                   writable,memory; also here; '' for none)
  --profile        where each page's Worker spends its time (timed inside
                   it, with worker.js served with a few lines added; the
                   built site itself is not changed)
  --compare D      another build of the site, timed in the same rounds
                   (Chromium: a tab of its own)
  --also W,...     more floors, each the best floor with one way changed:
                   chunks, slices, readersync (File.slice and
                   FileReaderSync, 32 MiB at a time), writable, memory
  --verbose        every run's figures as it ends, and which processes grew

Usually started by bench/web.sh, which builds the site and the console tool
and installs what the browsers need first. Runs with /usr/bin/python3
(Debian's Selenium). A benchmark, not a test.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ left in bench/ or tests/web/
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from bench import human, parse_size, write_wav  # noqa: E402
import browsers  # noqa: E402

FLOOR_JS = "webFloor.js"
BITS = 16
MIB = 1 << 20
# What the page's test switches can force, and how each is read back.
FORCED = {"chunks": ("read", "chunks"), "slices": ("read", "slices"),
          "writable": ("write", "writable"), "memory": ("write", "memory"),
          "here": ("reader", "here")}
# The forced columns timed unless told: the slower ways a browser may make
# the page take.
FORCED_DEFAULT = ("chunks", "slices", "writable", "memory")
ALSO = {"chunks": ("read", "chunks"), "slices": ("read", "slices"),
        "readersync": ("read", "readersync"),
        "writable": ("write", "writable"), "memory": ("write", "memory")}
ENGINE_NAMES = {"chromium": "Chromium", "firefox": "Firefox",
                "webkit": "WebKitGTK"}
# Inputs up to this size (of data): every page's output is downloaded and
# compared with the console tool's.
CHECK_MAX = 64 * MIB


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


# ---- the profile

# With --profile, worker.js is served with this appended: it times, inside
# the Worker, what the page's file system spends filling the inputs'
# windows from the Files (duvox asleep meanwhile), copying windows into
# duvox's memory, handing the output to its sink and waiting for the sink
# (a writable stream's queue), finishing the output (an access handle's
# flush() and close()), and the whole of duvox's run; the rest of a run is
# duvox itself (WebAssembly, its C library). The figures go to the bench
# over a BroadcastChannel when a run ends. The built site is not changed.
PROFILE_JS = r"""
;(() => {
  const channel = new BroadcastChannel('duvox-bench');
  let t = {};
  const reset = () => {
    t = {fileRead: 0, fileReads: 0, fsRead: 0, fsReads: 0, write: 0,
         writes: 0, emptyWrite: 0, emptyWrites: 0, sinkWait: 0,
         sinkWaits: 0, finish: 0, finishes: 0, main: 0, mains: 0,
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
  if (typeof FileSystemSyncAccessHandle === 'function') {
    const handles = FileSystemSyncAccessHandle.prototype;
    timed(handles, 'flush', 'flush', 'flushes');
    timed(handles, 'truncate', 'truncate', 'truncates');
    timed(handles, 'close', 'close', 'closes');
  }
  moduleGet().then((M) => {
    // Reads from a File: at once (FileReaderSync, an older build) or
    // awaited while duvox sleeps (Asyncify); either way, the rest of a
    // read is copying into duvox's memory.
    // (Builds before the reading and the sinks were scripts of their own
    // had them in M.PAGEFS; builds of modules hand them to the mount.)
    const reading = self.duvoxRead;
    t.asyncReads = !!reading || typeof M.PAGEFS.windowFill === 'function';
    timed(M.PAGEFS, 'windowLoad', 'fileRead', 'fileReads');
    timed(M.PAGEFS, 'windowFill', 'fileRead', 'fileReads');
    if (reading) {
      const open = reading.open;
      reading.open = function() {
        const input = open.apply(this, arguments);
        timed(input, 'fill', 'fileRead', 'fileReads');
        return input;
      };
    }
    if (!reading && !self.duvoxSinks) {
      // The reading's open() and the sink, as the Worker mounts them.
      const mount = M.PAGEFS.mount;
      M.PAGEFS.mount = function(m) {
        const opts = m.opts;
        const open = opts.open;
        opts.open = function() {
          const input = open.apply(this, arguments);
          timed(input, 'fill', 'fileRead', 'fileReads');
          return input;
        };
        timed(opts.output, 'settled', 'sinkWait', 'sinkWaits');
        timed(opts.output, 'drained', 'sinkWait', 'sinkWaits');
        timed(opts.output, 'finish', 'finish', 'finishes');
        return mount.apply(this, arguments);
      };
    }
    timed(M.PAGEFS.stream_ops, 'read', 'fsRead', 'fsReads');
    timed(M.PAGEFS.stream_ops, 'write', 'write', 'writes');
    const sinkMakers = [[M.PAGEFS, ['accessSink', 'writableSink', 'memorySink']]];
    if (self.duvoxSinks) sinkMakers.push([self.duvoxSinks, ['access', 'writable', 'memory']]);
    for (const [owner, names] of sinkMakers) {
      for (const name of names) {
        const make = owner[name];
        if (typeof make !== 'function') continue;
        owner[name] = function() {
          const sink = make.apply(this, arguments);
          timed(sink, 'settled', 'sinkWait', 'sinkWaits');
          timed(sink, 'drained', 'sinkWait', 'sinkWaits');
          timed(sink, 'finish', 'finish', 'finishes');
          return sink;
        };
      }
    }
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


def site_extra(args, scratch):
    """The URL paths served from elsewhere than the site: the floor, the
    compared build under /compare/, the profiled Workers."""
    # The floor imports the page's own probes of the ways (the site's
    # ways.js, which imports the site's other modules by their own names).
    extra = {"/" + FLOOR_JS: os.path.join(HERE, FLOOR_JS),
             "/ways.js": os.path.join(args.site, browsers.site_name(args.site, "ways.js"))}
    if args.compare:
        for folder, _, files in os.walk(args.compare):
            for name in files:
                path = os.path.join(folder, name)
                rel = os.path.relpath(path, args.compare).replace(os.sep, "/")
                extra["/compare/" + rel] = path
    if args.profile:
        for prefix, site in (("", args.site), ("compare/", args.compare)):
            if not site:
                continue
            worker = browsers.site_name(site, "worker.js")
            profiled = os.path.join(scratch, f"{prefix.strip('/') or 'site'}-{worker}")
            with open(os.path.join(site, worker), "rb") as f:
                body = f.read()
            with open(profiled, "wb") as f:
                f.write(body + PROFILE_JS.encode())
            extra[f"/{prefix}{worker}"] = profiled
    return extra


# ---- what runs in the page

# The page's merge: the click on #merge to #result's data-end (set at the
# end of every run, after data-exit). A run that has not ended after
# stallMs has stalled.
PAGE_RUN = """
const [profiling, stallMs, done] = arguments;
const result = document.getElementById('result');
const merge = document.getElementById('merge');
if (merge.disabled) { done({error: 'the merge button is disabled'}); return; }
let profile = null;
const channel = new BroadcastChannel('duvox-bench');
channel.onmessage = (event) => { profile = event.data; };
const english = (id) => {
  const e = document.getElementById(id);
  const en = e && e.querySelector('[lang=en]');
  return en ? en.textContent : (e ? e.textContent : '');
};
let over = false;
const stall = setTimeout(() => {
  if (over) return;
  over = true;
  watch.disconnect();
  channel.close();
  document.getElementById('cancel').click();  // its Worker goes
  done({stalled: true});
}, stallMs);
const watch = new MutationObserver(() => {
  if (over || !result.hasAttribute('data-end')) return;
  over = true;
  watch.disconnect();
  clearTimeout(stall);
  const ms = performance.now() - start;
  const finish = (tries) => {
    if (profiling && !profile && tries > 0) {
      setTimeout(() => finish(tries - 1), 10);
      return;
    }
    channel.close();
    done({ms, profile, end: result.getAttribute('data-end'),
          exit: result.getAttribute('data-exit'),
          console: document.getElementById('console').textContent,
          notice: english('notice')});
  };
  finish(100);
});
watch.observe(result, {attributes: true, attributeFilter: ['data-end']});
const start = performance.now();
merge.click();
"""

# The floor, in a Worker of the page's tab kept from run to run.
FLOOR_RUN = """
const [store, read, write, stallMs, done] = arguments;
const f1 = document.getElementById('in1').files[0];
const f2 = document.getElementById('in2').files[0];
const [longFile, shortFile] = f2.size > f1.size ? [f2, f1] : [f1, f2];
if (!window.benchFloor) window.benchFloor = new Worker('%s', {type: 'module'});
const floor = window.benchFloor;
const stall = setTimeout(() => {
  floor.onmessage = null;
  // Its stream reads have been seen to stop for good now and then: it
  // goes, and the run is made again by a new one.
  floor.terminate();
  window.benchFloor = null;
  done({stalled: true});
}, stallMs);
const start = performance.now();
floor.onmessage = (event) => {
  clearTimeout(stall);
  done(Object.assign({}, event.data, {ms: performance.now() - start,
                                      workerMs: event.data.ms}));
};
floor.postMessage({longFile, shortFile, store, read, write});
""" % FLOOR_JS


# ---- the columns

class Column:
    """One thing timed in one browser: a page (in a tab of its own, or
    the floor in the best page's tab)."""

    def __init__(self, engine, name, kind, query="", way=None, path=""):
        self.engine = engine
        self.name = name          # page, chunks, ..., compare, floor, floor chunks
        self.kind = kind          # 'page' or 'floor'
        self.query = query        # the page's test switches
        self.way = way            # (read|write, the way) forced, or None
        self.path = path          # where its site is served ('' or 'compare/')
        self.tab = None
        self.times = []
        self.growth = []          # (PSS rise, RSS rise, PSS peak, RSS peak), KiB
        self.first = None         # the same for the warm-up
        self.profiles = []
        self.skipped = None       # why it was not timed
        self.failed = None        # what went wrong
        self.ways = None          # {read, write} the floor took
        self.extra = {}           # the floor's writeMs and closeMs, per run
        self.stalls = 0
        self.downloaded = None    # the check of its output
        self.last = None          # the last run's (seconds, growth)

    def out(self):
        return self.skipped is None and self.failed is None

    def label(self, best):
        """The ways it read and wrote."""
        if self.kind == "floor":
            ways = self.ways or {}
            return f"{ways.get('read', '?')} + {ways.get('write', '?')}"
        read, write = best.get("read", "?"), best.get("write", "?")
        compared = ", the compared build" if self.path == "compare/" else ""
        if self.way is None:
            return f"{read} + {write} (best)" + compared
        if self.way[0] == "read":
            return f"**{self.way[1]}** + {write}" + compared
        if self.way[0] == "reader":
            return f"{read} + {write}, read in **duvox's Worker**" + compared
        return f"{read} + **{self.way[1]}**" + compared


def session(engine, args, origin, a, b, out_size, out_hash, work, loads):
    """Everything timed in one browser; returns (its name and major
    version, its full version, the columns, its memory at rest, notes)."""
    stall_ms = min(570, 30 + 30 * out_size / (1 << 30)) * 1000
    # Tabs of their own: Chromium's (Firefox's driver has one tab).
    tabs_ok = engine == "chromium"
    columns = [Column(engine, "page", "page")]
    if tabs_ok:
        for name in args.forced:
            side, way = FORCED[name]
            columns.append(Column(engine, name, "page", f"?test-{side}={way}",
                                  (side, way)))
        if args.compare:
            columns.append(Column(engine, "compare", "page", path="compare/"))
            for name in args.forced:
                side, way = FORCED[name]
                columns.append(Column(engine, "compare " + name, "page", f"?test-{side}={way}",
                                      (side, way), path="compare/"))
    columns.append(Column(engine, "floor", "floor"))
    for name in args.also:
        columns.append(Column(engine, "floor " + name, "floor",
                              way=ALSO[name]))
    notes = []
    if not tabs_ok and (args.forced or args.compare):
        notes.append(f"{ENGINE_NAMES[engine]}: the page in its best ways only "
                     "(forced ways and a compared build: in Chromium)")

    browser = browsers.browser_start(engine, work)
    print(f"{ENGINE_NAMES[engine]} {browser.version}: "
          f"{len([c for c in columns if c.kind == 'page'])} page(s), "
          f"{len([c for c in columns if c.kind == 'floor'])} floor(s)",
          file=sys.stderr)
    sampler = browsers.Sampler(browser)
    rest = {}
    floor_stores = {}

    def store_name(column, stalls=0):
        """The floor's output: its own for each floor, and a new one after a
        stall (the stalled Worker's handle may still hold the last)."""
        return (f"bench-{column.name.replace(' ', '-')}"
                + (f"-{stalls}" if stalls else "") + ".wav")

    def tab_switch(column):
        if tabs_ok and column.tab:
            browser.driver.switch_to.window(column.tab)

    def page_ready(seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if browser.js("return !document.getElementById('merge').disabled"):
                return True
            time.sleep(0.1)
        return False

    def once(column):
        """One run; False if the column can run no more."""
        home = column if column.kind == "page" else columns[0]
        tab_switch(home)
        os.sync()  # the last run's output on disk, untimed
        time.sleep(0.5)
        loads.append(os.getloadavg()[0])
        before = sampler.now()
        with sampler:
            if column.kind == "page":
                r = browser.js_async(PAGE_RUN, bool(args.profile), stall_ms)
            else:
                side = column.way or ("", "")
                store = floor_stores.setdefault(column.name, store_name(column))
                r = browser.js_async(
                    FLOOR_RUN, store,
                    side[1] if side[0] == "read" else "best",
                    side[1] if side[0] == "write" else "best", stall_ms)
        if r.get("stalled"):
            if column.kind == "floor" and column.stalls < 2:
                column.stalls += 1
                print(f"{engine} {column.name}: no end after {stall_ms / 1000:.0f} s; "
                      "once more with a new Worker, into a file of its own",
                      file=sys.stderr)
                floor_stores[column.name] = store_name(column, column.stalls)
                return once(column)
            column.failed = f"stalled: no end after {stall_ms / 1000:.0f} s"
            return False
        grown = (sampler.peak[0] - before[0], sampler.peak[1] - before[1],
                 sampler.peak[0], sampler.peak[1])
        if args.verbose:
            print(engine, column.name, {k: v for k, v in r.items()
                                        if k not in ("console", "notice", "profile")},
                  file=sys.stderr)
            # Which processes grew, at the moment of the peak.
            rise = sorted(((sampler.peak_each[p] - sampler.start_each.get(p, 0), p)
                           for p in sampler.peak_each), reverse=True)
            print("  PSS rise at the peak, MiB: " + ", ".join(
                f"{browsers.process_kind(p)} {kib / 1024:+.0f}" for kib, p in rise[:4]),
                file=sys.stderr)
        if column.kind == "page":
            if r.get("end") == "refused" and column.way == ("write", "memory"):
                column.skipped = ("skipped, the page's own words: "
                                  + (r.get("notice") or "it refused"))
                return False
            if r.get("error") or r.get("end") != "exit" or r.get("exit") != "0":
                sys.stdout.write(r.get("console") or "")
                column.failed = (f"ended {r.get('end')!r}, status {r.get('exit')!r}"
                                 f"{': ' + r['notice'] if r.get('notice') else ''}"
                                 f"{r.get('error') or ''}")
                return False
            if not page_ready():
                column.failed = "the merge button never became ready again"
                return False
        else:
            if r.get("error"):
                column.failed = r["error"]
                return False
            if r.get("size") != out_size:
                column.failed = f"wrote {r.get('size')} bytes, not {out_size}"
                return False
            column.ways = {"read": r["read"], "write": r["write"]}
            column.extra.setdefault("writeMs", []).append(r["writeMs"])
            column.extra.setdefault("closeMs", []).append(r["closeMs"])
        if r.get("profile"):
            column.profiles.append(r["profile"])
        column.last = (r["ms"] / 1000, grown)
        return True

    try:
        for column in columns:
            if column.kind != "page":
                continue
            if column is not columns[0]:
                browser.driver.switch_to.new_window("tab")
            browser.open(f"{origin}/{column.path}index.html{column.query}")
            browser.pick(a, b, "out.wav")
            if not page_ready():
                column.failed = ("the merge button never became ready: "
                                 f"{browser.text('notice')!r}")
            if tabs_ok:
                column.tab = browser.driver.current_window_handle
            if column is columns[0]:
                rest["one"] = sampler.now()  # one page at rest, its files picked
        rest["all"] = sampler.now()
        if columns[0].failed:
            sys.exit(f"{engine}: the page: {columns[0].failed}")

        for column in columns:  # warm-up, untimed
            if column.out() and once(column):
                column.first = column.last[1]
        for column in columns:
            column.profiles.clear()
            for values in column.extra.values():
                values.clear()
        for i in range(args.runs):
            # Alternate, the order turned round every round.
            for column in (columns if i % 2 == 0 else columns[::-1]):
                if column.out() and once(column):
                    column.times.append(column.last[0])
                    column.growth.append(column.last[1])

        if out_hash:
            for column in columns:
                if column.kind != "page" or not column.out():
                    continue
                tab_switch(column)
                got = browsers.sha256(browser.download("out.wav"))
                column.downloaded = got == out_hash
                if not column.downloaded:
                    column.failed = "ITS OUTPUT DIFFERS FROM THE CONSOLE TOOL'S"
    finally:
        version = browser.version
        browser.quit()
        shutil.rmtree(work, ignore_errors=True)  # its storage: GiBs
    # Chromium 156, Firefox 153, WebKitGTK 2.50
    short = ".".join(version.split(".")[:2 if engine == "webkit" else 1])
    return f"{ENGINE_NAMES[engine]} {short}", version, columns, rest, notes


# ---- the report

def median(values):
    return statistics.median(values) if values else None


def rise_text(growth):
    """'+7 to +36 MiB' (PSS) over the runs."""
    if not growth:
        return "?"
    rises = sorted(g[0] / 1024 for g in growth)
    if len(rises) == 1 or round(rises[0]) == round(rises[-1]):
        return f"{rises[0]:+.0f} MiB"
    return f"{rises[0]:+.0f} to {rises[-1]:+.0f} MiB"


def profile_print(title, runs):
    def part(key):
        return statistics.median(p.get(key, 0) for p in runs) / 1000

    def count(key):
        return statistics.median(p.get(key, 0) for p in runs)
    main_s, fs_read, file_read = part("main"), part("fsRead"), part("fileRead")
    write, wait = part("write"), part("sinkWait")
    if runs[0]["asyncReads"]:
        how = "window fills, duvox asleep"
        copy = fs_read  # the sleeps are outside the read calls
    else:
        how = "FileReaderSync reads"
        copy = fs_read - file_read
    print(f"\nInside the {title}'s Worker (medians, s): duvox's run "
          f"{main_s:.2f} = reading the Files {file_read:.2f}"
          f" ({count('fileReads'):.0f} {how}) + copying into duvox "
          f"{copy:.2f} + handing the output to its sink {write:.2f}"
          f" ({count('writes'):.0f} writes, {count('emptyWrites'):.0f}"
          f" of 0 bytes taking {part('emptyWrite'):.3f}) + waiting for the"
          f" sink {wait:.2f} ({count('sinkWaits'):.0f} waits) + duvox itself"
          f" {main_s - file_read - copy - write - wait:.2f}; then finishing"
          f" the output {part('finish'):.2f} (flush() {part('flush'):.2f},"
          f" close() {part('close'):.2f}); truncate() {part('truncate'):.2f}")


def report(args, a, b, out_size, sessions, console, loads, check):
    size = human(args.size)
    print(f"inputs: {BITS}-bit stereo, {args.size / MIB:.0f} MiB and "
          f"{(os.path.getsize(b) - 44) / MIB:.0f} MiB of data; output "
          f"{out_size} bytes{check}")
    load = (f"{min(loads):.2f} to {max(loads):.2f}" if loads else "?")
    print(f"{args.runs} alternating run(s) of each column after one warm-up, "
          f"one browser after the other; medians in seconds. Load average "
          f"(1 min) at the runs' starts: {load} on {os.cpu_count()} cores")
    print()
    head = ["size", "browser", "reads + writes", "page (s)", "floor (s)",
            "page/floor", "page MB/s", "memory rise in the page's run"]
    right = [True, False, False, True, True, True, True, True]
    rows = []
    why = []
    for name, _, columns, _, _ in sessions:
        floor = next(c for c in columns if c.name == "floor")
        best = floor.ways or {}
        floor_s = median(floor.times)
        for c in columns:
            if c.kind != "page":
                continue
            page_s = median(c.times)
            if c.out() and page_s is not None:
                rows.append([size, name, c.label(best), f"{page_s:.2f}",
                             f"{floor_s:.2f}" if floor_s else "?",
                             f"{page_s / floor_s:.2f}" if floor_s else "?",
                             f"{out_size / 1e6 / page_s:.0f}", rise_text(c.growth)])
            else:
                rows.append([size, name, c.label(best), "—",
                             f"{floor_s:.2f}" if floor_s else "?", "—", "—",
                             "skipped (see below)" if c.skipped else "FAILED (see below)"])
                why.append(f"{name} {c.label(best)}: "
                           + (c.skipped or f"FAILED: {c.failed}"))
    widths = [max(len(h), *(len(r[i]) for r in rows)) for i, h in enumerate(head)]

    def line(cells):
        return "| " + " | ".join(c.rjust(w) if r else c.ljust(w)
                                 for c, w, r in zip(cells, widths, right)) + " |"
    print(line(head))
    print("|" + "|".join(("-" * (w + 1) + ":") if r else (":" + "-" * (w + 1))
                         for w, r in zip(widths, right)) + "|")
    for r in rows:
        print(line(r))
    print()
    print("Reads + writes: the ways the page read its inputs and wrote its "
          "output; bold, forced by the page's test switch; (best), what it "
          "picks itself (found by the floor's Worker with the page's own "
          "probes). The floor: the browser's best ways.")
    print(f"Console tool on the same files: {median(console):.3f} s "
          f"(median of {len(console)}).")
    for text in why:
        print(text.replace("**", ""))
    for _, _, _, _, notes in sessions:
        for note in notes:
            print(note + ".")

    print("\nEvery run (s):")
    for name, version, columns, _, _ in sessions:
        for c in columns:
            if c.times:
                print(f"  {name} {c.name}: " + " ".join(f"{t:.2f}" for t in c.times))
    print("  console: " + " ".join(f"{t:.3f}" for t in console))

    print("\nThe floors:")
    for name, version, columns, _, _ in sessions:
        for c in columns:
            if c.kind != "floor":
                continue
            if not c.out():
                print(f"  {name} {c.name}: FAILED: {c.failed}")
                continue
            s = median(c.times)
            print(f"  {name} {c.name} ({c.label({})}): {s:.2f} s, "
                  f"{out_size / 1e6 / s:.0f} MB/s; of it writing "
                  f"{median(c.extra['writeMs']) / 1000:.2f} s, flushing and "
                  f"closing {median(c.extra['closeMs']) / 1000:.2f} s; memory "
                  f"rise {rise_text(c.growth)}"
                  + (f"; stalled and made again {c.stalls} time(s)" if c.stalls else ""))

    print("\nMemory of all the browser's processes (PSS summed; RSS in "
          "brackets): at rest, and in each run the rise of the sum over its "
          "value at the start of the run to its peak (sampled every 50 ms):")
    for name, version, columns, rest, _ in sessions:
        print(f"  {name} ({version}): one page at rest, its files picked, "
              f"{rest['one'][0] / 1024:.0f} MiB ({rest['one'][1] / 1024:.0f}); "
              f"all its {len([c for c in columns if c.kind == 'page'])} page(s) "
              f"{rest['all'][0] / 1024:.0f} MiB ({rest['all'][1] / 1024:.0f})")
        for c in columns:
            if c.first:
                print(f"    {c.name:16} first run (the warm-up) {c.first[0] / 1024:+.0f} "
                      f"({c.first[1] / 1024:+.0f}); then " + ", ".join(
                          f"{g[0] / 1024:+.0f} ({g[1] / 1024:+.0f})" for g in c.growth)
                      + " MiB")

    for name, _, columns, _, _ in sessions:
        for c in columns:
            if c.profiles:
                profile_print(f"{name} {c.name}", c.profiles)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True, help="the built site")
    parser.add_argument("--duvox", required=True, help="the console tool")
    parser.add_argument("--dir", required=True, help="scratch folder")
    parser.add_argument("--runs", type=int, default=3,
                        help="timed runs of each (default 3)")
    parser.add_argument("--engines", default="chromium,firefox",
                        help="comma-separated: chromium, firefox, webkit "
                             "(default chromium,firefox)")
    parser.add_argument("--forced", default=",".join(FORCED_DEFAULT),
                        help="the page's forced ways timed beside its best "
                             "(Chromium), comma-separated: "
                             + ", ".join(FORCED) + " (default "
                             + ",".join(FORCED_DEFAULT) + ")")
    parser.add_argument("--compare", metavar="SITE",
                        help="another build of the site, timed in a tab of "
                             "its own in the same rounds (A/B of a change; "
                             "Chromium)")
    parser.add_argument("--also", default="",
                        help="more floors, comma-separated: "
                             + ", ".join(ALSO) + " (the best floor with "
                             "that way instead)")
    parser.add_argument("--profile", action="store_true",
                        help="also show where each page's merge spends its "
                             "time, timed inside its Worker")
    parser.add_argument("--verbose", action="store_true",
                        help="print every run's figures as it ends")
    parser.add_argument("size", nargs="?", type=parse_size,
                        default=parse_size("1G"),
                        help="data bytes of the longer input (default 1G)")
    args = parser.parse_args()
    if args.runs < 1:
        parser.error("--runs at least 1")

    def listed(text, allowed, what):
        names = [n for n in text.split(",") if n]
        wrong = [n for n in names if n not in allowed]
        if wrong:
            parser.error(f"{what} takes {', '.join(allowed)}, not {', '.join(wrong)}")
        return names
    engines = listed(args.engines, browsers.ENGINES, "--engines")
    args.forced = listed(args.forced, FORCED, "--forced")
    args.also = listed(args.also, ALSO, "--also")
    if not engines:
        parser.error("--engines names none")

    a, b = pair_write(args.dir, args.size)
    out = os.path.join(args.dir, "out.wav")
    out_size = os.path.getsize(a)
    subprocess.run([args.duvox, a, b, out], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    out_hash = browsers.sha256(out) if args.size <= CHECK_MAX else None
    os.remove(out)

    server = browsers.Server(args.site, site_extra(args, args.dir))
    sessions = []
    loads = []
    try:
        for engine in engines:
            os.sync()
            sessions.append(session(engine, args, server.origin, a, b, out_size,
                                    out_hash, os.path.join(args.dir, engine), loads))
    finally:
        server.close()

    console = []
    for _ in range(args.runs):
        os.sync()
        start = time.perf_counter()
        subprocess.run([args.duvox, a, b, out], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=True)
        console.append(time.perf_counter() - start)
        os.remove(out)

    pages = [c for s in sessions for c in s[2] if c.kind == "page"]
    check = ""
    if out_hash:
        checked = [c for c in pages if c.downloaded]
        check = (f"; the download of every page ({len(checked)}) is the console "
                 "tool's output, byte for byte" if checked and
                 all(c.downloaded or not c.out() for c in pages) else
                 "; SOME PAGE'S DOWNLOAD DIFFERS FROM THE CONSOLE TOOL'S OUTPUT")
    report(args, a, b, out_size, sessions, console, loads, check)
    failed = [f"{s[0]} {c.name}: {c.failed}" for s in sessions for c in s[2] if c.failed]
    if failed:
        sys.exit("failed: " + "; ".join(failed))


if __name__ == "__main__":
    main()
