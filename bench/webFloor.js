// The browser's floor for a merge: what the page's merge could not beat
// whatever it did inside. It reads both inputs once with File.stream(),
// side by side as a merge does, and writes as many bytes as the output has
// (the longer input's own bytes) to the origin-private file system through
// a synchronous access handle, in blocks. No sample is looked at. It does
// not call flush(): Chromium's close() puts the file on the disk anyway
// when it was not flushed, which costs as much as the page's flush().
//
// Served by bench/web.py beside the site and started from the page as a
// Worker of its own (the page's Content-Security-Policy allows only Workers
// of the same origin).
//
// Message in:  {longFile, shortFile, store, mode}
//   mode 'stream' (the floor) or 'slices': the inputs read instead with
//   File.slice and FileReaderSync in slices of SLICE bytes, one at a time,
//   as the page does (for finding what bounds the page).
// Message out: {ms, size, writeMs} | {error}
//   ms from the message to the handle closed, writeMs of it in write()
'use strict';

const BLOCK = 4 * 1024 * 1024;
const SLICE = 32 * 1024 * 1024;

// Chunks of a File from its stream, as they come.
async function* streamChunks(file) {
  const reader = file.stream().getReader();
  for (;;) {
    const {done, value} = await reader.read();
    if (done) return;
    yield value;
  }
}

// Slices of a File, each read whole before the next is asked for.
async function* sliceChunks(file) {
  const reader = new FileReaderSync();
  for (let at = 0; at < file.size; at += SLICE) {
    yield new Uint8Array(reader.readAsArrayBuffer(
        file.slice(at, Math.min(file.size, at + SLICE))));
  }
}

async function floorRun({longFile, shortFile, store, mode}) {
  const chunks = mode === 'slices' ? sliceChunks : streamChunks;
  const root = await navigator.storage.getDirectory();
  const handle = await root.getFileHandle(store, {create: true});
  const access = await handle.createSyncAccessHandle();
  try {
    access.truncate(0);
    const block = new Uint8Array(BLOCK);
    let fill = 0;
    let at = 0;
    const shortChunks = chunks(shortFile);
    let shortRead = 0;
    let shortDone = false;
    let writeMs = 0;
    const blockWrite = () => {
      let done = 0;
      const start = performance.now();
      while (done < fill) {
        done += access.write(block.subarray(done, fill), {at: at + done});
      }
      writeMs += performance.now() - start;
      at += fill;
      fill = 0;
      // Keep the shorter input level with the output, as a merge reads it.
      return (async () => {
        while (!shortDone && shortRead < at) {
          const next = await shortChunks.next();
          if (next.done) shortDone = true;
          else shortRead += next.value.length;
        }
      })();
    };
    for await (const chunk of chunks(longFile)) {
      let used = 0;
      while (used < chunk.length) {
        const n = Math.min(BLOCK - fill, chunk.length - used);
        block.set(chunk.subarray(used, used + n), fill);
        fill += n;
        used += n;
        if (fill === BLOCK) await blockWrite();
      }
    }
    if (fill > 0) await blockWrite();
    while (!shortDone) {
      const next = await shortChunks.next();
      if (next.done) shortDone = true;
      else shortRead += next.value.length;
    }
    if (shortRead !== shortFile.size) throw new Error('short read');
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
