// The page's file system under node: its emscripten glue
// (web/worker/fsLibrary.js, inside duvox_pagefs.js), its reading
// (web/worker/read.js) and its sinks (web/worker/sinks.js), the last two
// imported here as the Worker imports them, with duvox called as the
// Worker calls it (web/worker/calls.js).
//
// Against the console tool: duvox built for node with that file system
// (duvox_pagefs.js) runs main once per case, as the page's Worker does, on
// inputs that are Blobs of files on disk, read through windows forced as small as 1, 7 and 64
// bytes and 4 KiB (and the page's own sizes), in each way the page can read
// (byte readers, the stream's chunks, slices), with the output kept in each
// kind of sink. Standard output and standard error (byte for byte, apart),
// the exit status and the output's bytes must be the console tool's on the
// same files under the same names. A read that sleeps while its window
// fills is run again from its start when duvox wakes: every byte must still
// come from where it was asked for, however the windows fall.
//
// Apart from duvox: the windows served over walks of reads that go on,
// jump into and past the window read ahead and back, while the reads
// ahead are still on their way; each sink's failures, as "storage ran
// out" or not; a writable stream's bytes on their way kept to its limit.
//
// Usage: node pagefs_test.mjs DUVOX_PAGEFS_JS DUVOX [SEED_DIR...]
//   DUVOX_PAGEFS_JS  build/web/web/duvox_pagefs.js
//   DUVOX            the console tool (a Linux build)
//   SEED_DIR         fuzz corpora: info/ (one file a case) and merge/ (two
//                    files in one: a 2-byte little-endian length, the first
//                    file, the second)
// Ends with "N passed, N failed"; exits 1 when a case failed.
import {spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {MessageChannel} from 'node:worker_threads';

const [modulePath, duvoxArg, ...seedDirs] = process.argv.slice(2);
const duvox = duvoxArg && path.resolve(duvoxArg);
if (!modulePath || !duvoxArg) {
  console.error('usage: node pagefs_test.mjs DUVOX_PAGEFS_JS DUVOX [SEED_DIR...]');
  process.exit(2);
}

// The page's reading, sinks and calls into duvox, the Worker's own modules.
const Read = await import('../../web/worker/read.js');
const Sinks = await import('../../web/worker/sinks.js');
const Calls = await import('../../web/worker/calls.js');

// The reading Worker's side and duvox's, joined as a Worker and the Worker
// that started it are: each message comes in a task of its own, and a
// buffer handed over is moved, leaving the sender's empty (a buffer used
// after it was given back reads as nothing). The inputs go over as they
// are (node cannot copy a Blob of a file on disk to another thread).
function readerPair() {
  const ends = [{}, {}];
  const deliver = (to, message, transfer = []) => {
    const data = {...message};
    for (const [key, value] of Object.entries(data)) {
      if (transfer.includes(value)) data[key] = structuredClone(value, {transfer: [value]});
    }
    setImmediate(() => to.onmessage({data}));
  };
  ends[0].postMessage = (message, transfer) => deliver(ends[1], message, transfer);
  ends[1].postMessage = (message, transfer) => deliver(ends[0], message, transfer);
  Read.serve(ends[0]);
  return Read.remote(ends[1]);
}
const reader = readerPair();

// ---- WAV files, built chunk by chunk

function le(value, bytes) {
  const out = Buffer.alloc(bytes);
  out.writeUIntLE(value, 0, bytes);
  return out;
}

function chunk(id, body, {pad = true, size} = {}) {
  const parts = [Buffer.from(id, 'latin1'), le(size ?? body.length, 4), body];
  if (pad && body.length % 2) parts.push(Buffer.alloc(1));
  return Buffer.concat(parts);
}

function fmt(bits = 16, {channels = 2, rate = 8000, tag = 1, extra = Buffer.alloc(0)} = {}) {
  const block = channels * bits / 8;
  return chunk('fmt ', Buffer.concat([le(tag, 2), le(channels, 2), le(rate, 4),
                                      le(rate * block, 4), le(block, 2), le(bits, 2), extra]));
}

// Frames whose every byte differs from its neighbours, so that a byte read
// from the wrong place shows.
function samples(frames, bits = 16, seed = 1) {
  const out = Buffer.alloc(frames * bits / 4);
  let value = seed * 7919;
  for (let i = 0; i < out.length; i++) {
    value = (value * 1103515245 + 12345) % 2147483648;
    out[i] = value >>> 16 & 0xff;
  }
  return out;
}

function riff(...chunks) {
  const body = Buffer.concat([Buffer.from('WAVE'), ...chunks]);
  return Buffer.concat([Buffer.from('RIFF'), le(body.length, 4), body]);
}

function stereo(frames, bits = 16, seed = 1) {
  return riff(fmt(bits), chunk('data', samples(frames, bits, seed)));
}

// `frames` frames, from frame `start`, of one made sound at 8 kHz (13 s at
// most): bursts of noise of their own loudness with pauses between them,
// as 16-bit mono samples times `gain`. Two recorders' files of one sound.
function bursts(start, frames, gain = 1) {
  let state = 12345n;
  const uniform = () => {
    state = (state * 6364136223846793005n + 1442695040888963407n) % (1n << 64n);
    return Number(state >> 11n) / 2 ** 53;
  };
  const level = [];
  while (level.length < 13 * 8000) {
    const loud = 0.2 + 0.8 * uniform();
    for (let n = Math.floor(800 + 3200 * uniform()); n > 0; n--) level.push(loud);
    for (let n = Math.floor(800 + 4000 * uniform()); n > 0; n--) level.push(0);
  }
  const out = Buffer.alloc(2 * frames);
  for (let i = 0; i < start + frames; i++) {
    const v = level[i] * (2 * uniform() - 1) * 0.6;
    if (i >= start) out.writeInt16LE(Math.round(gain * v * 32767), 2 * (i - start));
  }
  return riff(fmt(16, {channels: 1}), chunk('data', out));
}

// A junk chunk of `odd` bytes without its pad byte, first after the RIFF
// header: the next chunk's header starts at 20 + odd.
function padless(odd, ...rest) {
  return riff(chunk('junk', Buffer.alloc(odd, 0x4a), {pad: false}), ...rest);
}

// ---- the cases: [label, {name: bytes}, in1, in2, out]

function madeCases() {
  const cases = [];
  const add = (label, a, b) =>
    cases.push([label, {'a.wav': a, 'b.wav': b}, 'a.wav', 'b.wav', 'out.wav']);
  add('16-bit, first longer', stereo(3000, 16, 1), stereo(1000, 16, 2));
  add('8-bit, second longer', stereo(1234, 8, 3), stereo(5001, 8, 4));
  add('equal lengths', stereo(777, 16, 5), stereo(777, 16, 6));
  // The next chunk's header straddles the page's first 64 KiB window: it
  // starts 7 bytes before its end (the C library's buffered read then
  // asks for the caller's bytes and its own buffer in one call).
  const edge = 65536 - 7 - 20;
  add('header of fmt straddles 64 KiB', padless(edge, fmt(16), chunk('data', samples(900, 16, 7))),
      stereo(300, 16, 8));
  add('header of data straddles 64 KiB',
      riff(fmt(16), chunk('junk', Buffer.alloc(edge - 24, 0x4a), {pad: false}),
           chunk('data', samples(900, 16, 9))),
      stereo(2000, 16, 10));
  for (const shift of [-9, -8, -1, 0, 1]) {
    add(`pad-less junk of ${edge + shift} bytes`,
        padless(edge + shift, fmt(16), chunk('data', samples(500, 16, 11))),
        padless(edge - shift, fmt(16), chunk('data', samples(400, 16, 12))));
  }
  add('chunks in odd orders',
      riff(chunk('LIST', Buffer.from('INFOabc')), fmt(16, {extra: Buffer.alloc(2)}),
           chunk('fact', le(1, 4)), chunk('data', samples(700, 16, 13)),
           chunk('junk', Buffer.from('odd'), {pad: false})),
      riff(chunk('data', samples(300, 16, 14)), chunk('cue ', Buffer.from('xxxxx')), fmt(16)));
  add('data declared longer than the file',
      riff(fmt(16), chunk('data', samples(300), {size: 400000})), stereo(100));
  add('not stereo', riff(fmt(16, {channels: 1}), chunk('data', samples(100))), stereo(100));
  add('rates differ', stereo(100), riff(fmt(16, {rate: 11025}), chunk('data', samples(50))));
  add('no data', stereo(100), riff(fmt(16)));
  add('no WAVE', Buffer.from('this is a text file, not a sound\n'), stereo(100));
  add('empty', Buffer.alloc(0), stereo(100));
  return cases;
}

function seedCases() {
  const cases = [];
  const good = stereo(40, 16, 21);
  for (const dir of seedDirs) {
    for (const kind of ['info', 'merge']) {
      const folder = path.join(dir, kind);
      if (!fs.existsSync(folder)) continue;
      for (const name of fs.readdirSync(folder).sort()) {
        const data = fs.readFileSync(path.join(folder, name));
        const label = `${path.basename(dir)}/${kind}/${name}`;
        if (kind === 'info') {
          cases.push([label + ' first', {'x.wav': data, 'g.wav': good}, 'x.wav', 'g.wav', 'out.wav']);
          cases.push([label + ' second', {'g.wav': good, 'x.wav': data}, 'g.wav', 'x.wav', 'out.wav']);
        } else {
          let first = data.length >= 2 ? data[0] | data[1] << 8 : 0;
          const rest = data.subarray(Math.min(2, data.length));
          first = Math.min(first, rest.length);
          cases.push([label, {'in1.wav': rest.subarray(0, first), 'in2.wav': rest.subarray(first)},
                      'in1.wav', 'in2.wav', 'out.wav']);
        }
      }
    }
  }
  return cases;
}

// ---- the console tool

function consoleRun(folder, args) {
  const run = spawnSync(duvox, args, {cwd: folder});
  const out = path.join(folder, args[args.length - 1]);
  const output = run.status === 0 && fs.existsSync(out) ? fs.readFileSync(out) : null;
  if (fs.existsSync(out)) fs.rmSync(out);
  return {status: run.status === 255 ? -1 : run.status, stdout: run.stdout,
          stderr: run.stderr, output};
}

// ---- duvox on the page's file system

const require = createRequire(import.meta.url);
const streams = {1: [], 2: []};
const M = await require(path.resolve(modulePath))({
  // Given, not fetched: this emscripten fetches a file name when node has
  // fetch().
  wasmBinary: fs.readFileSync(path.resolve(modulePath).replace(/\.js$/, '.wasm')),
  stdout: (byte) => streams[1].push(byte & 0xff),
  stderr: (byte) => streams[2].push(byte & 0xff),
});
const PAGEFS = M.PAGEFS;

// main, as the Worker runs it; standard output is flushed after it (a
// pipe here, and main returns without the runtime's exit flushing it).
async function mainRun(args) {
  try {
    return await Calls.mainRun(M, args);
  } finally {
    M._fflush(0);
  }
}

// Sinks as the Worker makes them, over a file or memory of node's.
function sinkMake(kind, outPath, options = {}) {
  if (kind === 'memory') return Sinks.memory(options.limit ?? 1 << 30);
  const fd = fs.openSync(outPath, 'w+');
  const getFile = async () => {
    fs.closeSync(fd);
    return fs.openAsBlob(outPath);
  };
  // (`closeFull`: the storage finds it has no room as the output is
  // flushed or closed.)
  const full = () => Object.assign(new Error('the quota is used up'), {name: 'QuotaExceededError'});
  if (kind === 'access') {
    // What a synchronous access handle does, on a file of node's.
    return Sinks.access({
      write: (bytes, {at}) => fs.writeSync(fd, bytes, 0, bytes.length, at),
      truncate: (size) => fs.ftruncateSync(fd, size),
      flush: () => {
        if (options.closeFull) throw full();
        fs.fsyncSync(fd);
      },
      close: () => {},
    }, getFile);
  }
  // What a writable stream does: each write finishes later, or fails
  // (`failAfter`: a quota met that many bytes in).
  let written = 0;
  const later = () => new Promise((resolve) => setTimeout(resolve, 0));
  return Sinks.writable({
    write: async ({position, data}) => {
      await later();
      if (options.failAfter !== undefined && written + data.length > options.failAfter) {
        const e = new Error('the quota is used up');
        e.name = 'QuotaExceededError';
        throw e;
      }
      written += data.length;
      fs.writeSync(fd, data, 0, data.length, position);
    },
    truncate: async (size) => { await later(); fs.ftruncateSync(fd, size); },
    close: async () => {
      await later();
      if (options.closeFull) throw full();
    },
    abort: async () => {},
  }, getFile, options.queue ?? 1);
}

let runs = 0;

// One run of main on `files` in `folder`, as the Worker runs it.
async function pageRun(folder, inputs, outName,
                       {read, window, sink, remote, options = [], planned = false}) {
  const dir = '/run' + (++runs);
  const files = [];
  for (const name of inputs) {
    files.push(Object.assign(await fs.openAsBlob(path.join(folder, name)), {name}));
  }
  streams[1] = [];
  streams[2] = [];
  M.FS.mkdir(dir);
  const mounted = M.FS.mount(PAGEFS, {
    inputs: [{name: inputs[0], file: files[0]}, {name: inputs[1], file: files[1]}],
    output: sink, read, window, reader: remote, open: Read.open,
  }, dir);
  M.FS.chdir(dir);
  let status;
  let reason;
  let plan;
  let alignment;
  let alignNote;
  let said;
  try {
    status = await mainRun([...options, inputs[0], inputs[1], outName]);
    // What duvox said (the plan's own reports, below, the Worker mutes).
    said = [Buffer.from(streams[1]), Buffer.from(streams[2])];
    // The plain line the Worker asks for after a run, in English.
    const why = Calls.reasonGet(M);
    reason = why ? why.en : '';
    if (planned) {
      // What the Worker asks after a merge, for its note and picture.
      alignment = Calls.alignGet(M);
      plan = await Calls.planGet(M, inputs, options);
      alignNote = Calls.alignNoteGet(M, plan);
    }
  } finally {
    if (remote) remote.release();
    M.FS.chdir('/');
    M.FS.unmount(dir);
    M.FS.rmdir(dir);
  }
  const state = mounted.mount.state;
  let output = null;
  if (status === 0 && state.outputCreated) {
    output = Buffer.from(await (await sink.finish()).arrayBuffer());
  } else {
    sink.abandon();
  }
  return {status, stdout: said[0], stderr: said[1], output,
          state, failure: sink.failure, reason, plan, alignment, alignNote};
}

// ---- checks

// What the Worker learns after a merge of two recorders (`got`, a pageRun
// with `planned`): with --align, the alignment and the plan hold the
// figures of the console tool's report (`want`), the plan places the
// shorter as they say without reading the files again, and the note
// repeats them; without it, no alignment at all.
function alignedPlanProblems(options, got, want) {
  const problems = [];
  const p = got.plan;
  if (!p || !p.placed) return [`the plan ${JSON.stringify(p)} is not placed`];
  if (!options.includes('--align')) {
    if (got.alignment !== null || got.alignNote !== null) {
      problems.push(`an alignment without --align: ${JSON.stringify(got.alignment)}`);
    }
    return problems;
  }
  const report = sjis(want.stdout);
  const found = /\(([-+][0-9]+) \[フレーム\]\)[^\n]*\n[^\n]*: ([-+][0-9.]+) \[ppm\]\n[^\n]*: ([0-9]+) \/ ([0-9]+) [^(]*\(残差 ([0-9.]+)/
      .exec(report);
  if (!found) return [`no alignment in the report: ${JSON.stringify(report.slice(-300))}`];
  const [frames, ppm, agreeing, windows, residual] = found.slice(1).map(Number);
  const a = got.alignment || {};
  if (a.offsetFrames !== frames || a.drift !== ppm || a.agreeing !== agreeing ||
      a.windows !== windows || a.residual.toFixed(2) !== found[5]) {
    problems.push(`the alignment ${JSON.stringify(a)}, the report's ${found.slice(1)}`);
  }
  // b.wav is the shorter (input 2), a.wav the longer.
  const start = frames < 0 ? [-frames, 0] : [0, frames];
  if (p.longer !== 1 || p.longerStart !== start[0] || p.shorterStart !== start[1]) {
    problems.push(`the plan places them at ${p.longerStart}, ${p.shorterStart}, not ${start}`);
  }
  const rate = p.inputs[1].rate * (1 + ppm / 1e6);
  if (p.shorterRate !== rate) problems.push(`the shorter's rate ${p.shorterRate}, not ${rate}`);
  const note = got.alignNote && got.alignNote.en;
  const words = `input 2 starts ${Math.abs(a.offset).toFixed(6)} s (${Math.abs(frames).toLocaleString('en-US')} ` +
                `frames) ${frames < 0 ? 'before' : 'after'} input 1`;
  if (!note || !note.includes(words) || !note.includes(`${agreeing} of ${windows} windows`)) {
    problems.push(`the note ${JSON.stringify(note)} does not say ${JSON.stringify(words)}`);
  }
  return problems;
}

// duvox's text for a merge that could not be written, as a person reads it;
// its bytes are Shift_JIS.
const WRITE_FAILED = 'wavDataWriteでエラー発生.\n';
const sjis = (bytes) => new TextDecoder('shift_jis').decode(bytes);

let passed = 0;
let failed = 0;

function show(bytes) {
  return JSON.stringify(bytes ? bytes.toString('latin1') : bytes).slice(0, 400);
}

function compare(label, got, want) {
  const problems = [];
  if (got.status !== want.status) problems.push(`exit status ${got.status}, the console tool's ${want.status}`);
  for (const stream of ['stdout', 'stderr']) {
    if (!got[stream].equals(want[stream])) {
      problems.push(`${stream} differs:\n    page    ${show(got[stream])}\n    console ${show(want[stream])}`);
    }
  }
  if (want.output && !(got.output && got.output.equals(want.output))) {
    problems.push(`the output (${got.output ? got.output.length : 'none'} bytes) differs from the ` +
                  `console tool's (${want.output.length} bytes)`);
  }
  if (!want.output && got.output) problems.push('an output where the console tool made none');
  // Every run that ends without an output can say why in plain words.
  if ((got.status !== 0) !== (got.reason !== '')) {
    problems.push(`exit status ${got.status} with the reason ${JSON.stringify(got.reason)}`);
  }
  result(label, problems);
}

function result(label, problems) {
  if (problems.length) {
    failed++;
    console.log(`FAIL ${label}\n  ${problems.join('\n  ')}`);
  } else {
    passed++;
  }
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'duvox-pagefs-'));
try {
  const cases = [...madeCases(), ...seedCases()];
  const prepared = cases.map(([label, files, in1, in2, out], i) => {
    const folder = path.join(work, String(i));
    fs.mkdirSync(folder);
    for (const [name, data] of Object.entries(files)) {
      if (data) fs.writeFileSync(path.join(folder, name), data);
    }
    return {label, folder, in1, in2, out, want: consoleRun(folder, [in1, in2, out])};
  });
  const windows = [{min: 1, max: 1}, {min: 7, max: 7}, {min: 64, max: 64},
                   {min: 4096, max: 4096}, undefined];
  const configs = [];
  for (const window of windows) {
    for (const read of ['byob', 'chunks', 'slices']) {
      configs.push({read, window, sink: 'access'});
    }
  }
  configs.push({read: 'byob', window: {min: 7, max: 7}, sink: 'writable'});
  configs.push({read: 'chunks', window: undefined, sink: 'writable'});
  configs.push({read: 'byob', window: {min: 64, max: 64}, sink: 'memory'});
  // Read in the reading Worker's way, windows read ahead from 1 to 3.
  for (const window of windows) {
    configs.push({read: 'byob', window, sink: 'access', remote: true});
  }
  for (const [read, window] of [['chunks', {min: 7, max: 7, ahead: 1}],
                                ['slices', {min: 1, max: 1, ahead: 3}],
                                ['chunks', undefined], ['slices', {min: 64, max: 4096}],
                                ['byob', {min: 7, max: 7, ahead: 3}]]) {
    configs.push({read, window, sink: 'access', remote: true});
  }
  configs.push({read: 'byob', window: {min: 64, max: 64, ahead: 1}, sink: 'writable', remote: true});
  for (const config of configs) {
    const name = `${config.read}, window ${config.window ? config.window.min : 'as the page'}, ` +
                 (config.window && config.window.ahead ? `${config.window.ahead} ahead, ` : '') +
                 `${config.sink}${config.remote ? ', read in a Worker of its own' : ''}`;
    const before = failed;
    for (const c of prepared) {
      const sink = sinkMake(config.sink, path.join(c.folder, c.out));
      const got = await pageRun(c.folder, [c.in1, c.in2], c.out,
                                {read: config.read, window: config.window, sink,
                                 remote: config.remote && reader});
      if (fs.existsSync(path.join(c.folder, c.out))) fs.rmSync(path.join(c.folder, c.out));
      compare(`${name}: ${c.label}`, got, c.want);
    }
    console.log(`${failed === before ? 'ok  ' : 'FAIL'} ${name}: ${prepared.length} cases`);
  }

  // Two recorders: the shorter placed by hand, and placed where its sound
  // says. The analysis reads both inputs whole and then windows of them
  // again, back from where the reading stood: every byte must still come
  // from where it was asked, in each way of reading.
  {
    const folder = path.join(work, 'recorders');
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, 'a.wav'), bursts(0, 12 * 8000));
    fs.writeFileSync(path.join(folder, 'b.wav'), bursts(20000, 6 * 8000, 0.5));
    for (const options of [['--offset=-0.25', '--drift=150'], ['--align']]) {
      const want = consoleRun(folder, [...options, 'a.wav', 'b.wav', 'out.wav']);
      if (want.status !== 0) result(`${options.join(' ')}: the console tool merges`, ['it refused']);
      for (const config of [{read: 'byob', window: undefined, sink: 'access'},
                            {read: 'slices', window: {min: 4096, max: 4096}, sink: 'writable'},
                            {read: 'chunks', window: {min: 64, max: 64, ahead: 1}, sink: 'access',
                             remote: true}]) {
        const sink = sinkMake(config.sink, path.join(folder, 'out.wav'));
        const got = await pageRun(folder, ['a.wav', 'b.wav'], 'out.wav',
                                  {...config, sink, remote: config.remote && reader, options,
                                   planned: true});
        if (fs.existsSync(path.join(folder, 'out.wav'))) fs.rmSync(path.join(folder, 'out.wav'));
        const label = `${options.join(' ')}: ${config.read}, ${config.sink}` +
                      `${config.remote ? ', read in a Worker of its own' : ''}`;
        compare(label, got, want);
        result(`${label}: the plan and the note after the merge`, alignedPlanProblems(options, got, want));
      }
    }
    // A merge that refuses leaves no alignment of an earlier one behind.
    {
      fs.writeFileSync(path.join(folder, 'quiet.wav'), bursts(0, 6 * 8000, 0));
      const sink = sinkMake('access', path.join(folder, 'out.wav'));
      const got = await pageRun(folder, ['a.wav', 'quiet.wav'], 'out.wav',
                                {read: 'byob', sink, options: ['--align'], planned: true});
      result('--align refused (a silent input) after one that aligned: no alignment kept',
             got.status === -1 && got.alignment === null && got.alignNote === null ? [] :
             [`status ${got.status}, alignment ${JSON.stringify(got.alignment)}`]);
    }
    console.log('two recorders: placed by hand and aligned, in three ways of reading');
  }

  // Storage that runs out: duvox's own failure where its closing line
  // would be, from a write that fails at once (memory) or later (a
  // writable stream), and nothing offered.
  const big = prepared.find((c) => c.label === '16-bit, first longer');
  const closing = Buffer.from(big.want.stdout.toString('latin1').replace(/\n\[[^\n]*\n$/, ''), 'latin1');
  const failure = big.want.stderr.toString('latin1');
  for (const [label, sink] of [
    ['memory sink over its limit', sinkMake('memory', null, {limit: 5000})],
    ['writable stream out of quota part way', sinkMake('writable', path.join(big.folder, big.out), {failAfter: 5000, queue: 4096})],
    ['writable stream out of quota at the end', sinkMake('writable', path.join(big.folder, big.out), {failAfter: 12000, queue: 1 << 20})],
    ['access handle out of quota at the flush', sinkMake('access', path.join(big.folder, big.out), {closeFull: true})],
    ['writable stream out of quota at the close', sinkMake('writable', path.join(big.folder, big.out), {closeFull: true})],
  ]) {
    const got = await pageRun(big.folder, [big.in1, big.in2], big.out, {read: 'byob', sink});
    const problems = [];
    if (got.status !== -1) problems.push(`exit status ${got.status}`);
    if (!got.stdout.equals(closing)) problems.push(`stdout ${show(got.stdout)}`);
    if (!got.stderr.toString('latin1').startsWith(failure) ||
        sjis(got.stderr.subarray(failure.length)) !== WRITE_FAILED) {
      problems.push(`stderr ${show(got.stderr)}`);
    }
    if (got.output) problems.push('an output offered');
    if (!(got.failure && got.failure.quota)) problems.push(`failure ${JSON.stringify(got.failure)}`);
    result(label, problems);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} ${label}`);
  }

  // The memory sink truncated: to a larger size, what was written stays;
  // grown again after a shrink, what lay past the shorter end reads as
  // zeros. (The output in pieces of PIECE bytes: the cases cross them.)
  {
    const PIECE = Sinks.PIECE;
    const pattern = (n) => Uint8Array.from({length: n}, (_, i) => (i * 7 + 1) & 255);
    const want = (n, zerosFrom, size) => {
      const bytes = new Uint8Array(size);
      bytes.set(pattern(n).subarray(0, Math.min(n, zerosFrom)));
      return Buffer.from(bytes);
    };
    const problems = [];
    for (const [label, written, sizes] of [
      ['grown', PIECE + PIECE / 2, [2 * PIECE + PIECE / 4]],
      ['grown within its piece', PIECE / 2, [PIECE - 10]],
      ['shrunk into a piece, then grown', PIECE + PIECE / 2, [PIECE + 100, 2 * PIECE + 5]],
      ['shrunk to a piece\'s edge, then grown', 2 * PIECE + 3, [PIECE, PIECE + 50]],
    ]) {
      const sink = Sinks.memory(1 << 30);
      sink.write(pattern(written), 0);
      for (const size of sizes) sink.truncate(size);
      const got = Buffer.from(await (await sink.finish()).arrayBuffer());
      const expected = want(written, Math.min(...sizes), sizes[sizes.length - 1]);
      if (!got.equals(expected)) {
        const at = got.findIndex((b, i) => b !== expected[i]);
        problems.push(`${label}: ${got.length} bytes, the first difference at ${at}`);
      }
    }
    result('memory sink truncated', problems);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} memory sink truncated to larger and smaller sizes`);
  }

  // The page's bar is handed the progress at most four times a second, as
  // a terminal's line is redrawn (each hand-over is a message to the page).
  {
    const folder = path.join(work, 'progress');
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, 'a.wav'), stereo(3000000, 16, 31));
    fs.writeFileSync(path.join(folder, 'b.wav'), stereo(500000, 16, 32));
    const times = [];
    const texts = [];
    M.duvoxConsole = (stream, bytes) => texts.push(Buffer.from(bytes));
    M.duvoxProgress = () => times.push(performance.now());
    let got;
    try {
      got = await pageRun(folder, ['a.wav', 'b.wav'], 'out.wav',
                          {read: 'slices', window: {min: 256, max: 256}, sink: sinkMake('memory')});
    } finally {
      delete M.duvoxConsole;
      delete M.duvoxProgress;
    }
    const gaps = times.slice(1).map((t, i) => t - times[i]);
    const problems = [];
    if (got.status !== 0) problems.push(`exit status ${got.status}`);
    if (times.length < 2) problems.push(`only ${times.length} progress messages: the merge was too quick to tell`);
    if (gaps.some((gap) => gap < 245)) problems.push(`progress ${gaps.length + 1} times, gaps ${gaps.map(Math.round)} ms`);
    result('progress at most four times a second', problems);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} progress at most four times a second ` +
                `(${times.length} in ${Math.round(times[times.length - 1] - times[0])} ms)`);
  }

  // An input that is shorter than when it was picked, read here or in a
  // Worker of its own, and the reading Worker failing in the middle of a
  // run: a read failure of duvox's own, and the reason kept for the page.
  for (const [label, remote, cutAt] of [
    ['an input cut short after it was picked', null, 2000],
    ['an input cut short after it was picked, read in a Worker of its own', reader, 2000],
    ['the reading Worker failing part way', readerPair(), null],
  ]) {
    const c = prepared.find((p) => p.label === '16-bit, first longer');
    const whole = await fs.openAsBlob(path.join(c.folder, c.in1));
    const cut = cutAt === null ? whole : whole.slice(0, cutAt);
    let struck = false;
    const liar = {name: c.in1, size: whole.size, slice: (...a) => {
      // The reading Worker fails once the merge is well under way (the
      // inspections read no further than the first few windows).
      if (cutAt === null && a[0] >= 8000 && !struck) {
        struck = true;
        remote.fail('test: gone');
      }
      return cut.slice(...a);
    }};
    const dir = '/changed' + (++runs);
    M.FS.mkdir(dir);
    const mounted = M.FS.mount(PAGEFS, {
      inputs: [{name: 'a.wav', file: liar},
               {name: 'b.wav', file: Object.assign(await fs.openAsBlob(path.join(c.folder, c.in2)),
                                                   {name: c.in2})}],
      output: Sinks.memory(1 << 20), reader: remote, open: Read.open,
      // (Read as slices, a window at a time, for the failure to strike
      // part way.)
      read: cutAt === null ? 'slices' : 'byob',
      window: cutAt === null ? {min: 1024, max: 1024} : undefined,
    }, dir);
    M.FS.chdir(dir);
    streams[1] = [];
    streams[2] = [];
    const status = await mainRun(['a.wav', 'b.wav', 'out.wav']);
    if (remote) remote.release();
    M.FS.chdir('/');
    M.FS.unmount(dir);
    const problems = [];
    if (status !== -1) problems.push(`exit status ${status}`);
    const error = cutAt === null ? /^[ab]\.wav: test: gone$/ : /^a\.wav: /;
    if (!error.test(mounted.mount.state.error || '')) problems.push(`error ${mounted.mount.state.error}`);
    if (!sjis(Buffer.from(streams[2])).endsWith(WRITE_FAILED)) {
      problems.push(`stderr ${show(Buffer.from(streams[2]))}`);
    }
    result(label, problems);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} ${label}`);
  }

  // While duvox works on both inputs' windows, both next windows are on
  // their way: with reads that take a while, two are under way at once
  // (reading on demand, one input waits at a time), and the output is the
  // console tool's all the same.
  {
    const c = prepared.find((p) => p.label === '16-bit, first longer');
    const slices = Read.sources.slices;
    let flying = 0;
    let most = 0;
    let reads = 0;
    Read.sources.slices = (file) => {
      const source = slices(file);
      return {
        read: async (...a) => {
          reads++;
          most = Math.max(most, ++flying);
          try {
            await new Promise((resolve) => setTimeout(resolve, 3));
            return await source.read(...a);
          } finally {
            flying--;
          }
        },
      };
    };
    let got;
    try {
      got = await pageRun(c.folder, [c.in1, c.in2], c.out,
                          {read: 'slices', window: {min: 512, max: 2048}, sink: sinkMake('memory')});
    } finally {
      Read.sources.slices = slices;
    }
    const before = failed;
    compare('read ahead', got, c.want);
    if (most < 2) result('read ahead', [`at most ${most} read under way at once, in ${reads} reads`]);
    console.log(`${failed === before ? 'ok  ' : 'FAIL'} both inputs read ahead ` +
                `(${reads} reads, at most ${most} at once)`);
  }

  // ---- the reading and the sinks, apart from duvox

  // An input read as the glue reads it (wait for the window if the read
  // must, then copy what it holds), over walks that go on where the last
  // read ended (the window read ahead taken), jump into the window read
  // ahead and past it, back, to the last byte and past the end, sometimes
  // while reads ahead are still on their way: every byte served must be
  // the file's, nothing written past what was served, and a source never
  // reads two things at once. (The file is a Blob of many parts, so that
  // its stream's chunks fall across the windows.)
  {
    let seed = 2024;
    const random = (n) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return Math.floor(seed / 2147483648 * n);
    };
    const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const size = 60000;
    const bytes = Uint8Array.from({length: size}, (_, i) => (i * 131 + (i >> 8)) & 255);
    const parts = [];
    for (let at = 0; at < size;) {
      const length = Math.min(size - at, 1 + random(9000));
      parts.push(bytes.subarray(at, at + length));
      at += length;
    }
    const blob = new Blob(parts);
    const walks = [];
    for (const read of ['byob', 'chunks', 'slices']) {
      for (const window of [{min: 1, max: 1}, {min: 7, max: 7}, {min: 5, max: 64},
                            {min: 100, max: 4096}, {min: 4096, max: 65536}]) {
        walks.push({read, window});
        // Read in a Worker of its own, 1 to 3 windows ahead.
        walks.push({read, window: {...window, ahead: 1 + walks.length % 3}, remote: reader});
      }
    }
    for (const {read, window, remote} of walks) {
      {
        const problems = [];
        const original = Read.sources[read];
        let flying = 0;
        Read.sources[read] = (file) => {
          const source = original(file);
          return {
            read: async (...a) => {
              if (++flying > 1) problems.push('two reads of one source at once');
              try {
                await later(random(2));
                return await source.read(...a);
              } finally {
                flying--;
              }
            },
          };
        };
        try {
          const input = Read.open(blob, {read, window, reader: remote});
          let at = 0;
          for (let step = 0; step < 300 && problems.length < 3; step++) {
            const where = random(12);
            if (where === 6) at = random(size);
            else if (where === 7) at = Math.min(size, at + random(3 * window.max));
            else if (where === 8) at = Math.max(0, at - random(3 * window.max));
            else if (where === 9) at = random(2) ? size - 1 : size;
            if (random(3) === 0) await later(random(3));  // duvox at work
            if (input.mustWait(at)) await input.fill(at);
            if (at < size && input.mustWait(at)) problems.push(`at ${at}: no window after the fill`);
            const length = 1 + random(2 * window.max);
            // The glue copies into duvox's memory, an Int8Array.
            const target = new Int8Array(length + 8).fill(-18);
            const count = input.copy(target, 4, length, at);
            const got = new Uint8Array(target.buffer);
            const want = bytes.subarray(at, at + count);
            if (count > length || (at < size && count === 0) || (at >= size && count !== 0)) {
              problems.push(`at ${at}: ${count} bytes of ${length} asked`);
            } else if (!Buffer.from(got.subarray(4, 4 + count)).equals(Buffer.from(want))) {
              problems.push(`at ${at}: ${count} bytes, not the file's`);
            } else if (got.some((b, i) => (i < 4 || i >= 4 + count) && b !== 0xee)) {
              problems.push(`at ${at}: bytes written outside the ${count} served`);
            }
            at += count;
          }
        } finally {
          Read.sources[read] = original;
          if (remote) remote.release();
        }
        const label = `windows of ${window.min} to ${window.max} bytes read as ${read}` +
                      (remote ? `, ${window.ahead} ahead in a Worker of its own` : '') + ', walked';
        result(label, problems);
        console.log(`${problems.length ? 'FAIL' : 'ok  '} ${label}`);
      }
    }
  }

  // In a Worker of its own, the reading goes on while duvox works and asks
  // for nothing: `ahead` windows past the one in hand, no further; one more
  // once duvox has taken one; none once its inputs are let go of (the read
  // under way then ends, and no other starts).
  {
    const problems = [];
    const bytes = Uint8Array.from({length: 100000}, (_, i) => (i * 7 + (i >> 9)) & 255);
    const slices = Read.sources.slices;
    const asked = [];
    Read.sources.slices = (file) => {
      const source = slices(file);
      return {read: (position, ...rest) => {
        asked.push(position);
        return source.read(position, ...rest);
      }};
    };
    // Waits for the reads a step should start (however loaded the
    // machine), then a while longer for any it should not.
    const settle = async (n) => {
      for (const end = Date.now() + 5000; asked.length < n && Date.now() < end;) {
        await new Promise((resolve) => setTimeout(resolve, 5));
      }
      await new Promise((resolve) => setTimeout(resolve, 30));
    };
    const windows = (n) => String(Array.from({length: n}, (_, k) => k * 1000));
    try {
      for (const ahead of [1, 2, 3]) {
        asked.length = 0;
        const pair = readerPair();
        const input = Read.open(new Blob([bytes]),
                                {read: 'slices', window: {min: 1000, max: 1000, ahead}, reader: pair});
        await input.fill(0);
        await settle(1 + ahead);
        if (String(asked) !== windows(1 + ahead)) {
          problems.push(`${ahead} ahead, the first window in hand: read from ${asked}`);
        }
        await input.fill(1000);
        await settle(2 + ahead);
        if (String(asked) !== windows(2 + ahead)) {
          problems.push(`${ahead} ahead, the second in hand: read from ${asked}`);
        }
        const target = new Uint8Array(1000);
        if (input.copy(target, 0, 1000, 1000) !== 1000 ||
            !Buffer.from(target).equals(Buffer.from(bytes.subarray(1000, 2000)))) {
          problems.push(`${ahead} ahead: the second window is not the file's`);
        }
        await input.fill(2000);
        pair.release();
        await settle(3 + ahead);
        await settle(3 + ahead);
        if (String(asked) !== windows(3 + ahead)) {
          problems.push(`${ahead} ahead, let go of: read from ${asked}`);
        }
      }
    } finally {
      Read.sources.slices = slices;
    }
    result('reading ahead in a Worker of its own', problems);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} reading ahead in a Worker of its own, ` +
                'while duvox asks for nothing, as far as it may and no further');
  }

  // Stand-ins for the storage behind a sink: a file in memory that fails
  // as told (`fail`: {on: 'write' | 'truncate' | 'flush' | 'close', name:
  // the error's, after: for a write, the bytes taken first}).
  const storage = (fail = {}) => {
    let bytes = new Uint8Array(0);
    let written = 0;
    const strike = (on, count = 0) => {
      if (fail.on === on && (on !== 'write' || written + count > fail.after)) {
        throw Object.assign(new Error(`test: ${fail.name} on ${on}`), {name: fail.name});
      }
    };
    const place = (data, at) => {
      if (at + data.length > bytes.length) {
        const grown = new Uint8Array(at + data.length);
        grown.set(bytes);
        bytes = grown;
      }
      bytes.set(data, at);
    };
    const truncate = (size) => {
      strike('truncate');
      const next = new Uint8Array(size);
      next.set(bytes.subarray(0, Math.min(size, bytes.length)));
      bytes = next;
    };
    return {
      bytes: () => bytes,
      handle: {
        write(data, {at}) {
          strike('write', data.length);
          written += data.length;
          place(Uint8Array.from(data), at);
          return data.length;
        },
        truncate,
        flush: () => strike('flush'),
        close: () => {},
      },
      stream: {
        write: async ({position, data}) => {
          await null;
          strike('write', data.length);
          written += data.length;
          place(data, position);
        },
        truncate: async (size) => truncate(size),
        close: async () => strike('close'),
        abort: async () => {},
      },
    };
  };
  const sinkOf = (kind, store) => {
    if (kind === 'memory') return Sinks.memory(20000);
    if (kind === 'writable') return Sinks.writable(store.stream, async () => null, 4096);
    return Sinks.access(store.handle, async () => null);
  };
  // Writes as duvox's calls through the glue: the output created (a
  // truncate to 0), then each write after any wait the sink asks for, the
  // close; stops at the first throw, as duvox stops. What it threw.
  const drive = async (sink, writes) => {
    try {
      sink.truncate(0);
      for (const [at, length] of writes) {
        while (sink.busy()) await sink.settled();
        sink.write(Uint8Array.from({length}, (_, i) => (at + i) * 7 & 255), at);
      }
      if (sink.closing) await sink.closing();
      return null;
    } catch (e) {
      return e;
    }
  };
  const run = (blocks, length) => Array.from({length: blocks}, (_, i) => [i * length, length]);

  // Each sink's failures: at the output's creation, part way, at the
  // flush or the close. Storage that ran out is "storage ran out" (quota,
  // which duvox is told as a full disk), any other error is not; either
  // fails a write or the close, and every write after it.
  {
    const problems = [];
    for (const kind of ['access', 'writable']) {
      for (const on of ['truncate', 'write', kind === 'writable' ? 'close' : 'flush']) {
        for (const name of ['QuotaExceededError', 'InvalidStateError']) {
          const store = storage({on, name, after: 10000});
          const sink = sinkOf(kind, store);
          const thrown = await drive(sink, run(30, 1000));
          const label = `${kind}, ${name} on ${on}`;
          if (!sink.failure) {
            problems.push(`${label}: no failure`);
            continue;
          }
          if (sink.failure.quota !== (name === 'QuotaExceededError')) {
            problems.push(`${label}: quota ${sink.failure.quota}`);
          }
          if (!sink.failure.message.includes(name)) problems.push(`${label}: "${sink.failure.message}"`);
          let after = null;
          try {
            sink.write(new Uint8Array(10), 40000);
          } catch (e) {
            after = e;
          }
          if (!after) problems.push(`${label}: a write after the failure was taken`);
          if (!thrown && on !== 'flush' && on !== 'close') {
            problems.push(`${label}: every write and the close went through`);
          }
        }
      }
    }
    const problemsMemory = [];
    const sink = sinkOf('memory');
    await drive(sink, run(30, 1000));
    if (!(sink.failure && sink.failure.quota)) problemsMemory.push(`memory past its limit: ${JSON.stringify(sink.failure)}`);
    problems.push(...problemsMemory);
    result('sinks\' failures', problems);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} sinks' failures at creation, part way and at the close, ` +
                'storage ran out only for a quota');
  }

  // A writable stream: duvox waits while more than its limit is on the
  // way, so no more than the limit and one write is ever held; every byte
  // lands.
  {
    const problems = [];
    const store = storage();
    let held = 0;
    let most = 0;
    const {write} = store.stream;
    store.stream.write = async (chunk) => {
      await new Promise((resolve) => setTimeout(resolve, 1));
      await write(chunk);
      held -= chunk.data.length;
    };
    const sink = Sinks.writable(store.stream, async () => null, 4096);
    const original = sink.write;
    sink.write = (bytes, at) => {
      held += bytes.length;
      most = Math.max(most, held);
      return original(bytes, at);
    };
    const writes = run(200, 1000);
    await drive(sink, writes);
    if (most > 4096 + 1000) problems.push(`${most} bytes on their way`);
    const want = Buffer.concat(writes.map(([at, length]) =>
      Buffer.from(Uint8Array.from({length}, (_, i) => (at + i) * 7 & 255))));
    if (!Buffer.from(store.bytes()).equals(want)) problems.push('the bytes differ');
    result('writable stream held to its limit', problems);
    console.log(`${problems.length ? 'FAIL' : 'ok  '} a writable stream holds at most its limit ` +
                `and one write (${most} bytes at most)`);
  }
} finally {
  fs.rmSync(work, {recursive: true, force: true});
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
