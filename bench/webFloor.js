// The browser's floor for a merge: what the page's merge could not beat
// whatever it did inside. It reads both inputs once with File.stream(),
// block by block side by side as a merge does, and writes as many bytes as
// the output has (the longer input's own bytes) to the origin-private file
// system through a synchronous access handle. No sample is looked at. It
// does not call flush(): Chromium's close() puts the file on the disk
// anyway when it was not flushed, which costs as much as the page's flush().
//
// Served by bench/web.py beside the site and started from the page as a
// Worker of its own (the page's Content-Security-Policy allows only Workers
// of the same origin).
//
// Message in:  {longFile, shortFile, store, mode}, mode one of
//   'stream'  (the floor) byte readers of File.stream(), each filling one
//             buffer of BLOCK bytes, the same one every time;
//   'chunks'  the streams' default readers, their chunks copied into it;
//   'slices'  File.slice and FileReaderSync, SLICE bytes at a time, copied
//             (for finding what bounds a page that reads so).
// Message out: {ms, size, writeMs} | {error}
//   ms from the message to the handle closed, writeMs of it in write()
'use strict';

const BLOCK = 4 * 1024 * 1024;
const SLICE = 32 * 1024 * 1024;

// Reads `file` from its start: each fill() gives its next BLOCK bytes (or
// what is left), in a buffer that the next fill() may use again.
function blockReader(file, mode) {
  if (mode === 'stream') {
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
  const chunks = mode === 'slices' ? sliceChunks(file) : streamChunks(file);
  const block = new Uint8Array(BLOCK);
  let chunk = new Uint8Array(0);
  let used = 0;
  return {
    fill: async () => {
      let filled = 0;
      while (filled < BLOCK) {
        if (used === chunk.length) {
          const next = await chunks.next();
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
  const reader = new FileReaderSync();
  for (let at = 0; at < file.size; at += SLICE) {
    yield new Uint8Array(reader.readAsArrayBuffer(
        file.slice(at, Math.min(file.size, at + SLICE))));
  }
}

async function floorRun({longFile, shortFile, store, mode}) {
  const root = await navigator.storage.getDirectory();
  const handle = await root.getFileHandle(store, {create: true});
  const access = await handle.createSyncAccessHandle();
  try {
    access.truncate(0);
    const long = blockReader(longFile, mode);
    const short = blockReader(shortFile, mode);
    const empty = Promise.resolve(new Uint8Array(0));
    let at = 0;
    let shortRead = 0;
    let writeMs = 0;
    for (;;) {
      // The next block of each input, both read at once.
      const [block, shortBlock] = await Promise.all([
        long.fill(), shortRead < shortFile.size ? short.fill() : empty]);
      shortRead += shortBlock.length;
      if (block.length === 0) break;
      const start = performance.now();
      for (let done = 0; done < block.length;) {
        done += access.write(block.subarray(done), {at: at + done});
      }
      writeMs += performance.now() - start;
      at += block.length;
    }
    if (at !== longFile.size || shortRead !== shortFile.size) {
      throw new Error('read ' + at + ' and ' + shortRead + ' bytes');
    }
    return {size: access.getSize(), writeMs};
  } finally {
    access.close();
  }
}

self.onmessage = async (event) => {
  const start = performance.now();
  try {
    const {size, writeMs} = await floorRun(event.data);
    self.postMessage({ms: performance.now() - start, size, writeMs});
  } catch (e) {
    self.postMessage({error: String(e && e.message || e)});
  }
};
