// The sinks of the page's file system (fsLibrary.js): where the output goes as
// duvox writes it. The Worker opens the one its browser writes best:
//
//   access(handle, getFile)
//       an origin-private file through its synchronous access handle
//   writable(writable, getFile, limit)
//       the same through its writable stream, at most `limit` bytes on
//       their way
//   memory(limit)
//       memory, up to `limit` bytes, for browsers with no storage a page
//       can write to
//   fail(sink, e)
//       records `e` as the sink's failure (the first one stays)
//   PIECE
//       the memory sink's piece (its output is kept as Blobs of this size)
//
// `getFile` gives the stored file once its handle or stream is closed.
// Every sink has
//   write(bytes, at)  takes the bytes (a view of duvox's memory, copied if
//                     kept) and returns their count;
//   truncate(size)    the same for a new size;
//   busy()            true while duvox must wait before it writes more or
//                     closes the output;
//   settled()         a promise that resolves when the sink is no longer
//                     busy;
//   closing()         (where bytes may still be on their way when duvox
//                     closes the output) a promise that settles once they
//                     are all in storage, or failed;
//   finish()          a promise for the finished output as a Blob or File
//                     (after duvox has closed it);
//   abandon()         lets go of an output that is not offered;
//   failure           null, or {quota, message} once a write failed: quota
//                     when the storage ran out (or the memory sink's limit
//                     was reached), which duvox is told as a full disk.
// A write or truncate after a failure throws (fsLibrary.js tells duvox what
// `failure` says); a failure seen after the write that caused it (an
// asynchronous sink) so fails the next write, or the close.
//
// It needs the origin-private file system's handles given to it, Blob, and
// FileReaderSync (the memory sink, to write again into a piece it has made
// a Blob). The Worker imports it; so does tests/web/pagefs_test.mjs under
// node, with stand-ins for the handles.

function fail(sink, e) {
  if (!sink.failure) {
    sink.failure = {quota: !!(e && e.name === 'QuotaExceededError'),
                    message: String(e && e.message || e)};
  }
}

function check(sink) {
  if (sink.failure) throw new Error(sink.failure.message);
}

// Each write is on the disk (or failed) when it returns.
function access(handle, getFile) {
  // Runs `op` on the handle; a failure is the sink's.
  const call = (op) => {
    check(sink);
    try {
      return op();
    } catch (e) {
      fail(sink, e);
      throw e;
    }
  };
  const sink = {
    failure: null,
    size: 0,
    write(bytes, at) {
      const written = call(() => handle.write(bytes, {at}));
      sink.size = Math.max(sink.size, at + written);
      return written;
    },
    truncate(size) {
      call(() => handle.truncate(size));
      sink.size = size;
    },
    busy: () => false,
    settled: () => Promise.resolve(),
    closing() {
      try {
        handle.flush();
      } catch (e) {
        fail(sink, e);
      }
      return Promise.resolve();
    },
    async finish() {
      handle.close();
      return getFile();
    },
    abandon() {
      try {
        handle.close();
      } catch (e) {
        // closed already
      }
    },
  };
  return sink;
}

// Writes finish later: each is copied and queued, and duvox waits while
// more than `limit` bytes are on their way, so memory stays bounded. The
// file takes the bytes when the stream is closed.
function writable(stream, getFile, limit) {
  let queued = 0;
  let closed = false;
  let waiting = [];
  let tail = Promise.resolve();
  const wake = () => {
    if (sink.busy()) return;
    const now = waiting;
    waiting = [];
    now.forEach((resolve) => resolve());
  };
  const queue = (bytes, op) => {
    queued += bytes;
    tail = tail.then(() => (sink.failure ? null : op()))
               .catch((e) => fail(sink, e))
               .then(() => {
                 queued -= bytes;
                 wake();
               });
  };
  const sink = {
    failure: null,
    size: 0,
    write(bytes, at) {
      check(sink);
      const data = bytes.slice();
      queue(data.byteLength, () => stream.write({type: 'write', position: at, data}));
      sink.size = Math.max(sink.size, at + data.byteLength);
      return data.byteLength;
    },
    truncate(size) {
      check(sink);
      queue(0, () => stream.truncate(size));
      sink.size = size;
    },
    busy: () => !sink.failure && queued > limit,
    settled: () => new Promise((resolve) => {
      waiting.push(resolve);
      wake();
    }),
    // Waits for every write, then closes the stream, which is when the
    // file takes the bytes (and when a browser may find it has no room).
    closing() {
      tail = tail.then(() => {
        if (sink.failure) return null;
        return stream.close().then(() => { closed = true; });
      }).catch((e) => fail(sink, e));
      return tail;
    },
    async finish() {
      await tail;
      if (sink.failure) throw new Error(sink.failure.message);
      if (!closed) throw new Error('the output was not closed');
      return getFile();
    },
    abandon() {
      tail.then(() => (closed ? null : stream.abort())).catch(() => {});
    },
  };
  return sink;
}

// The output in memory: pieces of PIECE bytes, each made a Blob once
// duvox has written past it (the browser keeps Blobs out of the Worker's
// heap), up to `limit` bytes in all; a write beyond that fails as a full
// disk would.
const PIECE = 4 * 1024 * 1024;

function memory(limit) {
  let pieces = [];  // Uint8Array while written, Blob once written past
  const pieceBytes = (i) => {
    const piece = pieces[i];
    if (piece instanceof Uint8Array) return piece;
    const bytes = new Uint8Array(PIECE);
    if (piece) bytes.set(new Uint8Array(new FileReaderSync().readAsArrayBuffer(piece)));
    pieces[i] = bytes;
    return bytes;
  };
  const over = (end) => {
    if (end > limit) {
      sink.failure = {quota: true, message: 'the output would pass ' + limit + ' bytes'};
      check(sink);
    }
  };
  const sink = {
    failure: null,
    size: 0,
    limit,
    write(bytes, at) {
      check(sink);
      const end = at + bytes.byteLength;
      over(end);
      let from = 0;
      while (from < bytes.byteLength) {
        const i = Math.floor((at + from) / PIECE);
        const offset = (at + from) - i * PIECE;
        const count = Math.min(PIECE - offset, bytes.byteLength - from);
        pieceBytes(i).set(bytes.subarray(from, from + count), offset);
        from += count;
      }
      sink.size = Math.max(sink.size, end);
      // Pieces behind the one being written become Blobs.
      const current = Math.floor((end - 1) / PIECE);
      for (let j = current - 1; j >= 0 && pieces[j] instanceof Uint8Array; j--) {
        pieces[j] = new Blob([pieces[j]]);
      }
      return bytes.byteLength;
    },
    truncate(size) {
      check(sink);
      if (size < sink.size) {
        // What lies past the new end reads as zeros when the file grows
        // again: the pieces past it go, and the rest of its own piece is
        // zeroed. (Grown, the file reads as zeros past its old end
        // already.)
        const last = Math.floor(size / PIECE);
        pieces.length = Math.min(pieces.length, Math.ceil(size / PIECE));
        if (size % PIECE && pieces[last]) pieceBytes(last).fill(0, size % PIECE);
      } else {
        over(size);
      }
      sink.size = size;
    },
    busy: () => false,
    settled: () => Promise.resolve(),
    async finish() {
      const parts = [];
      for (let i = 0; i * PIECE < sink.size; i++) {
        const length = Math.min(PIECE, sink.size - i * PIECE);
        const piece = pieces[i] || new Uint8Array(PIECE);
        parts.push(piece instanceof Blob ? piece.slice(0, length) : piece.subarray(0, length));
      }
      pieces = [];
      return new Blob(parts);
    },
    abandon() {
      pieces = [];
    },
  };
  return sink;
}

export {access, writable, memory, fail, PIECE};
