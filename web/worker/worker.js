// The merge, away from the page's thread. duvox (WebAssembly) runs here on
// the user's two files, which it reads a window at a time, and hands its
// output as it goes to a sink (sinks.js): the origin-private file
// system through a synchronous access handle or a writable stream, or,
// where a browser offers a page no storage, memory up to a limit. The page
// only ever sees texts, figures and, at the end, the finished file.
//
// The messages it takes and sends are in messages.js; the picture it makes
// after a merge (its envelope gathered from the output's writes as they
// pass) is pictureGather.js's. duvox's file system is fsLibrary.js (inside
// duvox.js), which reads the inputs through read.js's open() and writes
// through the sinks of sinks.js. The inputs are read in a Worker of their
// own (reader.js), which the page starts beside this one (INIT's `reader`)
// and whose messages it passes on (READING): see read.js for why. It knows
// no option of duvox's: a run's options pass through to duvox as they are.
import {MSG} from '../shared/messages.js';
import {sleep} from '../shared/common.js';
import {alignGet, alignNoteGet, mainRun, missesReasonGet, planGet, rateNoteGet,
        reasonGet} from './calls.js';
import * as Picture from './pictureGather.js';
import * as Read from './read.js';
import * as Sinks from './sinks.js';
import * as Ways from './ways.js';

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
    modulePromise = import('./duvox.js').then((loaded) => loaded.default({
      duvoxConsole: (stream, bytes) => {
        if (!muted) post({type: MSG.TEXT, id: runId, stream, text: decoder.decode(bytes)});
      },
      duvoxProgress: (line, done, total, analysis) => {
        post({type: MSG.PROGRESS, id: runId, line: decoder.decode(line), done, total,
              analysis: !!analysis});
      },
      // What reaches the C streams instead of the page's console (nothing,
      // as long as every text can be shown).
      print: (text) => {
        if (!muted) post({type: MSG.TEXT, id: runId, stream: 1, text: text + '\n'});
      },
      printErr: (text) => {
        if (!muted) post({type: MSG.TEXT, id: runId, stream: 2, text: text + '\n'});
      },
    }));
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

// duvox's calls that write a report the page does not show (the picture's
// plan, the question whether a switch left off would take a pair).
async function quietly(call) {
  muted = true;
  try {
    return await call();
  } finally {
    muted = false;
  }
}

// The sink this run's output goes to, in the way this browser writes best.
async function sinkOpen(store) {
  let sink;
  if (ways.write === 'memory') {
    sink = Sinks.memory(memoryLimit());
  } else {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle(store, {create: true});
    const getFile = () => handle.getFile();
    if (ways.write === 'access') {
      sink = Sinks.access(await handle.createSyncAccessHandle(), getFile);
    } else {
      sink = Sinks.writable(await handle.createWritable(), getFile,
                                      WRITABLE_QUEUE);
    }
  }
  if (settings.test.fault === 'die' || settings.test.fault === 'hang') {
    const faults = await import('../test/testFaults.js');
    faults.set(sink, settings.test.fault, FAULT_AFTER);
  }
  return sink;
}

// The sink `sink` with the picture's envelope gathered from each write
// (`gathering`: see pictureGather.js) once the write has taken the bytes.
function sinkTap(sink, gathering) {
  const write = sink.write;
  sink.write = function(bytes, at) {
    const written = write.call(this, bytes, at);
    gathering.write(bytes.subarray(0, written), at);
    return written;
  };
  return sink;
}

async function run({id, in1, in2, outName, store, options = [], suggest = []}) {
  const M = await moduleGet();
  runId = id;
  const gathering = Picture.gather();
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
  let seconds = null;
  let notes = [];
  let alignment = null;
  let takenWith = null;
  let reason = null;
  try {
    M.FS.mkdir(dir);
    const mounted = M.FS.mount(M.PAGEFS, {
      inputs: [{name: names[0], file: in1}, {name: names[1], file: in2}],
      output: sink,
      read: ways.read,
      reader,
      open: Read.open,
    }, dir);
    state = mounted.mount.state;
    M.FS.chdir(dir);
    status = await mainRun(M, options.concat([names[0], names[1], outName]));
    if (status !== 0) reason = reasonGet(M);
    if (status === 0 && state.outputCreated) {
      try {
        output = await sink.finish();
      } catch (e) {
        // duvox has closed its output, but the browser would not give it
        // back: nothing is offered.
        Sinks.fail(sink, e);
      }
      if (output) {
        try {
          const plan = await quietly(() => planGet(M, names, options));
          // The output's length, as the plan has it (frames at the
          // longer input's rate).
          if (plan) seconds = plan.frames / plan.inputs[plan.longer - 1].rate;
          alignment = alignGet(M);
          notes = [alignNoteGet(M, plan), rateNoteGet(M, plan)].filter(Boolean);
          picture = await Picture.make(plan, names, [in1, in2], output,
                                       gathering.overview(output.size));
        } catch (e) {
          picture = null;  // a picture is not worth failing a merge for
        }
      }
    } else if (status !== 0 && suggest.length && !state.outputCreated && !state.error) {
      // Refused for what the files hold, and taken with the switches left
      // off: the page says which would take it.
      const widened = options.concat(suggest);
      takenWith = await quietly(async () => !(await planGet(M, names, options)) &&
                                             !!(await planGet(M, names, widened)))
          .then((taken) => (taken ? suggest : null), () => null);
      // Then what is in the files that duvox's options left out, rather
      // than its refusal of the first it met (which calls a 24-bit file
      // "not PCM", and says nothing of the other input).
      if (takenWith) {
        const misses = await quietly(() => missesReasonGet(M, names, options)).catch(() => null);
        if (misses) reason = misses;
      }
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
        output, picture, seconds, notes, alignment, takenWith,
        // A file the browser would not read or write is said by the page
        // itself, more exactly than duvox can.
        reason: state.error || failure ? null : reason});
}

// The reading Worker's messages, as read.js's remote() takes them:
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
  const client = Read.remote(readerPort);
  reader = client;
  const answered = await Promise.race([client.ready, sleep(READER_WAIT).then(() => false)]);
  if (!answered && reader === client) reader = null;
}

async function start(joining) {
  const missing = unsupported();
  if (missing) {
    post({type: MSG.UNSUPPORTED, what: missing});
    return;
  }
  const force = settings.force;
  const found = {read: Ways.readWay(), write: await Ways.writeWay(settings.probe)};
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
