// The reading of the page's file system (pageFs.js): an input read from its
// File a window at a time, never whole, into a buffer used again for every
// window, with the window after it read ahead into a second buffer while
// duvox works on this one.
//
// A File can only be read asynchronously without a new buffer for every
// read (FileReaderSync makes one each time, and V8 frees them so late that
// a merge of a few GiB piled up a GiB of them). So a read that finds its
// first byte outside the window waits (pageFs.js puts duvox to sleep) while
// the window is filled, in one of three ways:
//   byob    the file's stream through a byte reader, straight into the window;
//   chunks  the stream's own chunks, copied into the window (browsers without
//           byte readers on a File's stream);
//   slices  Blob.slice(...).arrayBuffer(), copied into the window (browsers
//           without File.stream()).
//
//   self.duvoxRead.open(file, {read, window: {min, max}}) -> an input:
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
//   self.duvoxRead.sources   {byob, chunks, slices}: the ways, file -> source
//   self.duvoxRead.WINDOW_MIN, WINDOW_MAX   the page's window sizes
//
// Uses: Blob and File (slice, stream, arrayBuffer), nothing of the page's.
// The Worker loads it before duvox.js; tests/web/pagefs_test.mjs loads it
// under node.
'use strict';

self.duvoxRead = (() => {
  // A read where the last one ended doubles the window (up to the
  // largest); a read elsewhere (the chunk walk's seeks) starts small.
  const WINDOW_MIN = 64 * 1024;
  const WINDOW_MAX = 4 * 1024 * 1024;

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

  function open(file, {read = 'byob', window = {}} = {}) {
    const min = window.min || WINDOW_MIN;
    const max = Math.max(window.max || WINDOW_MAX, min);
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
        return at < size && !(at >= w.start && at < w.start + w.length);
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
        if (at < w.start || at >= w.start + w.length || length <= 0) return 0;
        const from = at - w.start;
        const count = Math.min(length, w.length - from);
        target.set(new Uint8Array(buffer, from, count), offset);
        return count;
      },

      forget() {
        w = {start: 0, length: 0, asked: 0};
      },
    };
  }

  return {open, sources, WINDOW_MIN, WINDOW_MAX};
})();
