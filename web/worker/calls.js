// duvox's calls, as the page's Worker makes them on duvox's module `M`
// (emscripten's, with Asyncify: a call may sleep while a read waits, so
// each is awaited). tests/web/pagefs_test.mjs makes the same calls, on
// duvox built for node.
//
//   mainRun(M, args)          a promise of main's exit status for the
//                             command line `args` (after "duvox")
//   planGet(M, names, options)
//                             a promise of the plan duvox makes for the pair
//                             `names` with the command-line `options`:
//                             {longer: 1 or 2 (as the user numbered them),
//                              sampleFormat, frames, headerSize,
//                              inputs: [{dataOffset, dataSize, bits, rate,
//                                        channels, sampleFormat, frameBytes,
//                                        frames (whole)}, {...}],
//                              shorterFrames (how many output frames the
//                              shorter fills), rateConverted,
//                              placed, longerStart, shorterStart (the
//                              output frames where each starts),
//                              shorterRate (its rate in the longer's
//                              seconds, drift and all)},
//                             or null where duvox refuses the pair; with
//                             --align, what the last run's analysis found
//                             places the shorter (nothing is read again)
//   rateNoteGet(M, plan)      what a merge of two rates did, {ja, en}, or
//                             null for a plan of one rate (a drift alone
//                             included)
//   alignGet(M)               what the last run's --align found:
//                             {offsetFrames, offset (seconds), drift (ppm),
//                              agreeing, windows, residual (samples)}, or
//                             null where it found nothing
//   alignNoteGet(M, plan)     the same as a plain line, {ja, en}, or null
//   missesReasonGet(M, names, options)
//                             where the pair `names`, refused with the
//                             command-line `options`, holds files only
//                             --any-pcm takes: what each is, in plain words
//                             ({ja, en}), else null
//   reasonGet(M)              why main's last run ended without an output,
//                             {ja, en}, or null after a merge that went
//                             through; ask before planGet (it records
//                             reasons of its own)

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

// An array of the C strings `strings` (argv's form), in duvox's memory
// until `free` is called.
function cArgv(M, strings) {
  const c = cStrings(M, strings);
  const argv = M._malloc(4 * (c.pointers.length + 1));
  c.pointers.forEach((at, i) => {
    M.HEAPU32[argv / 4 + i] = at;
  });
  M.HEAPU32[argv / 4 + c.pointers.length] = 0;
  return {argv, count: c.pointers.length, free: () => {
    M._free(argv);
    c.free();
  }};
}

export async function mainRun(M, args) {
  const c = cArgv(M, ['duvox'].concat(args));
  try {
    return await M.ccall('main', 'number', ['number', 'number'], [c.count, c.argv],
                         {async: true});
  } finally {
    c.free();
  }
}

const FIELDS = 26;

export async function planGet(M, names, options) {
  const fields = M._malloc(FIELDS * 8);
  const strings = cStrings(M, names);
  const c = cArgv(M, options);
  try {
    const status = await M.ccall('duvoxPlanGet', 'number',
                                 ['number', 'number', 'number', 'number', 'number'],
                                 [strings.pointers[0], strings.pointers[1], fields,
                                  c.count, c.argv], {async: true});
    if (status !== 0) return null;
    const f = M.HEAPF64.subarray(fields / 8, fields / 8 + FIELDS);
    const input = (at) => ({dataOffset: f[at], dataSize: f[at + 1], bits: f[at + 2],
                            rate: f[at + 3], channels: f[at + 4], sampleFormat: f[at + 5],
                            frameBytes: f[at + 6], frames: f[at + 7]});
    return {longer: f[0], sampleFormat: f[1], frames: f[2], headerSize: f[3],
            inputs: [input(4), input(12)], shorterFrames: f[20], rateConverted: f[21] === 1,
            placed: f[22] === 1, longerStart: f[23], shorterStart: f[24], shorterRate: f[25]};
  } finally {
    c.free();
    strings.free();
    M._free(fields);
  }
}

export async function missesReasonGet(M, names, options) {
  const strings = cStrings(M, names);
  const c = cArgv(M, options);
  try {
    const status = await M.ccall('duvoxMissesReasonSet', 'number',
                                 ['number', 'number', 'number', 'number'],
                                 [strings.pointers[0], strings.pointers[1], c.count, c.argv],
                                 {async: true});
    return status === 0 ? reasonGet(M) : null;
  } finally {
    c.free();
    strings.free();
  }
}

export function rateNoteGet(M, plan) {
  if (!plan || !plan.rateConverted) return null;
  const shorter = 3 - plan.longer;
  const from = plan.inputs[shorter - 1].rate;
  const to = plan.inputs[plan.longer - 1].rate;
  // Converted for its clock's drift alone: the alignment's note says so.
  if (from === to) return null;
  const line = (lang) => M.ccall('duvoxRateNoteGet', 'string',
                                 ['number', 'number', 'number', 'number'],
                                 [shorter, from, to, lang]);
  return {ja: line(0), en: line(1)};
}

export function alignGet(M) {
  const fields = M._malloc(6 * 8);
  try {
    if (M.ccall('duvoxAlignGet', 'number', ['number'], [fields]) !== 0) return null;
    const f = M.HEAPF64.subarray(fields / 8, fields / 8 + 6);
    return {offsetFrames: f[0], offset: f[1], drift: f[2], agreeing: f[3], windows: f[4],
            residual: f[5]};
  } finally {
    M._free(fields);
  }
}

export function alignNoteGet(M, plan) {
  if (!plan) return null;
  const shorter = 3 - plan.longer;
  const line = (lang) => M.ccall('duvoxAlignNoteGet', 'string', ['number', 'number', 'number'],
                                 [shorter, plan.longer, lang]);
  const ja = line(0);
  return ja ? {ja, en: line(1)} : null;
}

export function reasonGet(M) {
  const line = (lang) => M.ccall('duvoxReasonGet', 'string', ['number'], [lang]);
  const ja = line(0);
  return ja ? {ja, en: line(1)} : null;
}
