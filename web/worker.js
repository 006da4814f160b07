// The merge, away from the page's thread. duvox (WebAssembly) runs here on
// the user's two files, which it reads a window at a time, and hands its
// output as it goes to a sink (see pageFs.js): the origin-private file
// system through a synchronous access handle or a writable stream, or,
// where a browser offers a page no storage, memory up to a limit. The page
// only ever sees texts, figures and, at the end, the finished file.
//
// Messages in:  {type: 'init', force: {read, write}, test: {fault, memoryLimit},
//                 probe: the name its probe of the ways to write starts with}
//                 once, first; `force` and `test` come from test-only
//                 switches of the page
//               {type: 'run', id, in1, in2, outName, store}
// Messages out: {type: 'ready', ways: {read, write}, memoryLimit}
//               {type: 'unsupported', what}
//               {type: 'text', id, stream, text}   a text as duvox wrote it
//               {type: 'progress', id, line, done, total}
//               {type: 'end', id, status, outputCreated, quotaExceeded, error,
//                output, picture}      output: the finished file, or null
//               {type: 'fault', id, message}        duvox itself failed
'use strict';

importScripts('pageWays.js');

const decoder = new TextDecoder();  // the texts come as a UTF-8 terminal's
let muted = false;                  // the picture's inspections say nothing
let modulePromise = null;
let runs = 0;
let runId = null;                   // the run the texts and progress belong to
let settings = {force: {}, test: {}};
let ways = null;

// The largest output the memory sink holds. The browser keeps it as Blobs,
// apart from the Worker's heap, but in memory all the same: a phone's tab
// that took more would be closed.
const MEMORY_LIMIT = 512 * 1024 * 1024;
// Bytes a writable stream may have on their way before duvox waits.
const WRITABLE_QUEUE = 8 * 1024 * 1024;
// Where a test's fault strikes: this many bytes into the output.
const FAULT_AFTER = 1024 * 1024;

function post(message) {
  self.postMessage(message);
}

function errorText(e) {
  return String(e && e.message || e);
}

function unsupported() {
  if (typeof WebAssembly !== 'object') return 'WebAssembly';
  if (typeof Blob !== 'function' || typeof Blob.prototype.slice !== 'function') {
    return 'Blob.slice';
  }
  return null;
}

function memoryLimit() {
  return settings.test.memoryLimit || MEMORY_LIMIT;
}

function moduleGet() {
  if (!modulePromise) {
    importScripts('duvox.js');
    modulePromise = self.duvoxCreate({
      duvoxConsole: (stream, bytes) => {
        if (!muted) post({type: 'text', id: runId, stream, text: decoder.decode(bytes)});
      },
      duvoxProgress: (line, done, total) => {
        post({type: 'progress', id: runId, line: decoder.decode(line), done, total});
      },
      // What reaches the C streams instead of the page's console (nothing,
      // as long as every text can be shown).
      print: (text) => {
        if (!muted) post({type: 'text', id: runId, stream: 1, text: text + '\n'});
      },
      printErr: (text) => {
        if (!muted) post({type: 'text', id: runId, stream: 2, text: text + '\n'});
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
// exit status. Reads and writes may sleep in between (see pageFs.js).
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
async function pictureMake(M, names, files, output) {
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
  const read = async (file, offset, frames) => {
    if (frames <= 0) return new Uint8Array(0);
    return new Uint8Array(await file.slice(offset, offset + frames * frameBytes).arrayBuffer());
  };
  return {
    rate: long.rate, bits: long.bits, start, end, cut, total,
    longName: secondLonger ? names[1] : names[0],
    shortName: secondLonger ? names[0] : names[1],
    long: samplesGet(await read(longFile, long.dataOffset + start * frameBytes,
                                end - start), long.bits),
    short: samplesGet(await read(shortFile, short.dataOffset + start * frameBytes,
                                 Math.min(end, cut) - start), long.bits),
    out: samplesGet(await read(output, 44 + start * frameBytes, end - start), long.bits),
  };
}

// The sink this run's output goes to, in the way this browser writes best.
async function sinkOpen(M, store) {
  let sink;
  if (ways.write === 'memory') {
    sink = M.PAGEFS.memorySink(memoryLimit());
  } else {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(store, {create: true});
    const getFile = () => handle.getFile();
    if (ways.write === 'access') {
      sink = M.PAGEFS.accessSink(await handle.createSyncAccessHandle(), getFile);
    } else {
      sink = M.PAGEFS.writableSink(await handle.createWritable(), getFile,
                                   WRITABLE_QUEUE);
    }
  }
  if (settings.test.fault) {
    M.PAGEFS.faultSet(sink, settings.test.fault, FAULT_AFTER);
  }
  return sink;
}

async function run({id, in1, in2, outName, store}) {
  const M = await moduleGet();
  runId = id;
  const sink = await sinkOpen(M, store);
  const names = inputNames(in1.name, in2.name);
  const dir = '/run' + (++runs);
  let status = -1;
  let state = {};
  let output = null;
  let picture = null;
  let error = null;
  try {
    M.FS.mkdir(dir);
    const mounted = M.FS.mount(M.PAGEFS, {
      inputs: [{name: names[0], file: in1}, {name: names[1], file: in2}],
      output: sink,
      read: ways.read,
    }, dir);
    state = mounted.mount.state;
    M.FS.chdir(dir);
    status = await mainRun(M, [names[0], names[1], outName]);
    if (status === 0 && state.outputCreated) {
      try {
        output = await sink.finish();
      } catch (e) {
        // duvox has closed its output, but the browser would not keep it:
        // nothing is offered.
        error = errorText(e);
      }
      if (output) {
        try {
          picture = await pictureMake(M, names, [in1, in2], output);
        } catch (e) {
          picture = null;  // a picture is not worth failing a merge for
        }
      }
    }
  } finally {
    if (!output) sink.abandon();
    try {
      M.FS.chdir('/');
      M.FS.unmount(dir);
      M.FS.rmdir(dir);
    } catch (e) {
      // the next run takes another folder
    }
  }
  const failure = sink.failure;
  post({type: 'end', id, status, outputCreated: !!state.outputCreated,
        quotaExceeded: !!(failure && failure.quota),
        error: state.error || error || (failure && !failure.quota ? failure.message : null),
        output, picture});
}

async function start() {
  const missing = unsupported();
  if (missing) {
    post({type: 'unsupported', what: missing});
    return;
  }
  const force = settings.force;
  const found = {read: self.duvoxWays.readWay(),
                 write: await self.duvoxWays.writeWay(settings.probe)};
  ways = {read: force.read || found.read, write: force.write || found.write};
  await moduleGet();
  post({type: 'ready', ways,
        memoryLimit: ways.write === 'memory' ? memoryLimit() : null});
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === 'init') {
    settings = {force: message.force || {}, test: message.test || {},
                probe: message.probe || 'duvox-probe-'};
    start().catch((e) => post({type: 'fault', id: null, message: errorText(e)}));
    return;
  }
  if (message.type !== 'run') return;
  try {
    await run(message);
  } catch (e) {
    // duvox aborted or the storage failed: this Worker is not to be
    // trusted with another run; the page starts a new one.
    post({type: 'fault', id: message.id, message: errorText(e)});
  }
};
