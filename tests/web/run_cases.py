"""The page's runs from start to end, in each engine: every way a run can
end (duvox's success or failure, a Worker that dies or hangs, Cancel, the
page's own refusal, a new merge) leaves nothing behind and lets the next
merge work; focus, the keyboard alone, accessibility (axe-core), the
console's columns and the page's Content-Security-Policy.

page_test.py calls run(suite) after its own cases; see there for `suite`.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layout_cases  # noqa: E402
import wavfiles as w  # noqa: E402

STORE_PREFIX = "duvox-output-"
# Big enough that a fault set to strike part way through a merge strikes;
# sparse, so it takes no disk.
FAULT_DATA = 32 << 20


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait(predicate, seconds, what):
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(what)
        time.sleep(0.05)


def merged(long_frames, short_frames, bits=16, rate=8000, long_seed=1, short_seed=2):
    """What duvox makes of two plain stereo files of w.stereo(): the longer
    input's left, then the shorter input's left while it lasts and the
    longer input's right after it."""
    width = bits // 8
    long_ = w.samples(long_frames, bits, long_seed)
    short = w.samples(short_frames, bits, short_seed)
    out = bytearray()
    for i in range(long_frames):
        at = 2 * width * i
        out += long_[at:at + width]
        out += short[at:at + width] if i < short_frames else long_[at + width:at + 2 * width]
    return w.riff(w.fmt(bits, 2, rate), w.chunk(b"data", bytes(out)))


class Runs:
    def __init__(self, suite):
        self.suite = suite
        self.b = suite.browser
        self.enter_presses = None  # whether the driver's Enter presses a button

    # ---- helpers

    def open(self, query=""):
        self.b.open(self.suite.url + query)

    def ended(self):
        return self.b.attr("result", "data-end")

    def outputs(self):
        """The page's outputs in the browser's storage, or None where it
        has no storage."""
        names = self.suite.stored()
        return None if names is None else [n for n in names if n.startswith(STORE_PREFIX)]

    def nothing_stored(self, what):
        """Waits for the storage to hold none of the page's outputs: a
        terminated Worker may hold its output open for a moment, and what
        an earlier page left goes a few seconds after the next loads."""
        if self.outputs() is None:
            return
        last = []

        def empty():
            last[:] = self.outputs()
            return not last
        try:
            wait(empty, 15, "")
        except AssertionError:
            raise AssertionError(f"{what}: the storage still holds {last}") from None

    def small_pair(self, label, long_frames=3000, short_frames=1000):
        folder = self.suite.folder(label)
        return (w.write(folder, "a.wav", w.stereo(long_frames, 16, seed=1)),
                w.write(folder, "b.wav", w.stereo(short_frames, 16, seed=2)))

    def big_pair(self, label, long_bytes, short_bytes):
        folder = self.suite.folder(label)
        return (w.sparse(os.path.join(folder, "long.wav"), long_bytes, marks=(0,)),
                w.sparse(os.path.join(folder, "short.wav"), short_bytes, marks=(0,)))

    def result_is_not_an_exit(self, end):
        text = self.b.text("result")
        check(self.b.attr("result", "data-exit") in (None, ""),
              f"a run ended by {end} has data-exit {self.b.attr('result', 'data-exit')!r}")
        check("終了ステータス" not in text and "exit status" not in text,
              f"a run ended by {end} says {text!r}")

    def nothing_offered(self, what):
        check(not self.b.attr("download", "href"), f"{what}: a download is offered")
        check(not self.b.visible("output"), f"{what}: the output is shown")
        check(not self.b.visible("progress"), f"{what}: the progress stays")
        check(not self.b.visible("cancel"), f"{what}: Cancel stays")

    def next_merge_works(self, label, name="next.wav"):
        a, b = self.small_pair(label + " next")
        self.b.pick(a, b, name)
        end, exit_, text, notice = self.suite.merge()
        check(end == "exit" and str(exit_) == "0",
              f"the next merge ended {end} {exit_}: {notice} {text!r}")
        with open(self.b.download(name), "rb") as f:
            got = f.read()
        check(got == merged(3000, 1000), f"the next merge's download ({len(got)} bytes) is wrong")
        outputs = self.outputs()
        check(outputs is None or len(outputs) <= 1, f"stored after the next merge: {outputs}")

    def memory_way(self):
        """Whether the ready Worker keeps the output in memory (it says so
        in a line of its own); inputs must have been picked."""
        wait(lambda: self.b.js("return !document.getElementById('merge').disabled"
                               " || !document.getElementById('waynote').hidden"),
             30, "the Worker never got ready")
        return self.b.visible("waynote")

    # ---- the ends of a run

    def worker_fails(self, query, want):
        """A Worker that dies or stops answering part way through a merge:
        the run ends as such (not as duvox's exit), the Worker is replaced
        and its half output removed."""
        self.open(query)
        long_, short = self.big_pair(want, FAULT_DATA, FAULT_DATA // 2)
        self.b.pick(short, long_, "out.wav")
        end, _, _, notice = self.suite.merge(seconds=120)
        check(end == want, f"the run ended {end!r}, not {want!r}: {notice}")
        self.result_is_not_an_exit(end)
        check(notice, "no line says what happened")
        self.nothing_offered(want)
        self.nothing_stored(f"after {want}")
        self.next_merge_works(want)

    def reader_fails(self):
        """The reading Worker dies part way through a merge: duvox's read
        fails there, so the run ends as duvox ends on a file it cannot read
        (exit status -1, the page's line about the file), with nothing
        offered or kept; the next merge reads in duvox's Worker, and works."""
        self.open("?test-fault=reader")
        wait(lambda: self.b.js("return (document.documentElement.dataset.ways || '')"
                               ".endsWith(' worker')"), 30, "no reading Worker at the start")
        long_, short = self.big_pair("reader", FAULT_DATA, FAULT_DATA // 2)
        self.b.pick(short, long_, "out.wav")
        end, exit_, text, notice = self.suite.merge(seconds=120)
        check(end == "exit" and exit_ == -1, f"the run ended {end!r} {exit_}: {notice} {text!r}")
        check("A file could not be read or written" in notice
              and "test: the reading Worker dies" in notice, f"the line: {notice!r}")
        self.nothing_offered("a reading Worker that died")
        self.nothing_stored("after the reading Worker died")
        self.next_merge_works("reader")

    def cancel(self):
        """Cancel part way through a long merge."""
        self.open()
        self.b.pick(*self.small_pair("cancel small"), "out.wav")
        # Where the output is kept in memory, as big as it may be there.
        size = 400_000_000 if self.memory_way() else 2_000_000_000
        long_, short = self.big_pair("cancel", size, size // 2)
        self.cancelled_part_way(short, long_, "out.wav")
        self.result_is_not_an_exit("Cancel")
        check(not self.b.visible("notice"), f"Cancel shows a notice: {self.b.text('notice')}")
        self.nothing_offered("cancelled")
        self.nothing_stored("after Cancel")
        self.next_merge_works("cancel")

    def cancelled_part_way(self, short, long_, name):
        """Merges `short` and `long_` into `name` and presses Cancel while
        the merge runs."""
        self.b.pick(short, long_, name)
        wait(lambda: self.b.js("return !document.getElementById('merge').disabled"), 30,
             "the merge button stays disabled")
        self.b.click("merge")
        wait(lambda: self.b.visible("progress") or self.ended(), 60, "no progress")
        check(not self.ended(), f"the merge ended ({self.ended()}) before it could be cancelled")
        check(self.b.visible("cancel"), "no Cancel while the merge runs")
        self.b.click("cancel")
        wait(self.ended, 30, "Cancel did not end the run")
        check(self.ended() == "cancelled", f"the run ended {self.ended()!r}")

    def late_output(self):
        """Storage that forgets, whatever ends a run: after a Cancel, the
        run's output appearing late (as one whose creation was under way
        when the Worker was stopped does) and held open past ten seconds
        (as a handle the browser closes in its own time is) goes once the
        browser lets go of it."""
        if self.outputs() is None:
            raise self.suite.Skip("the browser has no navigator.storage: the output is kept in memory")
        self.open()
        long_, short = self.big_pair("late output", 2_000_000_000, 1_000_000_000)
        self.b.pick(short, long_, "out.wav")
        wait(lambda: self.b.js("return !document.getElementById('merge').disabled"), 30,
             "the merge button stays disabled")
        self.b.click("merge")
        wait(lambda: self.b.visible("progress") or self.ended(), 60, "no progress")
        names = self.outputs()
        check(len(names) == 1, f"stored while the merge runs: {names}")
        self.b.click("cancel")
        wait(self.ended, 30, "Cancel did not end the run")
        self.nothing_stored("after Cancel")
        # The run's output comes back, and is held for twelve seconds.
        held = self.b.js_async("""
            const [name, done] = arguments;
            navigator.storage.getDirectory().then(async (root) => {
              const handle = await root.getFileHandle(name, {create: true});
              const writable = await handle.createWritable();
              await writable.write(new Uint8Array(1000));
              setTimeout(() => writable.close(), 12000);
              try {
                await root.removeEntry(name);
                return 'not held: removed while its writable stream was open';
              } catch (e) {
                return e.name;
              }
            }).then(done, (e) => done(String(e)));""", names[0])
        if held != "NoModificationAllowedError":
            raise self.suite.Skip(f"{self.b.engine} does not hold a file open for a writable stream "
                                  f"({held})")
        start = time.monotonic()
        last = []

        def gone():
            last[:] = self.outputs()
            return not last
        try:
            wait(gone, 40, "")
        except AssertionError:
            raise AssertionError(f"the run's output, let go of after 12 s, is still stored: {last}") from None
        check(time.monotonic() - start >= 10, "the held output went before it was let go")
        self.next_merge_works("late output")

    def refused_keeps(self):
        """The last good output stays offered, stored and byte for byte
        what it was, marked as the previous result, after a merge the page
        refuses, one duvox refuses and one cancelled part way; the next
        merge that goes through replaces it, and Remove lets it go."""
        self.open()
        files = self.small_pair("refused keeps")
        self.b.pick(*files, "out.wav")
        end, exit_, _, notice = self.suite.merge()
        check((end, exit_) == ("exit", 0), f"the merge ended {end!r} {exit_}: {notice}")
        with open(self.b.download("out.wav"), "rb") as f:
            first = f.read()
        check(not self.b.visible("previous"), "a fresh output is called the previous one")
        stored = self.outputs()
        folder = self.suite.folder("refused keeps, mono")
        mono = w.write(folder, "mono.wav",
                       w.riff(w.fmt(16, 1), w.chunk(b"data", w.samples(100, 16, 1, 1))))
        size = 200_000_000 if self.memory_way() else 2_000_000_000
        long_, short = self.big_pair("refused keeps, cancel", size, size // 2)

        def page_refuses():
            self.b.pick(*files, "a/out.wav")
            end, _, _, notice = self.suite.merge()
            check(end == "refused", f"the run ended {end!r}: {notice}")

        def duvox_refuses():
            self.b.pick(files[0], mono, "out2.wav")
            end, exit_, _, notice = self.suite.merge()
            check((end, str(exit_)) == ("exit", "-1"), f"the run ended {end!r} {exit_}: {notice}")

        def cancelled():
            self.cancelled_part_way(short, long_, "out3.wav")

        for what, ending in (("the page's refusal", page_refuses), ("duvox's refusal", duvox_refuses),
                             ("Cancel", cancelled)):
            ending()
            check(self.b.attr("download", "href") and self.b.visible("output"),
                  f"after {what}, the last good output is no longer offered")
            check(self.b.visible("previous"), f"after {what}, the output is not called the previous one")
            if stored is not None:
                wait(lambda: self.outputs() == stored, 30,
                     f"after {what}, stored: {self.outputs()}, before {stored}")
            with open(self.b.download("out.wav"), "rb") as f:
                check(f.read() == first, f"after {what}, the output offered is not the last good one")
        # A merge that goes through replaces it; Remove lets it go.
        self.next_merge_works("refused keeps")
        check(not self.b.visible("previous"), "the new output is called the previous one")
        self.b.click("remove")
        self.nothing_offered("removed")
        self.nothing_stored("after Remove")

    def no_room_at_load(self):
        """Storage with no room when the page loads: the page still writes
        the output to storage (the way is there; room is short), and a merge
        says the storage ran out."""
        self.b.cdp("Storage.overrideQuotaForOrigin",
                   {"origin": self.suite.server.origin, "quotaSize": 0})
        try:
            self.open()
            self.b.pick(*self.small_pair("no room"), "out.wav")
            end, exit_, _, notice = self.suite.merge()
            check(not self.b.visible("waynote"),
                  f"the page fell back to another way: {self.b.text('waynote')!r}")
            check(end in ("exit", "storage") and exit_ in (-1, None) and "storage" in notice,
                  f"the merge ended {end!r} {exit_}: {notice!r}")
        finally:
            self.b.cdp("Storage.overrideQuotaForOrigin", {"origin": self.suite.server.origin})
        self.open()
        self.next_merge_works("no room")

    def refusals(self):
        """What the page will not start: duvox never runs, nothing is
        stored, the line says the page refused, and a merge just inside the
        limit runs. The memory way is forced, with a small limit; an input
        of 100 000 bytes makes an output of the same size."""
        limit = 100_000
        self.open(f"?test-write=memory&test-memory-limit={limit}")
        folder = self.suite.folder("refusals")
        short = w.write(folder, "short.wav", w.stereo(1000, 16, seed=2))
        at_limit = w.write(folder, "at.wav", w.stereo((limit - 44) // 4, 16, seed=1))
        past = w.write(folder, "past.wav", w.stereo((limit - 44) // 4 + 1, 16, seed=1))
        check(os.path.getsize(at_limit) == limit, "the test's input is not at the limit")
        self.b.pick(short, at_limit, "out.wav")
        check(self.memory_way(), "no line says the output is made in memory")
        note = self.b.text("waynote")
        check("0.1 MB" in note, f"the memory line does not give the limit: {note!r}")
        cases = [
            ("the larger input past the memory limit", past, "out.wav", "100,004"),
            ("a '/' in the output name", at_limit, "a/out.wav", '"/"'),
        ]
        for label, longer, name, said in cases:
            self.b.pick(short, longer, name)
            end, _, text, notice = self.suite.merge()
            check(end == "refused", f"{label}: the run ended {end!r}: {notice}")
            self.result_is_not_an_exit("a refusal")
            check(text == "", f"{label}: duvox ran: {text!r}")
            check(said in notice, f"{label}: the line does not say why: {notice!r}")
            self.nothing_offered(label)
            self.nothing_stored(label)
        self.b.pick(short, at_limit, "out.wav")
        end, exit_, _, notice = self.suite.merge()
        check(end == "exit" and str(exit_) == "0",
              f"an output at the limit: {end} {exit_}: {notice}")
        with open(self.b.download("out.wav"), "rb") as f:
            check(len(f.read()) == limit, "the output at the limit is not whole")

    def new_merge_empties_the_player(self):
        """A new merge while the last output plays: the player stops; a
        failed merge leaves it the last good output to play, and the next
        merge that goes through replaces it and lets the earlier one go."""
        self.open()
        folder = self.suite.folder("player")
        a = w.write(folder, "a.wav", w.stereo(80000, 16, seed=1))  # 10 s
        b = w.write(folder, "b.wav", w.stereo(8000, 16, seed=2))
        mono = w.write(folder, "mono.wav", w.riff(w.fmt(16, 1), w.chunk(b"data", w.samples(10, 16, 1, 1))))
        self.b.pick(a, b, "out.wav")
        end, exit_, _, notice = self.suite.merge()
        check(end == "exit" and str(exit_) == "0", f"the merge ended {end} {exit_}: {notice}")
        played = self.b.js_async("""
            const done = arguments[arguments.length - 1];
            const player = document.getElementById('player');
            player.muted = true;
            window.playerEvents = [];
            window.revoked = [];
            const revoke = URL.revokeObjectURL;
            URL.revokeObjectURL = (url) => {
              window.revoked.push(url);
              revoke.call(URL, url);
            };
            for (const type of ['pause', 'emptied']) {
              player.addEventListener(type, () => window.playerEvents.push(type));
            }
            player.play().then(() => done('playing'), (e) => done(String(e)));""")
        check(played == "playing", f"the output does not play: {played}")
        wait(lambda: self.b.js("return document.getElementById('player').currentTime > 0.1"),
             20, "the player does not move")
        url = self.b.attr("player", "src")
        self.b.pick(a, mono, "out.wav")
        end, exit_, _, _ = self.suite.merge()
        check(end == "exit" and str(exit_) == "-1", f"the failing merge ended {end} {exit_}")
        state = self.b.js("""
            const player = document.getElementById('player');
            return {paused: player.paused, src: player.getAttribute('src'),
                    network: player.networkState, events: window.playerEvents};""")
        check(state["paused"], f"the player still plays: {state}")
        # The last good output stays to play, as the previous result.
        check(state["src"] == url, f"the player let go of the last good output: {state}")
        check(url not in self.b.js("return window.revoked;"),
              "the last good output's address was revoked")
        # The next merge that goes through replaces it, and lets it go.
        self.next_merge_works("player")
        state = self.b.js("""
            const player = document.getElementById('player');
            return {src: player.getAttribute('src'), events: window.playerEvents};""")
        check(state["src"] and state["src"] != url and "emptied" in state["events"],
              f"the player still holds the earlier output: {state}")
        revoked = self.b.js("return window.revoked;")
        check(url in revoked, f"the earlier output's address {url} was not revoked: {revoked}")

    def picture_fails(self):
        """A picture that cannot be drawn costs the picture, not the
        merge."""
        self.open()
        a, b = self.small_pair("picture")
        self.b.pick(a, b, "out.wav")
        end, exit_, _, _ = self.suite.merge()
        check(end == "exit" and str(exit_) == "0" and self.b.visible("figure"),
              "a good merge shows no picture")
        # The picture is drawn as SVG: no element can be made.
        self.b.js("document.createElementNS = () => { throw new Error('no pictures today'); };")
        self.b.pick(a, b, "out.wav")
        end, exit_, _, notice = self.suite.merge()
        check(end == "exit" and str(exit_) == "0", f"the merge ended {end} {exit_}: {notice}")
        check(not self.b.visible("figure"), "a picture is shown")
        check(self.b.visible("output"), "the output is not shown")
        with open(self.b.download("out.wav"), "rb") as f:
            check(f.read() == merged(3000, 1000), "the download differs")
        self.open()

    # ---- focus and the keyboard

    def outlined(self, id_):
        """Whether the element has a visible focus ring. An engine whose
        window is not the focused one (WebKitGTK on a bare Xvfb display)
        matches no :focus at all: there is nothing to see, and it is said
        so once."""
        if not self.b.js("return document.hasFocus();"):
            if not getattr(self, "unfocused_said", False):
                print(f"  {self.b.engine}: the window has no focus, focus rings not checked",
                      flush=True)
                self.unfocused_said = True
            return True
        return self.b.js("""
            const s = getComputedStyle(document.getElementById(arguments[0]));
            return s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2;""", id_)

    def press(self, id_):
        """Enter on the focused button `id_`. Where the driver's Enter
        presses no button at all (a plain button of the test's own, focused,
        is not pressed either: Firefox over WebDriver BiDi, whose window
        has no focus), the button is clicked instead, and that is said
        once."""
        if self.enter_presses is None:
            self.b.js("""
                const probe = document.createElement('button');
                probe.type = 'button';
                probe.id = 'enter-probe';
                window.enterProbe = 0;
                probe.addEventListener('click', () => window.enterProbe++);
                document.body.appendChild(probe);
                probe.focus();""")
            self.b.keys("Enter")
            time.sleep(0.3)
            self.enter_presses = bool(self.b.js("""
                document.getElementById('enter-probe').remove();
                return window.enterProbe;"""))
            if not self.enter_presses:
                print(f"  {self.b.engine}: the driver's Enter presses no button; "
                      "buttons are clicked instead", flush=True)
            self.b.js("document.getElementById(arguments[0]).focus();", id_)
        if self.enter_presses:
            self.b.keys("Enter")
        else:
            self.b.click(id_)

    def focus_after_a_run(self):
        """A merge started from the keyboard leaves focus where it was:
        Enter on the button, or in the name's box."""
        self.open()
        a, b = self.small_pair("focus")
        for start in ("merge", "outname"):
            self.b.pick(a, b, "out.wav")
            wait(lambda: self.b.js("return !document.getElementById('merge').disabled"), 30,
                 "the merge button stays disabled")
            self.b.js("document.getElementById(arguments[0]).focus();", start)
            if start == "merge":
                self.press("merge")
            else:
                self.b.keys("Enter")
            wait(self.ended, 60, f"Enter in #{start} did not run a merge to its end")
            check(self.ended() == "exit", f"the run ended {self.ended()}")
            wait(lambda: self.b.focused_id() == start, 10,
                 f"after a run started from #{start}, focus is on #{self.b.focused_id()}")

    def keyboard_alone(self):
        """Tab reaches the inputs, the name, the switch and the button in
        that order; Enter merges; the download follows the button. While a
        merge runs (one that never ends), focus is on Cancel, Cancel is in
        the Tab order after the switch, and Enter on it cancels; focus goes
        back to the button."""
        self.open()
        a, b = self.small_pair("keys")
        self.b.pick(a, b, "out.wav")
        wait(lambda: self.b.js("return !document.getElementById('merge').disabled"), 30,
             "the merge button stays disabled")
        self.b.js("document.getElementById('in1').focus();")
        order = [self.b.focused_id()]
        for _ in range(7):
            self.b.keys("Tab")
            order.append(self.b.focused_id())
        check(order == ["in1", "in2", "outname", "anypcm", "align", "offset", "drift", "merge"],
              f"the Tab order is {order}")
        for id_ in ("outname", "merge"):
            self.b.js("document.getElementById(arguments[0]).focus();", id_)
            check(self.outlined(id_), f"#{id_} shows no focus")
        self.press("merge")
        wait(self.ended, 60, "Enter on the button did not run a merge")
        check(self.ended() == "exit" and self.b.attr("result", "data-exit") == "0",
              f"the merge ended {self.ended()}")
        check(self.b.focused_id() == "merge", f"after the merge, focus is on #{self.b.focused_id()}")
        self.b.keys("Tab")
        check(self.b.focused_id() == "download", f"after the button comes #{self.b.focused_id()}")
        check(self.outlined("download"), "the download shows no focus")

        self.open("?test-fault=hang")
        long_, short = self.big_pair("keys hang", FAULT_DATA, FAULT_DATA // 2)
        self.b.pick(short, long_, "out.wav")
        wait(lambda: self.b.js("return !document.getElementById('merge').disabled"), 30,
             "the merge button stays disabled")
        self.b.js("document.getElementById('merge').focus();")
        self.press("merge")
        wait(lambda: self.b.visible("cancel"), 10, "no Cancel while a merge runs")
        check(self.b.focused_id() == "cancel", f"while the merge runs, focus is on #{self.b.focused_id()}")
        check(self.outlined("cancel"), "Cancel shows no focus")
        self.b.keys("Shift+Tab")
        check(self.b.focused_id() == "drift", f"before Cancel comes #{self.b.focused_id()}")
        self.b.keys("Tab")
        check(self.b.focused_id() == "cancel", f"after the switch comes #{self.b.focused_id()}")
        self.press("cancel")
        wait(self.ended, 30, "Enter on Cancel did not end the run")
        check(self.ended() == "cancelled", f"the run ended {self.ended()}")
        wait(lambda: self.b.focused_id() == "merge", 30,
             f"after Cancel, focus is on #{self.b.focused_id()}")
        self.nothing_stored("after Cancel from the keyboard")
        self.open()

    # ---- the page for everyone

    def axe_clean(self):
        """No serious or critical accessibility violations at rest, with
        the memory line, and after a merge (the output, player and picture
        shown)."""
        def serious(state):
            found = [v for v in self.b.axe() if v.get("impact") in ("serious", "critical")]
            check(not found, f"{state}: " + "; ".join(
                f"{v['id']} ({v['impact']}): {v['help']} at "
                + ", ".join(str(n.get("target")) for n in v.get("nodes", [])[:3])
                for v in found))
        self.open()
        a, b = self.small_pair("axe")
        self.b.pick(a, b, "out.wav")
        self.memory_way()
        serious("at rest")
        end, _, _, _ = self.suite.merge()
        check(end == "exit", f"the merge ended {end}")
        serious("after a merge")
        self.open("?test-write=memory&test-memory-limit=100000")
        self.b.pick(a, b, "out.wav")
        check(self.memory_way(), "no memory line")
        serious("with the memory line")
        self.open()

    def columns(self):
        """duvox's report lines up in columns as in a Japanese terminal:
        the colons of the format's fields sit one above another, though
        their labels are of Japanese, ASCII and × in different mixes."""
        self.open()
        a, b = self.small_pair("columns")
        self.b.pick(a, b, "out.wav")
        end, _, text, _ = self.suite.merge()
        check(end == "exit", f"the merge ended {end}")
        check("バイト数×チャンネル数:" in text, f"the report is not the one expected: {text!r}")
        found = layout_cases.colons(self.b.js(layout_cases.REPORT_BOXES)["lines"])
        check(len(found) >= 6, f"the report's fields were not found: {found}")
        xs = [x for _, x in found]
        check(max(xs) - min(xs) < 1, "the colons are not in one column: " +
              "; ".join(f"{x:.1f} {line!r}" for line, x in found))

    def csp(self):
        """The page's own Content-Security-Policy: nothing but its own
        files, no inline script or style but its import map (by that
        map's SHA-256), no fonts, plug-ins, frames, forms or base; the
        manifest by default-src (manifest-src, which WebKitGTK logs as an
        error it does not know, would say the same)."""
        want = {
            "default-src": ["'self'"], "script-src": ["'self'"], "style-src": ["'self'"],
            "img-src": ["'self'"], "media-src": ["'self'", "blob:"],
            "worker-src": ["'self'"], "connect-src": ["'self'"], "font-src": ["'none'"],
            "object-src": ["'none'"], "frame-src": ["'none'"], "child-src": ["'none'"],
            "form-action": ["'none'"], "base-uri": ["'none'"],
        }
        self.open()
        metas = self.b.js("""
            return Array.from(document.querySelectorAll('meta[http-equiv]'))
              .filter((m) => m.httpEquiv.toLowerCase() === 'content-security-policy')
              .map((m) => [m.content,
                           !!(m.compareDocumentPosition(document.querySelector('script')) &
                              Node.DOCUMENT_POSITION_FOLLOWING)]);""")
        check(len(metas) == 1, f"{len(metas)} Content-Security-Policy metas")
        content, before_scripts = metas[0]
        check(before_scripts, "the policy comes after a script")
        got = {}
        for directive in filter(None, (d.strip() for d in content.split(";"))):
            name, *sources = directive.split()
            got[name.lower()] = sources
        maps = self.b.js("return Array.from(document.querySelectorAll('script'))"
                         ".filter((s) => !s.src).map((s) => [s.type, s.textContent]);")
        check(len(maps) == 1 and maps[0][0] == "importmap",
              f"inline scripts other than one import map: {[m[0] for m in maps]}")
        import base64
        import hashlib
        digest = base64.b64encode(hashlib.sha256(maps[0][1].encode()).digest()).decode()
        want["script-src"] = ["'self'", f"'sha256-{digest}'"]
        check(got == want, f"the policy is {content!r}, not {want}")

    def run(self):
        s = self.suite
        s.case("run: a Worker that dies mid-merge", self.worker_fails, "?test-fault=die", "fault")
        s.case("run: a Worker that hangs, with a short watchdog", self.worker_fails,
               "?test-fault=hang&test-watchdog=2000", "hung")
        s.case("run: the reading Worker dies mid-merge", self.reader_fails)
        s.case("run: Cancel mid-merge", self.cancel)
        s.case("run: the page refuses (memory limit, '/')", self.refusals)
        s.case("run: a refused, failed or cancelled merge keeps the last good output",
               self.refused_keeps)
        s.case("storage: an output that appears late and is held past 10 s goes", self.late_output)
        s.chromium_only("storage: no room at load still writes to storage", self.no_room_at_load,
                        "needs Chromium's quota override (DevTools protocol)")
        s.case("run: a new merge while the player plays", self.new_merge_empties_the_player)
        s.case("run: a picture that fails costs only the picture", self.picture_fails)
        s.case("focus: where the run started from", self.focus_after_a_run)
        s.case("keyboard: Tab order, Enter merges, Cancel", self.keyboard_alone)
        s.case("axe: no serious violations", self.axe_clean)
        s.case("console: columns line up", self.columns)
        s.case("page: its Content-Security-Policy", self.csp)


def run(suite):
    Runs(suite).run()
