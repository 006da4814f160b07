// The picture after a merge, in two views: the whole output, each channel
// as a min/max envelope, with the moment the shorter input ends marked;
// and a close-up of both inputs and the output around that moment (20 ms),
// each stretch of an output channel in the colour of the input channel
// whose samples it holds. The Worker gathers the envelope as the output
// passes on its way to storage (gather) and makes the rest from the files
// themselves (make); the page draws it (draw). Both load this file.
//
//   self.duvoxPicture.gather()
//       {write(bytes, at), overview(size)}: write sees each of the
//       output's writes (the bytes written at `at`), overview gives the
//       envelope once the output is finished, `size` bytes long, or null
//       when what passed was not all of it
//   self.duvoxPicture.make(infoGet, names, files, output, overview)
//       a promise of the picture (figures and samples, posted to the page
//       with the run's end), or null; infoGet(name) is a promise of duvox's
//       own inspection of an input {dataOffset, dataSize, bits, rate,
//       channels, sampleFormat}, or null
//   self.duvoxPicture.draw(picture, name, target, caption)
//       draws it into the element `target` (HTML labels, so that they keep
//       their size on any screen, around SVG plots) and writes `caption`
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
'use strict';

self.duvoxPicture = (() => {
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
  async function make(infoGet, names, files, output, overview) {
    const a = await infoGet(names[0]);
    const b = await infoGet(names[1]);
    const out = await outputShape(output);
    if (!a || !b || !out) return null;
    const shape = (info) => ({format: formatOf(info), channels: info.channels,
                              frameBytes: info.channels * FORMATS[formatOf(info)][0]});
    const [sa, sb] = [shape(a), shape(b)];
    const framesOf = (info, s) => Math.floor(info.dataSize / s.frameBytes);
    // The longer input has more frames; a tie keeps the first named.
    const secondLonger = framesOf(b, sb) > framesOf(a, sa);
    const [long, short] = secondLonger ? [b, a] : [a, b];
    const [longShape, shortShape] = secondLonger ? [sb, sa] : [sa, sb];
    const longFile = secondLonger ? files[1] : files[0];
    const shortFile = secondLonger ? files[0] : files[1];
    const total = framesOf(long, longShape);
    const cut = framesOf(short, shortShape);
    const half = Math.max(1, Math.round(long.rate / 100));
    const start = Math.max(0, Math.min(cut, total) - half);
    const end = Math.min(total, start + 2 * half);
    const read = async (file, offset, frames, frameBytes) => {
      if (frames <= 0) return new Uint8Array(0);
      return new Uint8Array(await file.slice(offset + start * frameBytes,
                                             offset + (start + frames) * frameBytes).arrayBuffer());
    };
    const outFrameBytes = 2 * FORMATS[out.format][0];
    return {
      rate: long.rate, start, end, cut, total,
      longName: secondLonger ? names[1] : names[0],
      shortName: secondLonger ? names[0] : names[1],
      longMono: long.channels === 1,
      shortMono: short.channels === 1,
      long: samplesGet(await read(longFile, long.dataOffset, end - start, longShape.frameBytes),
                       longShape),
      short: samplesGet(await read(shortFile, short.dataOffset, Math.min(end, cut) - start,
                                   shortShape.frameBytes), shortShape),
      out: samplesGet(await read(output, out.offset, end - start, outFrameBytes), out),
      overview,
    };
  }

  // ---- drawing (the page)

  const COLOURS = {longL: '#1f6fb4', longR: '#c25e00', shortL: '#2a8a3c',
                   shortR: '#6e6e6e', other: '#d62728'};
  // The largest gain: a peak below 2^-24 (-144 dBFS) is as good as silence.
  const GAIN_MOST = 24;

  function svg(tag, attrs) {
    const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    return e;
  }

  function html(tag, className, ...children) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    for (const c of children) e.append(c);
    return e;
  }

  function en(text) {
    const e = html('span', '', text);
    e.lang = 'en';
    return e;
  }

  // The largest sample's size in `arrays` (NaNs and infinities left out).
  function peakOf(arrays) {
    let peak = 0;
    for (const a of arrays) {
      for (const v of a) {
        const m = Math.abs(v);
        if (m > peak && m !== Infinity) peak = m;
      }
    }
    return peak;
  }

  // The gain that shows a peak of `peak` at least half the lane high: the
  // largest power of two (up to 2^24) that keeps it within full scale; 1
  // for silence and for peaks at or past full scale.
  function gainOf(peak) {
    let k = 0;
    while (peak > 0 && k < GAIN_MOST && peak * 2 ** (k + 1) <= 1) k++;
    return 2 ** k;
  }

  // "×64  ピーク peak −36.1 dBFS", or that the channel is silent.
  function scaleText(peak, gain) {
    if (peak === 0) return ['無音 ', en('silent')];
    const db = 20 * Math.log10(peak);
    // No line breaks inside a figure and its unit.
    return [`×${gain}  ピーク `, en('peak'), `\u00a0${db.toFixed(1).replace('-', '−')}\u00a0dBFS`];
  }

  function seconds(frames, rate, digits) {
    return (frames / rate).toFixed(digits) + ' s';
  }

  // A length in seconds as a clock shows it past a minute.
  function clock(frames, rate) {
    const s = frames / rate;
    if (s < 60) return s.toFixed(s < 10 ? 2 : 1) + ' s';
    const whole = Math.round(s);
    const two = (n) => String(n).padStart(2, '0');
    const h = Math.floor(whole / 3600);
    const m = Math.floor(whole / 60) % 60;
    return (h ? `${h}:${two(m)}` : `${m}`) + `:${two(whole % 60)}`;
  }

  // A plot: `width` units across (columns or frames), -1 to 1 up and down,
  // stretched to its box; lines keep their width in px whatever the
  // stretch.
  function plot(width, className) {
    const root = svg('svg', {viewBox: `0 -1 ${width} 2`, preserveAspectRatio: 'none',
                             class: className, 'aria-hidden': 'true', focusable: 'false'});
    root.appendChild(svg('line', {x1: 0, y1: 0, x2: width, y2: 0, class: 'pic-zero',
                                  'vector-effect': 'non-scaling-stroke'}));
    return root;
  }

  // The dashed line where the shorter input ends, at `x`.
  function marker(root, x) {
    root.appendChild(svg('line', {x1: x, y1: -1, x2: x, y2: 1, class: 'pic-cut',
                                  'vector-effect': 'non-scaling-stroke'}));
  }

  const clip = (v) => Math.max(-1, Math.min(1, v));
  const num = (v) => String(Math.round(v * 10000) / 10000);

  // One lane of the overview: columns from..to of channel `ch`, filled
  // between its least and greatest points, times `gain`, in `colour`.
  function envelope(root, o, ch, from, to, gain, colour) {
    if (to <= from) return;
    const up = [];
    const down = [];
    for (let c = from; c < to; c++) {
      // Up is negative in SVG.
      up.push(`${c},${num(clip(-o.max[ch][c] * gain))} ${c + 1},${num(clip(-o.max[ch][c] * gain))}`);
      down.push(`${c + 1},${num(clip(-o.min[ch][c] * gain))} ${c},${num(clip(-o.min[ch][c] * gain))}`);
    }
    root.appendChild(svg('path', {d: 'M' + up.join(' L') + ' L' + down.reverse().join(' L') + ' Z',
                                  fill: colour, stroke: colour, 'stroke-width': 1,
                                  'stroke-linejoin': 'round',
                                  'vector-effect': 'non-scaling-stroke'}));
  }

  // The overview. Each stretch of a channel that holds one recording is
  // drawn at its own gain: the left is the longer input's; the right the
  // shorter input's up to the column where it ends (the first whose frames
  // start at or after its end), then the longer input's own right.
  function overviewDraw(p, name) {
    const o = p.overview;
    const view = html('div', 'pic-view pic-overview');
    const split = Math.min(o.columns, Math.ceil(p.cut * o.columns / o.frames));
    view.dataset.frames = o.frames;
    view.dataset.columns = o.columns;
    view.dataset.span = o.span;
    view.dataset.split = split;
    view.append(html('p', 'pic-title', `${name} の全体 `, en('the whole output'),
                     ` (${clock(o.frames, p.rate)}, ${p.rate} Hz)`));
    const cutX = p.cut * o.columns / o.frames;
    const marked = p.cut > 0 && p.cut < o.frames;
    const lanes = [
      {label: ['左 ', en('left')], parts: [[0, o.columns, COLOURS.longL, p.longName]]},
      {label: ['右 ', en('right')], parts: [[0, split, COLOURS.shortL, p.shortName],
                                              [split, o.columns, COLOURS.longR, p.longName]]},
    ];
    const said = [];
    lanes.forEach((lane, ch) => {
      const parts = lane.parts.filter(([from, to]) => to > from).map(([from, to, colour, of]) => {
        const peak = peakOf([o.min[ch].subarray(from, to), o.max[ch].subarray(from, to)]);
        return {from, to, colour, of, peak, gain: gainOf(peak)};
      });
      const box = html('div', 'pic-lane');
      box.dataset.channel = ch ? 'right' : 'left';
      box.dataset.min = Array.from(o.min[ch], String).join(' ');
      box.dataset.max = Array.from(o.max[ch], String).join(' ');
      box.dataset.gain = parts.map((part) => part.gain).join(' ');
      const label = html('p', 'pic-label', html('b', '', ...lane.label));
      parts.forEach((part, k) => {
        label.append(k ? '  |  ' : '  ', ...(parts.length > 1 ? [`${part.of}: `] : []),
                     ...scaleText(part.peak, part.gain));
        said.push(`${ch ? 'right' : 'left'}${parts.length > 1 ? ` (${part.of})` : ''} ` +
                  (part.peak ? `×${part.gain}` : 'silent'));
      });
      box.append(label);
      const root = plot(o.columns, 'pic-plot');
      for (const part of parts) envelope(root, o, ch, part.from, part.to, part.gain, part.colour);
      if (marked) marker(root, cutX);
      box.append(root);
      view.append(box);
    });
    view.append(html('p', 'pic-axis', html('span', '', '0'),
                     html('span', '', clock(o.frames / 2, p.rate)),
                     html('span', '', clock(o.frames, p.rate))));
    if (marked) {
      view.append(html('p', 'pic-note', `破線: ${p.shortName} の終わり `,
                       en(`dashed: where ${p.shortName} ends`), ` (${clock(p.cut, p.rate)})`));
    } else if (p.cut >= o.frames) {
      view.append(html('p', 'pic-note', '二つの入力は同じ長さ ', en('the inputs are equally long')));
    }
    return {view, said, marked};
  }

  function closeUpDraw(p, name) {
    const frames = p.end - p.start;
    const rows = [
      {title: p.longName, label: p.longMono ? ['右 ', en('right'), ' (無音 ', en('silent'), ')'] : null,
       lanes: [[p.long[0], () => COLOURS.longL], [p.long[1], () => COLOURS.longR]]},
      {title: p.shortName, label: p.shortMono ? ['右 ', en('right'), ' (無音 ', en('silent'), ')'] : null,
       lanes: [[p.short[0], () => COLOURS.shortL], [p.short[1], () => COLOURS.shortR]]},
      {title: name, label: null,
       lanes: [[p.out[0], (i) => p.out[0][i] === p.long[0][i] ? COLOURS.longL : COLOURS.other],
               [p.out[1], (i) => {
                 const frame = p.start + i;
                 const fromShort = i < p.short[0].length && p.out[1][i] === p.short[0][i];
                 const fromLong = p.out[1][i] === p.long[1][i];
                 if (fromShort && (!fromLong || frame < p.cut)) return COLOURS.shortL;
                 return fromLong ? COLOURS.longR : COLOURS.other;
               }]]},
    ];
    // A gain for each input, its samples in the output drawn at the same.
    const longGain = gainOf(peakOf([p.long[0], p.long[1]]));
    const shortGain = gainOf(peakOf([p.short[0], p.short[1]]));
    const gains = {[COLOURS.longL]: longGain, [COLOURS.longR]: longGain,
                   [COLOURS.shortL]: shortGain, [COLOURS.shortR]: shortGain,
                   [COLOURS.other]: Math.min(longGain, shortGain)};
    const view = html('div', 'pic-view pic-closeup');
    view.append(html('p', 'pic-title', '短い方が終わるあたり ', en('where the shorter input ends'),
                     ` (${seconds(p.start, p.rate, 3)} – ${seconds(p.end, p.rate, 3)}; ` +
                     (longGain === shortGain ? `×${longGain})`
                                             : `${p.longName} ×${longGain}, ${p.shortName} ×${shortGain})`)));
    const xOf = (i) => (frames > 1 ? i * frames / (frames - 1) : 0);
    for (const row of rows) {
      view.append(html('p', 'pic-name', row.title));
      row.lanes.forEach(([data, colour], ch) => {
        const box = html('div', 'pic-lane');
        box.append(html('p', 'pic-label', ...(ch ? (row.label || ['右 ', en('right')])
                                                 : ['左 ', en('left')])));
        const root = plot(frames, 'pic-plot pic-small');
        // One polyline per stretch of one colour.
        let points = [];
        let current = null;
        const flush = () => {
          if (points.length > 1) {
            root.appendChild(svg('polyline', {points: points.join(' '), fill: 'none',
                                              stroke: current, 'stroke-width': 1.5,
                                              'vector-effect': 'non-scaling-stroke'}));
          }
        };
        for (let i = 0; i < data.length; i++) {
          const c = colour(i);
          const point = `${num(xOf(i))},${num(clip(-data[i] * gains[c]))}`;
          if (c !== current) {
            flush();
            points = points.length ? [points[points.length - 1]] : [];
            current = c;
          }
          points.push(point);
        }
        flush();
        if (p.cut > p.start && p.cut < p.end) marker(root, xOf(p.cut - p.start));
        box.append(root);
        view.append(box);
      });
    }
    if (p.cut > p.start && p.cut < p.end) {
      view.append(html('p', 'pic-note', `破線: ${p.shortName} の終わり `,
                       en(`dashed: where ${p.shortName} ends`), ` (${seconds(p.cut, p.rate, 3)})`));
    }
    return {view};
  }

  function draw(p, name, target, caption) {
    const views = [];
    let said = `Waveforms: the whole of ${name}`;
    let saidJa = `波形: ${name} の全体`;
    if (p.overview) {
      const o = overviewDraw(p, name);
      views.push(o.view);
      said += ` (${clock(p.overview.frames, p.rate)}; ${o.said.join(', ')})`;
      if (o.marked) {
        said += `, with where ${p.shortName} ends marked at ${clock(p.cut, p.rate)}`;
        saidJa += ` (${p.shortName} の終わりに印)`;
      }
    }
    const close = closeUpDraw(p, name);
    views.push(close.view);
    said += '; and both inputs and the output around where the shorter input ends';
    saidJa += 'と、二つの入力と出力の、短い方の入力が終わるあたり';
    target.setAttribute('aria-label', `${saidJa} ${said}`);
    target.replaceChildren(...views);
    caption.textContent =
        '出力の左は長い方の左、右は短い方の左、短い方が終わると長い方の右。' +
        ' The output\'s left is the longer input\'s left; its right is the shorter input\'s left, then the longer input\'s own right.' +
        ' ×N: 小さな音も見えるよう N 倍で描いています。 ×N: drawn N times as loud, so that a quiet recording shows.';
  }

  return {gather, make, draw};
})();
