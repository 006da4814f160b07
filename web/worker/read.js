// The reading of the page's file system (fsLibrary.js): an input read from its
// File a window at a time, never whole, into buffers used again for every
// window, with the windows after it read ahead while duvox works on this
// one.
//
// A File can only be read asynchronously without a new buffer for every
// read (FileReaderSync makes one each time, and V8 frees them so late that
// a merge of a few GiB piled up a GiB of them). So a read that finds its
// first byte outside the window waits (fsLibrary.js puts duvox to sleep) while
// the window is filled, in one of three ways:
//   byob    the file's stream through a byte reader, straight into the window;
//   chunks  the stream's own chunks, copied into the window (browsers without
//           byte readers on a File's stream);
//   slices  Blob.slice(...).arrayBuffer(), copied into the window (browsers
//           without File.stream()).
//
// Where the reading happens. A read of a File's stream hands over its bytes
// in the reading thread's own tasks, and the Worker that runs duvox has
// tasks only while duvox sleeps: reading there, a window read ahead moves
// on only between duvox's waits, not while it works or writes. So the
// windows are read in a Worker of their own (reader.js: serve() below),
// which the page starts beside duvox's and whose messages it passes on,
// several ahead of each input, and handed over without a copy (their
// buffers are transferred there and back); where there is no such Worker,
// in duvox's own Worker, one window ahead.
//
//   open(file, {read, window: {min, max, ahead}, reader})
//                      -> an input (`reader`: a remote(), or none to read
//                         here):
//     size               the file's size when it was picked
//     mustWait(at)       whether a read at `at` must wait for fill(at)
//     fill(at)           a promise: the window holds the byte at `at`; it
//                        rejects when the file is shorter than it was
//     copy(target, offset, length, at)
//                        copies what the window holds from `at` on, at most
//                        `length` bytes, into the typed array `target` at
//                        `offset`; the count (0 outside the window): never
//                        waits
//     forget()           an empty window (after a fill that failed)
//   remote(port)       the side of duvox's Worker, for a port to
//                      the reading Worker (anything with a Worker's
//                      postMessage and onmessage): {ready,
//                      open(file, options), release(), fail(why)};
//                      `ready` resolves to whether the reading
//                      Worker answered, release() lets go of every input
//                      opened through it, fail() ends them all with `why`
//   serve(port)        the reading Worker's side
//   sources            {byob, chunks, slices}: the ways, file -> source
//   WINDOW_MIN, WINDOW_MAX, AHEAD   the page's window sizes,
//                      and how many windows of an input the reading Worker
//                      reads ahead
//
// It needs Blob and File (slice, stream, arrayBuffer) and postMessage,
// nothing of the page's: duvox's Worker and the reading Worker import it,
// and so does tests/web/pagefs_test.mjs under node.

// A read where the last one ended doubles the window (up to the
// largest); a read elsewhere (the chunk walk's seeks) starts small.
const WINDOW_MIN = 64 * 1024;
const WINDOW_MAX = 4 * 1024 * 1024;
// Windows of an input the reading Worker has on their way or waiting,
// besides the one duvox reads: each the size of the largest at most.
const AHEAD = 2;

// A way to read a File through its stream: the reader in hand goes on
// where the last read ended, a read anywhere else starts a new one from
// there, and one that failed is not used again. `fill(reader, buffer,
// size)` does the reading, as a source's read does.
function streamSource(file, options, fill) {
  let reader = null;
  let at = 0;
  return {
    async read(position, buffer, size) {
      if (!reader || at !== position) {
        if (reader) reader.cancel().catch(() => {});
        reader = file.slice(position).stream().getReader(options);
        at = position;
      }
      let got;
      try {
        got = await fill(reader, buffer, size);
      } catch (e) {
        reader = null;
        throw e;
      }
      at = position + got.filled;
      return got;
    },
    close() {
      if (reader) reader.cancel().catch(() => {});
      reader = null;
    },
  };
}

// The ways to read a File. Each keeps what it needs to go on where the
// last read ended, and starts afresh anywhere else. read(position,
// buffer, size) fills buffer[0, size) with the file's bytes from
// `position` on and resolves to {buffer, filled}: the buffer to keep (a
// byte reader hands back the same memory as a new ArrayBuffer) and the
// bytes it holds, fewer only at the end of the file. A source reads one
// thing at a time.
const sources = {
  byob: (file) => streamSource(file, {mode: 'byob'}, async (reader, buffer, size) => {
    let filled = 0;
    while (filled < size) {
      const got = await reader.read(new Uint8Array(buffer, filled, size - filled));
      if (got.value) buffer = got.value.buffer;
      if (got.done) break;
      filled += got.value.byteLength;
    }
    return {buffer, filled};
  }),

  chunks: (file) => streamSource(file, undefined, async (reader, buffer, size) => {
    const target = new Uint8Array(buffer, 0, size);
    let filled = 0;
    while (filled < size) {
      // What the last chunk held beyond the last window comes first.
      let chunk = reader.rest;
      reader.rest = null;
      if (!chunk) {
        const got = await reader.read();
        if (got.done) break;
        chunk = got.value;
      }
      const count = Math.min(chunk.byteLength, size - filled);
      target.set(count === chunk.byteLength ? chunk : chunk.subarray(0, count), filled);
      filled += count;
      if (count < chunk.byteLength) reader.rest = chunk.subarray(count);
    }
    return {buffer, filled};
  }),

  slices: (file) => ({
    async read(position, buffer, size) {
      const bytes = new Uint8Array(await file.slice(position, position + size).arrayBuffer());
      new Uint8Array(buffer).set(bytes);
      return {buffer, filled: bytes.byteLength};
    },
  }),
};

// What both ways of reading serve from: the window `w`, `w.length`
// bytes of the file from `w.start` on, held in `buffer`. windowCopy()
// is an input's copy(): what the window holds from `at` on, at most
// `length` bytes, into `target` at `offset`; the count.
function windowHolds(w, at) {
  return at >= w.start && at < w.start + w.length;
}

function windowCopy(w, buffer, target, offset, length, at) {
  if (!windowHolds(w, at) || length <= 0) return 0;
  const from = at - w.start;
  const count = Math.min(length, w.length - from);
  target.set(new Uint8Array(buffer, from, count), offset);
  return count;
}

function sizes(window = {}) {
  const min = window.min || WINDOW_MIN;
  return {min, max: Math.max(window.max || WINDOW_MAX, min),
          ahead: Math.max(1, window.ahead || AHEAD)};
}

// An input read here, in duvox's Worker: one window ahead.
function here(file, {read = 'byob', window} = {}) {
  const {min, max} = sizes(window);
  const source = sources[read](file);
  const size = file.size;
  let buffer = null;  // the window's bytes, used again for each fill
  let spare = null;   // the other buffer, for the window ahead
  let ahead = null;   // {start, size, promise} of the window read ahead
  // The window: `length` bytes of the file from `start` on, filled by a
  // read of `asked` bytes.
  let w = {start: 0, length: 0, asked: 0};

  // Starts reading the window after this one, twice its size (up to the
  // largest), into the second buffer.
  function aheadStart() {
    const start = w.start + w.length;
    if (start >= size) return;
    const asked = Math.min(w.asked * 2, max);
    const into = spare || new ArrayBuffer(max);
    spare = null;
    ahead = {start, asked, promise: source.read(start, into, asked)};
    // Seen only if a read comes for it.
    ahead.promise.catch(() => {});
  }

  return {
    size,

    mustWait(at) {
      return at < size && !windowHolds(w, at);
    },

    // Fills the window with the bytes from `at` on. A read where this
    // window ends finds the next one read ahead, filled or on its way; a
    // read elsewhere lets it finish (a source reads one thing at a time)
    // and starts afresh.
    async fill(at) {
      const before = ahead;
      ahead = null;
      if (before) {
        const next = await before.promise.catch(() => null);
        if (next && at >= before.start && at < before.start + next.filled) {
          spare = buffer;
          buffer = next.buffer;
          w = {start: before.start, length: next.filled, asked: before.asked};
          aheadStart();
          return;
        }
        // (A read that failed is made again below, and fails there.)
        if (next) spare = next.buffer;
      }
      const asked = at === w.start + w.length && w.length > 0 ?
          Math.min(w.asked * 2, max) : min;
      // A byte reader takes the buffer while it reads and hands it back
      // as a new ArrayBuffer; after a failure the next fill makes another.
      const into = buffer || new ArrayBuffer(max);
      buffer = null;
      const got = await source.read(at, into, asked);
      buffer = got.buffer;
      if (got.filled === 0) {
        // Short of the size it had when it was picked: the file changed
        // or went away since (some browsers end the stream without an
        // error).
        throw new Error(at + ' / ' + size + ' bytes');
      }
      w = {start: at, length: got.filled, asked};
      aheadStart();
    },

    copy(target, offset, length, at) {
      return windowCopy(w, buffer, target, offset, length, at);
    },

    forget() {
      w = {start: 0, length: 0, asked: 0};
    },
  };
}

// ---- reading in a Worker of its own
//
// Messages, from duvox's Worker:
//   {type: 'open', id, file, read, window}   an input, read no byte yet
//   {type: 'from', id, gen, at}   read on from `at`, window after window,
//                           the first of the smallest size, each next
//                           twice the last (up to the largest); `gen`
//                           numbers these requests, and what an earlier
//                           one read is let go of
//   {type: 'buffer', id, buffer}   a buffer back, to read into again
//   {type: 'release', ids}  these inputs are done with
// and from the reading Worker:
//   {type: 'ready'}
//   {type: 'window', id, gen, start, asked, filled, buffer}   the file's
//                           bytes [start, start + filled) in `buffer`,
//                           fewer than asked only at its end
//   {type: 'window', id, gen, start, error}   the read failed

function serve(port) {
  const inputs = new Map();

  // Reads the windows of `input` on from where it is, while it has a
  // buffer to read into, one at a time (a source reads one thing at a
  // time); a new request waits for the read under way.
  async function pump(id, input) {
    if (input.pumping) return;
    input.pumping = true;
    try {
      while (inputs.get(id) === input && input.at !== null &&
             (input.free.length || input.made <= input.ahead)) {
        const {gen, at: start, asked} = input;
        // Buffers come back as large as they went (a byte reader hands
        // the same memory back); one too small for this window is let go.
        let buffer = input.free.pop();
        if (!buffer || buffer.byteLength < asked) {
          if (!buffer) input.made++;
          buffer = new ArrayBuffer(asked);
        }
        let got;
        try {
          got = await input.source.read(start, buffer, asked);
        } catch (e) {
          input.made--;  // a byte reader's buffer goes with its failure
          if (inputs.get(id) === input && gen === input.gen) {
            input.at = null;
            port.postMessage({type: 'window', id, gen, start,
                              error: String(e && e.message || e)});
          }
          continue;
        }
        if (inputs.get(id) !== input) return;
        if (gen !== input.gen) {
          input.free.push(got.buffer);
          continue;
        }
        const end = start + got.filled;
        input.at = got.filled < asked || end >= input.size ? null : end;
        input.asked = Math.min(asked * 2, input.max);
        port.postMessage({type: 'window', id, gen, start, asked, filled: got.filled,
                          buffer: got.buffer}, [got.buffer]);
      }
    } finally {
      input.pumping = false;
    }
  }

  port.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'open') {
      const {min, max, ahead} = sizes(m.window);
      inputs.set(m.id, {source: sources[m.read](m.file), size: m.file.size, min, max, ahead,
                        gen: 0, at: null, asked: min, free: [], made: 0, pumping: false});
    } else if (m.type === 'release') {
      for (const id of m.ids) {
        const input = inputs.get(id);
        inputs.delete(id);
        if (!input) continue;
        input.at = null;
        if (input.source.close) input.source.close();
      }
    } else {
      const input = inputs.get(m.id);
      if (!input) return;
      if (m.type === 'from') {
        input.gen = m.gen;
        input.at = m.at;
        input.asked = input.min;
      } else if (m.type === 'buffer') {
        input.free.push(m.buffer);
      }
      pump(m.id, input);
    }
  };
  port.postMessage({type: 'ready'});
}

function remote(port) {
  const inputs = new Map();  // id -> the input's arrived(message)
  let last = 0;
  let broken = null;         // why the reading Worker is of no more use
  let answered;
  const ready = new Promise((resolve) => { answered = resolve; });

  port.onmessage = (event) => {
    const m = event.data;
    if (m.type === 'ready') {
      answered(true);
      return;
    }
    const input = inputs.get(m.id);
    if (input) input.arrived(m);
    // (A window of an input let go of goes with it.)
  };

  function open(file, {read = 'byob', window} = {}) {
    const id = ++last;
    const {max} = sizes(window);
    const size = file.size;
    let gen = 0;
    let expect = null;   // where the next window to come starts, if one is coming
    const queue = [];    // the windows come and not yet read, in order
    let w = {start: 0, length: 0, buffer: null};
    let wake = null;
    const giveBack = (buffer) => {
      if (buffer) port.postMessage({type: 'buffer', id, buffer}, [buffer]);
    };
    const arrived = (m) => {
      if (m === null) {
        // the reading Worker failed
      } else if (m.gen !== gen) {
        giveBack(m.buffer);
        return;
      } else {
        queue.push(m);
        const end = m.start + (m.filled || 0);
        expect = m.error || m.filled < m.asked || end >= size ? null : end;
      }
      if (wake) wake();
    };
    inputs.set(id, {arrived});
    port.postMessage({type: 'open', id, file, read, window});

    return {
      size,

      mustWait(at) {
        return at < size && !windowHolds(w, at);
      },

      // Takes the window that holds `at` once it is come: one read ahead
      // (past ones are given back), or the one on its way that starts
      // where the windows come so far end (or a window's size past it);
      // anywhere else the reading starts again from `at`.
      async fill(at) {
        for (;;) {
          if (broken) throw new Error(broken);
          while (queue.length && !queue[0].error && queue[0].filled > 0 &&
                 queue[0].start + queue[0].filled <= at) {
            giveBack(queue.shift().buffer);
          }
          const first = queue[0];
          if (first && first.error) {
            queue.shift();
            throw new Error(first.error);
          }
          if (first && first.start <= at) {
            queue.shift();
            if (first.filled === 0) {
              // Short of the size it had when it was picked (see here()).
              giveBack(first.buffer);
              throw new Error(at + ' / ' + size + ' bytes');
            }
            giveBack(w.buffer);
            w = {start: first.start, length: first.filled, buffer: first.buffer};
            return;
          }
          if (first || expect === null || at < expect || at >= expect + max) {
            gen++;
            queue.splice(0).forEach((m) => giveBack(m.buffer));
            expect = at;
            port.postMessage({type: 'from', id, gen, at});
          }
          await new Promise((resolve) => { wake = resolve; });
          wake = null;
        }
      },

      copy(target, offset, length, at) {
        return windowCopy(w, w.buffer, target, offset, length, at);
      },

      forget() {
        giveBack(w.buffer);
        w = {start: 0, length: 0, buffer: null};
      },
    };
  }

  return {
    ready,
    open,
    release() {
      if (inputs.size) port.postMessage({type: 'release', ids: [...inputs.keys()]});
      inputs.clear();
    },
    fail(why) {
      broken = String(why);
      answered(false);
      inputs.forEach((input) => input.arrived(null));
    },
  };
}

function open(file, options = {}) {
  return options.reader ? options.reader.open(file, options) : here(file, options);
}

export {open, remote, serve, sources, WINDOW_MIN, WINDOW_MAX, AHEAD};
