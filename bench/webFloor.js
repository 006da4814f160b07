// The browser's floor for a merge: the browser's own reading and writing
// of a merge's bytes, with nothing done in between. It reads both inputs
// once, block by block side by side as a merge does (the next block of each
// read at once), and writes as many bytes as the output has (the longer
// input's own bytes) to where the page keeps its output, one block after
// the other in this one thread: a block is written once it is read, and the
// next is read once it is written. No sample is looked at. (A page that
// reads in a Worker of its own while it writes can come in under it.) Like the page, it flushes
// an access handle before closing it: each engine then has the file on its
// disk, whatever its close() would have done unflushed (Chromium's costs as
// much as the flush).
//
// Served by bench/web.py beside the site and started from the page as a
// Worker of its own (the page's Content-Security-Policy allows only Workers
// of the same origin).
//
// Message in:  {longFile, shortFile, store, read, write}
//   read   'best'    what this browser reads best, found as the page's
//                    Worker finds it (byte readers, else chunks, else
//                    slices);
//          'byob'    byte readers of File.stream(), each filling one buffer
//                    of BLOCK bytes, the same one every time;
//          'chunks'  the streams' default readers, their chunks copied into
//                    it;
//          'slices'  Blob.slice(...).arrayBuffer() of BLOCK bytes, copied
//                    into it;
//          'readersync'  File.slice and FileReaderSync, SLICE bytes at a
//                    time, copied (how a first version of the page read).
//   write  'best'    what this browser writes best, found as the page's
//                    Worker finds it (an access handle, else a writable
//                    stream, else memory);
//          'access'  the origin-private file `store` through a synchronous
//                    access handle;
//          'writable'  the same file through createWritable(), each write
//                    awaited;
//          'memory'  a Blob of each block, one Blob of them all at the end.
// Message out: {ms, size, read, write, writeMs, closeMs} | {error}
//   ms from the message (after the ways were found) to the output closed;
//   writeMs of it in writing, closeMs in flushing and closing; read and
//   write the ways taken.

const BLOCK = 4 * 1024 * 1024;
const SLICE = 32 * 1024 * 1024;

// The ways this browser offers, best first: the page's own probes
// (web/worker/ways.js, served beside this file), so that 'best' is what
// the page takes.
import {readWay, writeWay} from './ways.js';

let best = null;

async function bestWays() {
  if (!best) {
    best = {read: readWay(), write: await writeWay('bench-probe-')};
  }
  return best;
}

// ---- reading

// Reads `file` from its start: each fill() gives its next BLOCK bytes (or
// what is left), in a buffer that the next fill() may use again.
function blockReader(file, way) {
  if (way === 'byob') {
    const reader = file.stream().getReader({mode: 'byob'});
    let buffer = new ArrayBuffer(BLOCK);
    return {
      fill: async () => {
        let filled = 0;
        while (filled < BLOCK) {
          const {done, value} =
              await reader.read(new Uint8Array(buffer, filled, BLOCK - filled));
          if (value) buffer = value.buffer;  // handed back after the read
          if (done) break;
          filled += value.byteLength;
        }
        return new Uint8Array(buffer, 0, filled);
      },
    };
  }
  const chunks = {chunks: streamChunks, slices: sliceChunks,
                  readersync: readerSyncChunks}[way];
  if (!chunks) throw new Error('no way to read called ' + way);
  const source = chunks(file);
  const block = new Uint8Array(BLOCK);
  let chunk = new Uint8Array(0);
  let used = 0;
  return {
    fill: async () => {
      let filled = 0;
      while (filled < BLOCK) {
        if (used === chunk.length) {
          const next = await source.next();
          if (next.done) break;
          chunk = next.value;
          used = 0;
        }
        const n = Math.min(BLOCK - filled, chunk.length - used);
        block.set(chunk.subarray(used, used + n), filled);
        filled += n;
        used += n;
      }
      return block.subarray(0, filled);
    },
  };
}

async function* streamChunks(file) {
  const reader = file.stream().getReader();
  for (;;) {
    const {done, value} = await reader.read();
    if (done) return;
    yield value;
  }
}

async function* sliceChunks(file) {
  for (let at = 0; at < file.size; at += BLOCK) {
    yield new Uint8Array(await file.slice(at, at + BLOCK).arrayBuffer());
  }
}

async function* readerSyncChunks(file) {
  const reader = new FileReaderSync();
  for (let at = 0; at < file.size; at += SLICE) {
    yield new Uint8Array(reader.readAsArrayBuffer(
        file.slice(at, Math.min(file.size, at + SLICE))));
  }
}

// ---- writing: write(block, at) (a promise where the way is asynchronous;
// the block is the reader's, to be reused once it settles), close() to
// the output's size, abandon() after a failure.

async function sinkOpen(way, store) {
  if (way === 'memory') {
    let parts = [];
    return {
      write: (block) => { parts.push(new Blob([block])); },
      close: async () => {
        const size = new Blob(parts).size;
        parts = [];
        return size;
      },
      abandon: () => { parts = []; },
    };
  }
  const root = await navigator.storage.getDirectory();
  const handle = await root.getFileHandle(store, {create: true});
  if (way === 'access') {
    const access = await handle.createSyncAccessHandle();
    access.truncate(0);
    return {
      write: (block, at) => {
        for (let done = 0; done < block.length;) {
          done += access.write(block.subarray(done), {at: at + done});
        }
      },
      close: async () => {
        access.flush();
        const size = access.getSize();
        access.close();
        return size;
      },
      abandon: () => access.close(),
    };
  }
  if (way === 'writable') {
    const writable = await handle.createWritable();
    return {
      write: (block, at) => writable.write({type: 'write', position: at, data: block}),
      close: async () => {
        await writable.close();
        return (await handle.getFile()).size;
      },
      abandon: () => writable.abort().catch(() => {}),
    };
  }
  throw new Error('no way to write called ' + way);
}

async function floorRun({longFile, shortFile, store, read, write}) {
  const found = await bestWays();
  const ways = {read: read === 'best' ? found.read : read,
                write: write === 'best' ? found.write : write};
  const start = performance.now();
  const sink = await sinkOpen(ways.write, store);
  let closeMs = 0;
  let writeMs = 0;
  let size;
  try {
    const long = blockReader(longFile, ways.read);
    const short = blockReader(shortFile, ways.read);
    const empty = Promise.resolve(new Uint8Array(0));
    let at = 0;
    let shortRead = 0;
    for (;;) {
      // The next block of each input, both read at once.
      const [block, shortBlock] = await Promise.all([
        long.fill(), shortRead < shortFile.size ? short.fill() : empty]);
      shortRead += shortBlock.length;
      if (block.length === 0) break;
      const started = performance.now();
      await sink.write(block, at);
      writeMs += performance.now() - started;
      at += block.length;
    }
    if (at !== longFile.size || shortRead !== shortFile.size) {
      throw new Error('read ' + at + ' and ' + shortRead + ' bytes');
    }
  } catch (e) {
    sink.abandon();
    throw e;
  }
  const closing = performance.now();
  size = await sink.close();
  closeMs = performance.now() - closing;
  return {ms: performance.now() - start, size, writeMs, closeMs,
          read: ways.read, write: ways.write};
}

self.onmessage = async (event) => {
  try {
    self.postMessage(await floorRun(event.data));
  } catch (e) {
    self.postMessage({error: String(e && e.message || e)});
  }
};
