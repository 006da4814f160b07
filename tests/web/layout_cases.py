"""The page as it is seen, at a desktop's 1280x900 and a phone's 390x844
(Chromium as a phone, with touch; Firefox and WebKitGTK with their
windows that size, WebKitGTK's no narrower than it can be): at the first
load the Merge button is in the window at 1280x900 (on a phone it comes
below the two switches and the offset and drift, a scroll away), and
stays where it is once the page has said what it has to about the
browser; where a run ends, the end
line is in the window without the test scrolling, and after a success
the Download link too; the player is never shown before it knows the
output's length unless the page says the length beside it; nothing is
wider than the window at any moment of a run; every control is at least 44 px in its smaller
dimension; duvox's report keeps a terminal's columns (each character one
cell or two, by a rule computed here from Python's own code page 932 and
Unicode tables), names in Japanese, with ×, in Greek and in Hangul among
them; axe-core finds nothing serious. With --screenshot FILE.png, what
the window shows after a merge is kept at each size, as
FILE-1280x900.png and FILE-390x844.png.

page_test.py calls run(suite) after its own cases; see there for `suite`.
"""
import os
import sys
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browsers  # noqa: E402
import wavfiles as w  # noqa: E402

SIZES = [(1280, 900, False), (390, 844, True)]
# Controls, by id; the switch by the label around it (its hit area).
CONTROLS = ["in1", "in2", "outname", "merge", "anypcm", "align", "offset", "drift"]
NAMES = ("録音×テスト.wav", "Ελλάδα 한국어.wav", "合成×結果.wav")


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait(predicate, seconds):
    """The predicate's last value, once true or after `seconds`."""
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.05)


def cells(c):
    """A Japanese terminal's cells for one character: two for what code
    page 932 writes in two bytes and for East Asian wide and full-width
    characters, one for the rest."""
    if ord(c) < 0x80:
        return 1
    try:
        if len(c.encode("cp932")) == 2:
            return 2
    except UnicodeEncodeError:
        pass
    return 2 if unicodedata.east_asian_width(c) in "WF" else 1


# Each line of #console, as [character, left, right] in the window, and
# where its lines start (the box's content edge, scrolled).
REPORT_BOXES = r"""
const box = document.getElementById('console');
const style = getComputedStyle(box);
const start = box.getBoundingClientRect().left + box.clientLeft +
              parseFloat(style.paddingLeft) - box.scrollLeft;
const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
const lines = [[]];
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  let at = 0;
  for (const c of node.data) {
    if (c === '\n') {
      lines.push([]);
    } else {
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + c.length);
      const r = range.getBoundingClientRect();
      lines[lines.length - 1].push([c, r.left, r.right]);
    }
    at += c.length;
  }
}
return {start, lines: lines.filter((line) => line.length)};
"""

# Where an element is in the window, and the window's size.
WHERE = """
const e = document.getElementById(arguments[0]);
const r = e.getBoundingClientRect();
return {top: r.top, bottom: r.bottom, left: r.left, right: r.right,
        width: innerWidth, height: innerHeight, scrollY};
"""

# The smaller dimension of each control; the switch's is its label's,
# which holds it.
CONTROL_SIZES = """
return arguments[0].map((id) => {
  let e = document.getElementById(id);
  if (e.type === 'checkbox') {
    const label = e.closest('label') || (e.labels && e.labels[0]);
    if (!label || !label.contains(e)) return [id, 0, 'no label around the checkbox'];
    e = label;
  }
  const r = e.getBoundingClientRect();
  return [id, Math.min(r.width, r.height), `${r.width.toFixed(1)}x${r.height.toFixed(1)}`];
});
"""

# Whether the visible player is ready: it can play, or it knows the
# output's length and has stopped loading; or whether the page says the
# output's length beside it (where a player takes long to know it).
PLAYER_STATE = """
const p = document.getElementById('player');
const shown = !p.closest('[hidden]') && getComputedStyle(p).visibility !== 'hidden' &&
              p.getClientRects().length > 0;
const length = document.getElementById('playerlength');
return {shown, ready: p.readyState >= 3 || (p.readyState >= 1 && p.networkState === 1),
        state: [p.readyState, p.networkState], duration: p.duration,
        said: !length.hidden && length.textContent};
"""


def colons(lines):
    """The left edges of the colons of the format's fields: lines whose
    label, right-aligned with spaces, holds Japanese."""
    found = []
    for line in lines:
        text = "".join(c for c, _, _ in line)
        at = text.find(": ")
        if (at > 0 and text.startswith(" ") and not text.lstrip(" ").startswith('"')
                and any(ord(c) > 0x7f for c in text[:at])):
            found.append((text, line[at][1]))
    return found


def cells_checked(report):
    """Every character's middle where its cells put it, within 1 px: the
    cell's width is fitted to all of them."""
    start, lines = report["start"], report["lines"]
    points = []
    for line in lines:
        before = 0
        for c, left, right in line:
            n = cells(c)
            points.append((c, before + n / 2, (left + right) / 2 - start, line))
            before += n
    cell = sum(k * x for _, k, x, _ in points) / sum(k * k for _, k, _, _ in points)
    worst = max(points, key=lambda p: abs(p[2] - p[1] * cell))
    off = abs(worst[2] - worst[1] * cell)
    text = "".join(c for c, _, _ in worst[3])
    check(off <= 1, f"{worst[0]!r} is {off:.1f} px from its cell (cells {cell:.2f} px) "
                    f"in {text!r}")
    return cell


class Layout:
    def __init__(self, suite):
        self.suite = suite
        self.b = suite.browser
        self.phone = False
        self.size = None

    # ---- helpers

    def resize(self, width, height, phone):
        self.phone = phone and self.b.engine == "chromium"
        self.b.viewport(width, height, phone=self.phone)
        self.b.open(self.suite.url)
        got = self.b.js("return [innerWidth, innerHeight]")
        if self.phone:
            # A tap on a file chooser opens no dialog here: the test sees
            # the tap reach it, then picks as ever.
            self.b.cdp("Page.setInterceptFileChooserDialog", {"enabled": True})
        self.size = (width, height, got)
        if got != [width, height]:
            print(f"  {self.b.engine}: asked for {width}x{height}, the window is "
                  f"{got[0]}x{got[1]}", flush=True)
        return got

    def scroll_to(self, id_):
        """Scrolls as a user does to reach the element: until its bottom
        is just inside the window's bottom, and no further."""
        self.b.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                     if (r.bottom > innerHeight - 8) window.scrollBy(0, r.bottom - innerHeight + 8);""",
                  id_)

    def press(self, id_):
        if self.phone:
            self.b.tap(id_)
        else:
            self.b.click(id_)

    def start(self, a, c, name):
        """Picks, reaches the Merge button and presses it, as a user."""
        self.b.pick(a, c, name)
        wait(lambda: self.b.js("return !document.getElementById('merge').disabled"), 30)
        self.b.js("const r = document.getElementById('result');"
                  "r.removeAttribute('data-end'); r.removeAttribute('data-exit');")
        self.scroll_to("merge")
        self.press("merge")

    def in_window(self, *ids):
        """Waits up to 5 s (the page scrolls smoothly) for every element
        to be whole inside the window."""
        def inside():
            return all(self.whole(self.b.js(WHERE, id_)) for id_ in ids)
        if not wait(inside, 5):
            said = "; ".join(f"#{i} " + self.said(self.b.js(WHERE, i)) for i in ids)
            raise AssertionError(f"not in the window: {said}")

    @staticmethod
    def whole(at):
        return (at["top"] >= 0 and at["bottom"] <= at["height"] and at["left"] >= 0
                and at["right"] <= at["width"] and at["bottom"] > at["top"])

    @staticmethod
    def said(at):
        return (f"top {at['top']:.0f} bottom {at['bottom']:.0f} left {at['left']:.0f} "
                f"right {at['right']:.0f} in {at['width']}x{at['height']} at scrollY {at['scrollY']:.0f}")

    def width_sampler(self, widths):
        window = self.size[2][0]

        def sample():
            widths.append(tuple(self.b.js(
                "return [document.documentElement.scrollWidth, arguments[0],"
                "        document.getElementById('progressline').textContent];", window)))
        return sample

    def never_wider(self, widths):
        wide = [x for x in widths if x[0] > x[1]]
        check(widths, "no sample of the page's width")
        check(not wide, f"{len(wide)} of {len(widths)} samples wider than the window: {wide[:3]}")

    def controls(self, ids):
        small = [x for x in self.b.js(CONTROL_SIZES, ids) if x[1] < 44]
        check(not small, "smaller than 44 px: " + ", ".join(f"#{i} {s}" for i, _, s in small))

    def end(self, seconds=120):
        return wait(lambda: self.b.attr("result", "data-end"), seconds)

    # ---- the cases

    def first_load(self):
        """The page as it first loads at this size: the Merge button in the
        window without a scroll (but on a phone's height, which the form
        outgrew with the switch Align by sound and its two fields), and
        where it was once the Worker is ready and the page has said what it
        has to about the browser (WebKitGTK: the output kept in memory);
        nothing wider than the window."""
        self.b.open(self.suite.url)
        before = self.b.js(WHERE, "merge")
        wait(lambda: self.b.js("return document.documentElement.dataset.ways || ''"), 30)
        time.sleep(1)
        check(self.b.js("return scrollY") == 0, "the page scrolled by itself")
        at = self.b.js(WHERE, "merge")
        if self.size is None or self.size[1] >= 900:
            check(self.whole(at), "Merge is not in the window: " + self.said(at))
        check(abs(at["top"] - before["top"]) < 1,
              f"Merge moved from {before['top']:.0f} to {at['top']:.0f} px as the page "
              "said what it had to")
        width = self.b.js("return [document.documentElement.scrollWidth, innerWidth]")
        check(width[0] <= width[1], f"the page is {width[0]} px wide in a window of {width[1]}")

    def done(self):
        """A merge long enough to sample (sparse inputs of 60 and 36 MB):
        the page never wider than the window; at its end the end line and
        the Download link in sight, focus not taken, the player never
        shown before it is ready, every control at least 44 px."""
        folder = self.suite.folder("layout done")
        long_ = w.sparse(os.path.join(folder, "long.wav"), 60_000_000, marks=(0,))
        short = w.sparse(os.path.join(folder, "short.wav"), 36_000_000, marks=(0,))
        self.controls(CONTROLS)
        if self.phone:
            self.chooser_tapped()
        widths = []
        sample = self.width_sampler(widths)
        self.start(short, long_, "out.wav")
        ended = None
        while ended is None:
            sample()
            ended = self.b.attr("result", "data-end")
        check(ended == "exit" and self.b.attr("result", "data-exit") == "0",
              f"the merge ended {ended} {self.b.attr('result', 'data-exit')}")
        self.never_wider(widths)
        states = []
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            states.append(self.b.js(PLAYER_STATE))
            time.sleep(0.05)
        early = [s for s in states if s["shown"] and (not s["ready"] or not s["duration"])
                 and not s["said"]]
        check(not early, f"the player is shown before it is ready, its length unsaid: {early[:2]}")
        said = [s["said"] for s in states if s["said"]]
        if said:
            print(f"  {self.b.engine}: the player shown before it knew the length, "
                  f"beside it: {said[-1]!r}", flush=True)
        self.in_window("result", "download")
        check(self.b.focused_id() != "download", "the output took the focus")
        self.controls(["download"])
        if self.suite.args.screenshot:
            stem = os.path.splitext(self.suite.args.screenshot)[0]
            path = f"{stem}-{self.size[0]}x{self.size[1]}.png"
            wait(lambda: self.b.js(PLAYER_STATE)["shown"], 10)
            self.b.view_screenshot(path)
            print(f"  screenshot: {path}", flush=True)
        if self.phone:
            for f in os.listdir(self.b.downloads):
                os.remove(os.path.join(self.b.downloads, f))
            self.b.tap("download")
            check(wait(lambda: "out.wav" in os.listdir(self.b.downloads), 60),
                  "a tap on Download downloads nothing")

    def chooser_tapped(self):
        """A finger on a file chooser reaches it (a tap, not a click made
        by script)."""
        self.b.js("""window.chooserTaps = [];
                     for (const id of ['in1', 'in2']) {
                       const input = document.getElementById(id);
                       input.addEventListener('pointerdown', (e) => window.chooserTaps.push(
                           [id, e.pointerType, e.isTrusted]));
                       input.addEventListener('click', (e) => window.chooserTaps.push(
                           [id, 'click', e.isTrusted]));
                     }""")
        for id_ in ("in1", "in2"):
            self.scroll_to(id_)
            self.b.tap(id_)
        taps = wait(lambda: self.b.js("return window.chooserTaps.length >= 4 && window.chooserTaps"), 5)
        check(taps == [["in1", "touch", True], ["in1", "click", True],
                       ["in2", "touch", True], ["in2", "click", True]],
              f"the taps on the file choosers: {self.b.js('return window.chooserTaps')}")

    def refused(self):
        """duvox's refusal (a 24-bit input, the switch off) and the page's
        (a '/' in the name): the end line in sight, and the line that says
        why (duvox's reason in plain words, or the page's notice)."""
        folder = self.suite.folder("layout refused")
        deep = w.write(folder, "deep.wav", w.riff(w.fmt(24), w.chunk(b"data", w.samples(300, 24))))
        good = w.write(folder, "good.wav", w.stereo(300, 16))
        self.suite.any_pcm_set(False)
        for label, a, name, want in (("duvox", deep, "out.wav", "exit"),
                                     ("the page", good, "a/out.wav", "refused")):
            self.b.js("window.scrollTo(0, 0)")
            self.start(a, good, name)
            ended = self.end()
            check(ended == want, f"refused by {label}: the run ended {ended}")
            self.in_window("result", "reason" if want == "exit" else "notice")

    def cancelled(self):
        """A long merge: while it runs, the progress and Cancel in sight,
        Cancel at least 44 px and the page never wider than the window;
        pressed, the end line in sight."""
        folder = self.suite.folder("layout cancel")
        memory = self.b.js("return !document.getElementById('waynote').hidden")
        size = 400_000_000 if memory else 2_000_000_000
        long_ = w.sparse(os.path.join(folder, "long.wav"), size, marks=(0,))
        short = w.sparse(os.path.join(folder, "short.wav"), size // 2, marks=(0,))
        widths = []
        sample = self.width_sampler(widths)
        self.start(short, long_, "out.wav")
        check(wait(lambda: self.b.visible("progress") or self.end(0), 60), "no progress")
        check(not self.end(0), f"the merge ended {self.end(0)} before Cancel")
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline and not self.end(0):
            sample()
        self.never_wider(widths)
        self.in_window("progress", "cancel")
        self.controls(["cancel"])
        self.press("cancel")
        check(self.end(30) == "cancelled", f"the run ended {self.end(0)}")
        self.in_window("result")

    def columns(self):
        """Names in Japanese with ×, in Greek and Hangul: every character
        of the report in its cells, the format's colons in one column."""
        folder = self.suite.folder("layout columns")
        a = w.write(folder, NAMES[0], w.stereo(900, 16, seed=1))
        c = w.write(folder, NAMES[1], w.stereo(300, 16, seed=2))
        self.b.pick(a, c, NAMES[2])
        end, status, text, _ = self.suite.merge()
        check(end == "exit" and status == 0, f"the merge ended {end} {status}")
        check(all(n in text for n in NAMES), f"the names are not in the report: {text!r}")
        report = self.b.js(REPORT_BOXES)
        cells_checked(report)
        copied = self.b.js("""const range = document.createRange();
                              range.selectNodeContents(document.getElementById('console'));
                              const selection = getSelection();
                              selection.removeAllRanges();
                              selection.addRange(range);
                              const text = selection.toString();
                              selection.removeAllRanges();
                              return text;""")
        check(copied.strip("\n") == text.strip("\n"),
              f"the report selected is not its text: {copied!r}")
        found = colons(report["lines"])
        check(len(found) >= 6, f"the report's fields were not found: {found}")
        xs = [x for _, x in found]
        check(max(xs) - min(xs) <= 1, "the colons are not in one column: " +
              "; ".join(f"{x:.1f} {line!r}" for line, x in found))

    def axe(self):
        found = [v for v in self.b.axe() if v.get("impact") in ("serious", "critical")]
        check(not found, "; ".join(
            f"{v['id']} ({v['impact']}): {v['help']} at "
            + ", ".join(str(n.get("target")) for n in v.get("nodes", [])[:3]) for v in found))

    def run(self):
        s = self.suite
        try:
            for width, height, phone in SIZES:
                label = f"layout {width}x{height}" + (" (phone, touch)" if phone and
                                                      s.browser.engine == "chromium" else "")
                s.case(f"{label}: size", self.resize, width, height, phone)
                # (At the size the window took, where it is another.)
                s.case(f"{label}: first load: Merge " + ("in view and " if height >= 900 else "") +
                       "where it stays, nothing wider", self.first_load)
                if self.size is None or self.size[:2] != (width, height):
                    continue
                s.case(f"{label}: done: the end line and Download in sight, no overflow, "
                       "controls of 44 px, the player ready when shown", self.done)
                s.case(f"{label}: axe-core, after a merge", self.axe)
                s.case(f"{label}: refused: the end line in sight", self.refused)
                s.case(f"{label}: cancelled: the progress and the end line in sight, no overflow",
                       self.cancelled)
                s.case(f"{label}: the report's columns, names in any script", self.columns)
        finally:
            self.b.viewport(browsers.WIDTH, browsers.HEIGHT)
            self.b.open(s.url)


def run(suite):
    Layout(suite).run()
