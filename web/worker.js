// The merge, away from the page's thread. duvox (WebAssembly) runs here on
// the user's two files, which it reads in slices, and writes its output as
// it goes to the origin-private file system through a synchronous access
// handle (a Worker-only API). The page only ever sees texts, figures and,
// at the end, the finished file.
//
// Messages in:  {type: 'run', in1, in2, outName, store}
// Messages out: {type: 'ready'} | {type: 'unsupported', what}
//               {type: 'text', stream, text}   a text as duvox wrote it
//               {type: 'progress', line, done, total}
//               {type: 'end', status, outputCreated, quotaExceeded, error,
//                picture}
//               {type: 'fault', message}        duvox itself failed
'use strict';

const decoder = new TextDecoder();  // the texts come as a UTF-8 terminal's
let muted = false;                  // the picture's inspections say nothing
let modulePromise = null;
let runs = 0;

function post(message) {
  self.postMessage(message);
}

function unsupported() {
  if (typeof WebAssembly !== 'object') return 'WebAssembly';
  if (typeof FileReaderSync !== 'function') return 'FileReaderSync';
  try {
    new Blob([]).stream().getReader({mode: 'byob'}).releaseLock();
  } catch (e) {
    return 'File.stream() with a byte reader';
  }
  if (!self.navigator || !navigator.storage ||
      typeof navigator.storage.getDirectory !== 'function') {
    return 'navigator.storage.getDirectory (origin-private file system)';
  }
  if (typeof FileSystemFileHandle !== 'function' ||
      typeof FileSystemFileHandle.prototype.createSyncAccessHandle !== 'function') {
    return 'FileSystemFileHandle.createSyncAccessHandle';
  }
  return null;
}

function moduleGet() {
  if (!modulePromise) {
    importScripts('duvox.js');
    modulePromise = self.duvoxCreate({
      duvoxConsole: (stream, bytes) => {
        if (!muted) post({type: 'text', stream, text: decoder.decode(bytes)});
      },
      duvoxProgress: (line, done, total) => {
        post({type: 'progress', line: decoder.decode(line), done, total});
      },
      // What reaches the C streams instead of the page's console (nothing,
      // as long as every text can be shown).
      print: (text) => {
        if (!muted) post({type: 'text', stream: 1, text: text + '\n'});
      },
      printErr: (text) => {
        if (!muted) post({type: 'text', stream: 2, text: text + '\n'});
      },
    });
  }
  return modulePromise;
}

// The names duvox is given: the files' own names. Two files of the same
// name (from two folders) cannot sit side by side, so each then gets a
// folder of its own, named after its place on the command line.
function inputNames(name1, name2) {
  if (name1 !== name2) return [name1, name2];
  return ['1/' + name1, '2/' + name2];
}

// Strings for a call into duvox, in its memory until `free` is called.
function cStrings(M, strings) {
  const encoder = new TextEncoder();
  const pointers = strings.map((text) => {
    const bytes = encoder.encode(text + '\0');
    const at = M._malloc(bytes.length);
    M.HEAPU8.set(bytes, at);
    return at;
  });
  return {pointers, free: () => pointers.forEach((at) => M._free(at))};
}

// Runs duvox's main on `args` as the console runs it; resolves to its
// exit status. Reads may sleep in between (see pageFs.js).
async function mainRun(M, args) {
  const strings = cStrings(M, ['duvox'].concat(args));
  const argv = M._malloc(4 * (strings.pointers.length + 1));
  try {
    strings.pointers.forEach((at, i) => {
      M.HEAPU32[argv / 4 + i] = at;
    });
    M.HEAPU32[argv / 4 + strings.pointers.length] = 0;
    return await M.ccall('main', 'number', ['number', 'number'],
                         [strings.pointers.length, argv], {async: true});
  } finally {
    M._free(argv);
    strings.free();
  }
}

// What one input is, for the picture: duvox's own inspection, with the
// report it writes left unshown.
async function infoGet(M, name) {
  const fields = M._malloc(5 * 8);
  const strings = cStrings(M, [name]);
  try {
    muted = true;
    const status = await M.ccall('duvoxInfoGet', 'number', ['number', 'number'],
                                 [strings.pointers[0], fields], {async: true});
    if (status !== 0) return null;
    const f = M.HEAPF64.subarray(fields / 8, fields / 8 + 5);
    return {dataOffset: f[0], dataSize: f[1], bits: f[2], rate: f[3],
            channels: f[4]};
  } finally {
    muted = false;
    strings.free();
    M._free(fields);
  }
}

// Samples as numbers from -1 to 1, both channels, from `bytes`.
function samplesGet(bytes, bits) {
  const frameBytes = bits / 4;
  const frames = Math.floor(bytes.length / frameBytes);
  const left = new Float32Array(frames);
  const right = new Float32Array(frames);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let i = 0; i < frames; i++) {
    const at = i * frameBytes;
    if (bits === 8) {
      left[i] = (view.getUint8(at) - 128) / 128;
      right[i] = (view.getUint8(at + 1) - 128) / 128;
    } else {
      left[i] = view.getInt16(at, true) / 32768;
      right[i] = view.getInt16(at + 2, true) / 32768;
    }
  }
  return [left, right];
}

// The samples of both inputs and of the output around the moment the
// shorter input ends (20 ms), read back from the files themselves.
async function pictureMake(M, names, files, access) {
  const a = await infoGet(M, names[0]);
  const b = await infoGet(M, names[1]);
  if (!a || !b) return null;
  const secondLonger = b.dataSize > a.dataSize;
  const long = secondLonger ? b : a;
  const short = secondLonger ? a : b;
  const longFile = secondLonger ? files[1] : files[0];
  const shortFile = secondLonger ? files[0] : files[1];
  const frameBytes = long.bits / 4;
  const total = Math.floor(long.dataSize / frameBytes);
  const cut = Math.floor(short.dataSize / frameBytes);
  const half = Math.max(1, Math.round(long.rate / 100));
  const start = Math.max(0, Math.min(cut, total) - half);
  const end = Math.min(total, start + 2 * half);
  const reader = new FileReaderSync();
  const read = (file, offset, frames) => {
    if (frames <= 0) return new Uint8Array(0);
    return new Uint8Array(reader.readAsArrayBuffer(
        file.slice(offset, offset + frames * frameBytes)));
  };
  const outBytes = new Uint8Array((end - start) * frameBytes);
  access.read(outBytes, {at: 44 + start * frameBytes});
  return {
    rate: long.rate, bits: long.bits, start, end, cut, total,
    longName: secondLonger ? names[1] : names[0],
    shortName: secondLonger ? names[0] : names[1],
    long: samplesGet(read(longFile, long.dataOffset + start * frameBytes,
                          end - start), long.bits),
    short: samplesGet(read(shortFile, short.dataOffset + start * frameBytes,
                           Math.min(end, cut) - start), long.bits),
    out: samplesGet(outBytes, long.bits),
  };
}

async function run({in1, in2, outName, store}) {
  const M = await moduleGet();
  const root = await navigator.storage.getDirectory();
  const fileHandle = await root.getFileHandle(store, {create: true});
  const access = await fileHandle.createSyncAccessHandle();
  const names = inputNames(in1.name, in2.name);
  const dir = '/run' + (++runs);
  let status = -1;
  let state = {};
  let picture = null;
  try {
    access.truncate(0);
    M.FS.mkdir(dir);
    const mounted = M.FS.mount(M.PAGEFS, {
      inputs: [{name: names[0], file: in1}, {name: names[1], file: in2}],
      output: access,
    }, dir);
    state = mounted.mount.state;
    M.FS.chdir(dir);
    status = await mainRun(M, [names[0], names[1], outName]);
    access.flush();
    if (status === 0 && state.outputCreated) {
      try {
        picture = await pictureMake(M, names, [in1, in2], access);
      } catch (e) {
        picture = null;  // a picture is not worth failing a merge for
      }
    }
  } finally {
    access.close();
    try {
      M.FS.chdir('/');
      M.FS.unmount(dir);
      M.FS.rmdir(dir);
    } catch (e) {
      // the next run takes another folder
    }
  }
  post({type: 'end', status, outputCreated: !!state.outputCreated,
        quotaExceeded: !!state.quotaExceeded, error: state.error || null,
        picture});
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type !== 'run') return;
  try {
    await run(message);
  } catch (e) {
    // duvox aborted or the storage failed: this Worker is not to be
    // trusted with another run; the page starts a new one.
    post({type: 'fault', message: String(e && e.message || e)});
  }
};

const missing = unsupported();
if (missing) {
  post({type: 'unsupported', what: missing});
} else {
  moduleGet().then(() => post({type: 'ready'}),
                   (e) => post({type: 'fault', message: String(e && e.message || e)}));
}
