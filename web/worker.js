// The merge, away from the page's thread. duvox (WebAssembly) runs here on
// the user's two files, which it reads a window at a time, and hands its
// output as it goes to a sink (pageFsSinks.js): the origin-private file
// system through a synchronous access handle or a writable stream, or,
// where a browser offers a page no storage, memory up to a limit. The page
// only ever sees texts, figures and, at the end, the finished file.
//
// The messages it takes and sends are in messages.js; the picture it makes
// after a merge (its envelope gathered from the output's writes as they
// pass) is picture.js's. duvox's file system is pageFs.js (inside
// duvox.js), which reads the inputs with pageFsRead.js and writes through
// the sinks of pageFsSinks.js; both load before duvox.js. The inputs are
// read in a Worker of their own (pageReader.js), which the page starts
// beside this one (INIT's `reader`) and whose messages it passes on
// (READING): see pageFsRead.js for why.
'use strict';

importScripts('messages.js', 'common.js', 'picture.js', 'pageWays.js',
              'pageFsRead.js', 'pageFsSinks.js');

const MSG = self.duvoxMessages;

const decoder = new TextDecoder();  // the texts come as a UTF-8 terminal's
let muted = false;                  // the picture's inspections say nothing
let modulePromise = null;
let runs = 0;
let runId = null;                   // the run the texts and progress belong to
let settings = {force: {}, test: {}};
let ways = null;
let reader = null;                  // the reading Worker's side here, or null (read here)

// The largest output the memory sink holds. The browser keeps it as Blobs,
// apart from the Worker's heap, but in memory all the same: a phone's tab
// that took more would be closed.
const MEMORY_LIMIT = 512 * 1024 * 1024;
// Bytes a writable stream may have on their way before duvox waits.
const WRITABLE_QUEUE = 8 * 1024 * 1024;
// Where a test's fault strikes: this many bytes into the output.
const FAULT_AFTER = 1024 * 1024;
// How long the reading Worker may take to answer before the inputs are
// read here instead.
const READER_WAIT = 10000;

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
        if (!muted) post({type: MSG.TEXT, id: runId, stream, text: decoder.decode(bytes)});
      },
      duvoxProgress: (line, done, total) => {
        post({type: MSG.PROGRESS, id: runId, line: decoder.decode(line), done, total});
      },
      // What reaches the C streams instead of the page's console (nothing,
      // as long as every text can be shown).
      print: (text) => {
        if (!muted) post({type: MSG.TEXT, id: runId, stream: 1, text: text + '\n'});
      },
      printErr: (text) => {
        if (!muted) post({type: MSG.TEXT, id: runId, stream: 2, text: text + '\n'});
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

// What one input is, for the picture: duvox's own inspection in the mode
// the run had (anyPcm: --any-pcm), with the report it writes left unshown.
async function infoGet(M, name, anyPcm) {
  const fields = M._malloc(6 * 8);
  const strings = cStrings(M, [name]);
  try {
    muted = true;
    const status = await M.ccall('duvoxInfoGet', 'number',
                                 ['number', 'number', 'number'],
                                 [strings.pointers[0], fields, anyPcm ? 1 : 0],
                                 {async: true});
    if (status !== 0) return null;
    const f = M.HEAPF64.subarray(fields / 8, fields / 8 + 6);
    return {dataOffset: f[0], dataSize: f[1], bits: f[2], rate: f[3],
            channels: f[4], sampleFormat: f[5]};
  } finally {
    muted = false;
    strings.free();
    M._free(fields);
  }
}

// Whether --any-pcm would take the pair `names` that the plain mode refused
// for what the files hold (the reports it writes left unshown).
async function anyPcmTakes(M, names) {
  const strings = cStrings(M, names);
  try {
    muted = true;
    return await M.ccall('duvoxAnyPcmTakes', 'number', ['number', 'number'],
                         strings.pointers, {async: true}) === 1;
  } finally {
    muted = false;
    strings.free();
  }
}

// Why duvox's last run ended without an output, in plain words:
// {ja, en}, or null after a merge that went through. Asked straight after
// the run: the inspections that follow record reasons of their own.
function reasonGet(M) {
  const line = (lang) => M.ccall('duvoxReasonGet', 'string', ['number'], [lang]);
  const ja = line(0);
  return ja ? {ja, en: line(1)} : null;
}

// The sink this run's output goes to, in the way this browser writes best.
async function sinkOpen(store) {
  let sink;
  if (ways.write === 'memory') {
    sink = self.duvoxSinks.memory(memoryLimit());
  } else {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(store, {create: true});
    const getFile = () => handle.getFile();
    if (ways.write === 'access') {
      sink = self.duvoxSinks.access(await handle.createSyncAccessHandle(), getFile);
    } else {
      sink = self.duvoxSinks.writable(await handle.createWritable(), getFile,
                                      WRITABLE_QUEUE);
    }
  }
  if (settings.test.fault === 'die' || settings.test.fault === 'hang') {
    importScripts('testFaults.js');
    self.duvoxTestFaults.set(sink, settings.test.fault, FAULT_AFTER);
  }
  return sink;
}

// The sink `sink` with the picture's envelope gathered from each write
// (`gathering`: see picture.js) once the write has taken the bytes.
function sinkTap(sink, gathering) {
  const write = sink.write;
  sink.write = function(bytes, at) {
    const written = write.call(this, bytes, at);
    gathering.write(bytes.subarray(0, written), at);
    return written;
  };
  return sink;
}

async function run({id, in1, in2, outName, store, anyPcm}) {
  const M = await moduleGet();
  runId = id;
  const gathering = self.duvoxPicture.gather();
  let sink;
  try {
    sink = sinkTap(await sinkOpen(store), gathering);
  } catch (e) {
    // The storage would not make the output (no room, or no way): duvox
    // does not run.
    post({type: MSG.END, id, status: null, outputCreated: false,
          quotaExceeded: !!(e && e.name === 'QuotaExceededError'), error: errorText(e),
          output: null, picture: null});
    return;
  }
  const names = inputNames(in1.name, in2.name);
  const dir = '/run' + (++runs);
  let status = -1;
  let state = {};
  let output = null;
  let picture = null;
  let takes = false;
  let reason = null;
  try {
    M.FS.mkdir(dir);
    const mounted = M.FS.mount(M.PAGEFS, {
      inputs: [{name: names[0], file: in1}, {name: names[1], file: in2}],
      output: sink,
      read: ways.read,
      reader,
    }, dir);
    state = mounted.mount.state;
    M.FS.chdir(dir);
    const options = anyPcm ? ['--any-pcm'] : [];
    status = await mainRun(M, options.concat([names[0], names[1], outName]));
    if (status !== 0) reason = reasonGet(M);
    if (status === 0 && state.outputCreated) {
      try {
        output = await sink.finish();
      } catch (e) {
        // duvox has closed its output, but the browser would not give it
        // back: nothing is offered.
        self.duvoxSinks.fail(sink, e);
      }
      if (output) {
        try {
          picture = await self.duvoxPicture.make((name) => infoGet(M, name, anyPcm), names,
                                                  [in1, in2], output,
                                                  gathering.overview(output.size));
        } catch (e) {
          picture = null;  // a picture is not worth failing a merge for
        }
      }
    } else if (status !== 0 && !anyPcm && !state.outputCreated && !state.error) {
      takes = await anyPcmTakes(M, names).catch(() => false);
    }
  } finally {
    if (!output) sink.abandon();
    if (reader) reader.release();
    try {
      M.FS.chdir('/');
      M.FS.unmount(dir);
      M.FS.rmdir(dir);
    } catch (e) {
      // the next run takes another folder
    }
  }
  const failure = sink.failure;
  post({type: MSG.END, id, status, outputCreated: !!state.outputCreated,
        quotaExceeded: !!(failure && failure.quota),
        error: state.error || (failure && !failure.quota ? failure.message : null),
        output, picture, anyPcmTakes: takes,
        // A file the browser would not read or write is said by the page
        // itself, more exactly than duvox can.
        reason: state.error || failure ? null : reason});
}

// The reading Worker's messages, as pageFsRead.js's remote() takes them:
// they come and go through the page.
const readerPort = {
  onmessage: null,
  postMessage(m, transfer) {
    self.postMessage({type: MSG.READING, m}, transfer || []);
  },
};

// Joins the reading Worker: `reader` is its side here from now on, unless
// it fails or does not answer in time (the inputs are then read here). No
// run comes before this Worker is ready.
async function readerJoin() {
  const client = self.duvoxRead.remote(readerPort);
  reader = client;
  const answered = await Promise.race([
    client.ready, self.duvoxCommon.sleep(READER_WAIT).then(() => false)]);
  if (!answered && reader === client) reader = null;
}

async function start(joining) {
  const missing = unsupported();
  if (missing) {
    post({type: MSG.UNSUPPORTED, what: missing});
    return;
  }
  const force = settings.force;
  const found = {read: self.duvoxWays.readWay(),
                 write: await self.duvoxWays.writeWay(settings.probe)};
  ways = {read: force.read || found.read, write: force.write || found.write};
  // The reading Worker answers while the module loads.
  await moduleGet();
  await joining;
  ways.reader = reader ? 'worker' : 'here';
  post({type: MSG.READY, ways,
        memoryLimit: ways.write === 'memory' ? memoryLimit() : null});
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message.type === MSG.INIT) {
    settings = {force: message.force || {}, test: message.test || {},
                probe: message.probe || 'duvox-probe-'};
    // (Joined at once: its first answer may come before anything else.)
    const joining = message.reader ? readerJoin() : null;
    start(joining).catch((e) => post({type: MSG.FAULT, id: null, message: errorText(e)}));
    return;
  }
  if (message.type === MSG.READING) {
    if (readerPort.onmessage) readerPort.onmessage({data: message.m});
    return;
  }
  if (message.type === MSG.READER_FAILED) {
    // The run under way fails to read; the next ones read here.
    const failed = reader;
    reader = null;
    if (failed) failed.fail('the reading Worker failed: ' + message.message);
    return;
  }
  if (message.type !== MSG.RUN) return;
  try {
    await run(message);
  } catch (e) {
    // duvox aborted or the storage failed: this Worker is not to be
    // trusted with another run; the page starts a new one.
    post({type: MSG.FAULT, id: message.id, message: errorText(e)});
  }
};
