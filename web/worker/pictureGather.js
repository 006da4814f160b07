// The picture after a merge, its Worker's half: the whole output's
// envelope, gathered as the output passes on its way to storage (gather),
// and the samples of both inputs and of the output around the moment the
// shorter input ends, read back from the files themselves (make). The page
// draws it (page/pictureDraw.js). Which input is the longer, and so which
// gives the output its left channel, is the merge's own plan's, never
// worked out again here.
//
//   gather()
//       {write(bytes, at), overview(size)}: write sees each of the
//       output's writes (the bytes written at `at`), overview gives the
//       envelope once the output is finished, `size` bytes long, or null
//       when what passed was not all of it
//   make(plan, names, files, output, overview)
//       a promise of the picture (figures and samples, posted to the page
//       with the run's end), or null; `plan` is the merge's plan as the
//       Worker has it from duvox (calls.js planGet: {longer, inputs, each
//       with its frameBytes and frames}), or null
//
// The envelope's points. The output's F frames (its data chunk's size, or
// in RF64 its ds64 chunk's, in whole frames) are split into C = min(800, F)
// columns; column c holds frames floor(c*F/C) up to floor((c+1)*F/C), and
// its points are the least and the greatest sample of each channel among
// the first S of those frames, S = max(1, floor(4 MiB / (C * bytes per
// frame))), as numbers from -1 to 1 (integers divided by 2^(bits-1), 8-bit
// ones less 128 first; floats as they are). An output of up to 4 MiB of
// data so has every frame in a column; a longer one gives each column its
// first S frames, 4 MiB in all, whatever its length: the Worker decodes
// those bytes alone as they pass, and keeps 4 numbers a column. The page
// keeps the points on each lane (data-min, data-max), with F, C and S on
// the view, for anyone to check.

// The sample formats duvox names (its inspection's sampleFormat): bytes
// per sample and the sample at `at` as a number from -1 to 1.
const FORMATS = {
  1: [1, (v, at) => (v.getUint8(at) - 128) / 128],
  2: [2, (v, at) => v.getInt16(at, true) / 32768],
  3: [3, (v, at) => ((v.getUint8(at + 2) << 24 >> 8) | v.getUint16(at, true)) / 8388608],
  4: [4, (v, at) => v.getInt32(at, true) / 2147483648],
  5: [4, (v, at) => v.getFloat32(at, true)],
  6: [8, (v, at) => v.getFloat64(at, true)],
};

const COLUMNS = 800;
const OVERVIEW_BYTES = 4 * 1024 * 1024;
// Where the output's header ends at the latest (duvox's is at most 104
// bytes).
const HEAD = 4096;

// The sample format of 8 or 16-bit integers, for an inspection that
// does not say.
const formatOf = (info) => info.sampleFormat || (info.bits === 8 ? 1 : 2);

// The two channels of `bytes` ({format, channels}), each as numbers from
// -1 to 1; a mono file's second channel is silence.
function samplesGet(bytes, {format, channels}) {
  const [size, get] = FORMATS[format];
  const frameBytes = size * channels;
  const frames = Math.floor(bytes.length / frameBytes);
  const left = new Float64Array(frames);
  const right = new Float64Array(frames);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let i = 0; i < frames; i++) {
    const at = i * frameBytes;
    left[i] = get(view, at);
    if (channels > 1) right[i] = get(view, at + size);
  }
  return [left, right];
}

// Where the output's samples start, how they are stored and how many
// bytes of them there are, from the header's first bytes `head` (a
// DataView): the chunks walked to "data" (RIFF or RF64), the format from
// "fmt " (PCM, float, or either in the extensible form). Null while
// `head` is too short to tell; false for a header that does not say.
function headRead(head) {
  const id = (at) => String.fromCharCode(...[0, 1, 2, 3].map((k) => head.getUint8(at + k)));
  const u64 = (at) => head.getUint32(at, true) + head.getUint32(at + 4, true) * 2 ** 32;
  let format = null;
  let ds64 = null;
  for (let at = 12; ; ) {
    if (at + 8 > head.byteLength) return head.byteLength >= HEAD ? false : null;
    const size = head.getUint32(at + 4, true);
    if (id(at) === 'data') {
      if (!format) return false;
      return {offset: at + 8, format, channels: 2,
              dataSize: size === 0xFFFFFFFF && ds64 !== null ? ds64 : size};
    }
    if (at + 8 + size > head.byteLength) return head.byteLength >= HEAD ? false : null;
    if (id(at) === 'fmt ') {
      let tag = head.getUint16(at + 8, true);
      if (tag === 0xFFFE) tag = head.getUint16(at + 8 + 24, true);
      const bits = head.getUint16(at + 8 + 14, true);
      format = tag === 3 ? (bits === 32 ? 5 : 6) : {8: 1, 16: 2, 24: 3, 32: 4}[bits];
    } else if (id(at) === 'ds64') {
      ds64 = u64(at + 8 + 8);
    }
    at += 8 + size + (size & 1);
  }
}

// The same, of the finished output `output`.
async function outputShape(output) {
  return headRead(new DataView(await output.slice(0, HEAD).arrayBuffer())) || null;
}

// The envelope (see above), gathered from the output's writes.
function gather() {
  const head = new Uint8Array(HEAD);
  let filled = 0;      // head's bytes written, from the first on
  let broken = false;  // bytes passed that could not be placed
  let shape = null;
  let frames, columns, span, size, get, frameBytes, min, max, got;
  // Frames whose bytes came in more than one write, as far as they came.
  const partial = new Map();
  const first = (c) => Math.floor(c * frames / columns);
  const count = (c) => Math.min(span, first(c + 1) - first(c));
  // The column that holds frame f.
  const columnOf = (f) => {
    let c = Math.min(columns - 1, Math.floor(f * columns / frames));
    while (c > 0 && first(c) > f) c--;
    while (c + 1 < columns && first(c + 1) <= f) c++;
    return c;
  };

  function start(found) {
    shape = found;
    [size, get] = FORMATS[shape.format];
    frameBytes = 2 * size;
    frames = Math.floor(shape.dataSize / frameBytes);
    columns = Math.min(COLUMNS, frames);
    span = Math.max(1, Math.floor(OVERVIEW_BYTES / (Math.max(1, columns) * frameBytes)));
    min = [new Float64Array(columns).fill(Infinity), new Float64Array(columns).fill(Infinity)];
    max = [new Float64Array(columns).fill(-Infinity), new Float64Array(columns).fill(-Infinity)];
    got = new Float64Array(columns);
  }

  // Frames g0 up to g1 of column c, from `at` in `view`.
  function framesTake(c, view, at, g0, g1) {
    for (let ch = 0; ch < 2; ch++) {
      let lo = min[ch][c];
      let hi = max[ch][c];
      for (let g = g0, p = at + ch * size; g < g1; g++, p += frameBytes) {
        const v = get(view, p);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
      min[ch][c] = lo;
      max[ch][c] = hi;
    }
    got[c] += g1 - g0;
  }

  // Frame g of column c, of which the bytes from `from` to `to` came in
  // `bytes` (at `pos`): kept until all of its bytes have come.
  function partTake(c, g, bytes, pos, from, to) {
    let part = partial.get(g);
    if (!part) partial.set(g, part = {bytes: new Uint8Array(frameBytes), got: 0});
    part.bytes.set(bytes.subarray(from - pos, to - pos), from - g * frameBytes);
    part.got += to - from;
    if (part.got >= frameBytes) {
      partial.delete(g);
      framesTake(c, new DataView(part.bytes.buffer), 0, g, g + 1);
    }
  }

  // `bytes` written at `pos` bytes into the data.
  function dataTake(bytes, pos) {
    if (pos < 0) {
      bytes = bytes.subarray(Math.min(bytes.length, -pos));
      pos = 0;
    }
    const end = Math.min(pos + bytes.length, frames * frameBytes);
    if (end <= pos) return;
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const f0 = Math.floor(pos / frameBytes);
    const f1 = Math.ceil(end / frameBytes);
    for (let c = columnOf(f0); c < columns && first(c) < f1; c++) {
      const g0 = Math.max(first(c), f0);
      const g1 = Math.min(first(c) + count(c), f1);
      if (g0 >= g1) continue;
      // The frames wholly in this write, and one at either end that
      // may not be.
      const w0 = Math.max(g0, Math.ceil(pos / frameBytes));
      const w1 = Math.max(w0, Math.min(g1, Math.floor(end / frameBytes)));
      if (g0 < w0) partTake(c, g0, bytes, pos, pos, Math.min(end, w0 * frameBytes));
      if (w0 < w1) framesTake(c, view, w0 * frameBytes - pos, w0, w1);
      if (w1 < g1) partTake(c, w1, bytes, pos, Math.max(pos, w1 * frameBytes), Math.min(end, g1 * frameBytes));
    }
  }

  function write(bytes, at) {
    if (broken) return;
    let done = 0;
    if (!shape) {
      // The header first: nothing can be placed before it is read.
      if (at > filled) {
        broken = true;
        return;
      }
      const end = Math.min(HEAD, at + bytes.length);
      if (end > at) head.set(bytes.subarray(0, end - at), at);
      filled = Math.max(filled, end);
      const found = headRead(new DataView(head.buffer, 0, filled));
      if (!found) {
        broken = found === false || at + bytes.length > filled;
        return;
      }
      start(found);
      dataTake(head.subarray(shape.offset, filled), 0);
      done = filled - at;
      if (done >= bytes.length) return;
    }
    dataTake(bytes.subarray(done), at + done - shape.offset);
  }

  // The envelope of the finished output of `outputSize` bytes, or null.
  function overview(outputSize) {
    if (broken || !shape || columns < 1 || partial.size ||
        Math.floor((outputSize - shape.offset) / frameBytes) !== frames) {
      return null;
    }
    for (let c = 0; c < columns; c++) {
      if (got[c] < count(c)) return null;
      // A column of NaNs alone (floats) shows as silence.
      for (let ch = 0; ch < 2; ch++) {
        if (min[ch][c] === Infinity) min[ch][c] = max[ch][c] = 0;
      }
    }
    return {frames, columns, span, min, max};
  }

  return {
    write(bytes, at) {
      try {
        write(bytes, at);
      } catch (e) {
        broken = true;  // the merge goes on without it
      }
    },
    overview,
  };
}

// The samples of both inputs and of the output around the moment the
// shorter input ends, read back from the files themselves, with the
// whole output's envelope `overview` (gathered; or null).
async function make(plan, names, files, output, overview) {
  const out = await outputShape(output);
  if (!plan || !out) return null;
  // The longer input as the plan has it: more whole frames, or as many
  // and more bytes of a partial frame, or the same and the first named.
  const [l, s] = plan.longer === 2 ? [1, 0] : [0, 1];
  const [long, short] = [plan.inputs[l], plan.inputs[s]];
  // Each input's frame size and whole frames, as duvox's inspection
  // worked them out.
  const shape = (info) => ({format: formatOf(info), channels: info.channels,
                            frameBytes: info.frameBytes});
  const [longShape, shortShape] = [shape(long), shape(short)];
  const [longFrames, shortFrames] = [long.frames, short.frames];
  // Where each input starts in the output: both at its first frame, unless
  // the shorter was placed (--offset, --drift, --align), when the one that
  // starts later stands that many frames in and the output runs from the
  // earlier start to the later end.
  const placed = !!plan.placed;
  const longAt = placed ? plan.longerStart : 0;
  const shortAt = placed ? plan.shorterStart : 0;
  const total = placed ? plan.frames : longFrames;
  // Where the shorter ends in the output: its whole frames, or, where its
  // rate was converted to the longer's, their length at that rate (the
  // plan's), after where it starts.
  const cut = shortAt + (plan.shorterFrames !== undefined ? plan.shorterFrames : shortFrames);
  const half = Math.max(1, Math.round(long.rate / 100));
  const start = Math.max(0, Math.min(cut, total) - half);
  const end = Math.min(total, start + 2 * half);
  // The shorter input's own frames over the same moments: at the rate its
  // samples were taken at (in the longer's seconds), `scale` output frames
  // to one of its frames.
  const scale = plan.rateConverted ? long.rate / (plan.shorterRate || short.rate) : 1;
  const within = (f, frames) => Math.max(0, Math.min(frames, f));
  const shortStart = within(Math.floor((start - shortAt) / scale), shortFrames);
  const shortEnd = Math.max(shortStart,
                            within(Math.ceil((Math.min(end, cut) - shortAt) / scale), shortFrames));
  const read = async (file, offset, from, frames, frameBytes) => {
    if (frames <= 0) return new Uint8Array(0);
    return new Uint8Array(await file.slice(offset + from * frameBytes,
                                           offset + (from + frames) * frameBytes).arrayBuffer());
  };
  // An input's two channels over output frames `from` to `to`, where it
  // starts at output frame `at` and has `frames` frames: silence where it
  // has none.
  const readAt = async (file, info, sh, at, frames, from, to) => {
    const first = within(from - at, frames);
    const last = within(to - at, frames);
    const got = samplesGet(await read(file, info.dataOffset, first, last - first, sh.frameBytes), sh);
    if (at + first === from && last - first === to - from) return got;  // no silence to add
    return got.map((channel) => {
      const padded = new Float64Array(Math.max(0, to - from));
      padded.set(channel, Math.max(0, at + first - from));
      return padded;
    });
  };
  const outFrameBytes = 2 * FORMATS[out.format][0];
  return {
    rate: long.rate, start, end, cut, total, longAt, shortAt,
    longName: names[l],
    shortName: names[s],
    longMono: long.channels === 1,
    shortMono: short.channels === 1,
    // Two rates: the shorter's samples stand at (i + shortStart) * scale
    // output frames, and the output's right channel holds them converted.
    converted: !!plan.rateConverted, scale, shortStart,
    long: await readAt(files[l], long, longShape, longAt, longFrames, start, end),
    // At the shorter's own rate, its frames over those moments; else its
    // frames beside the output's, up to its end.
    short: plan.rateConverted ?
        samplesGet(await read(files[s], short.dataOffset, shortStart, shortEnd - shortStart,
                              shortShape.frameBytes), shortShape) :
        await readAt(files[s], short, shortShape, shortAt, shortFrames, start,
                     Math.max(start, Math.min(end, cut))),
    out: samplesGet(await read(output, out.offset, start, end - start, outFrameBytes), out),
    overview,
  };
}

export {gather, make};
