// The picture after a merge, in two views: the whole output, each channel
// as a min/max envelope, with the moment the shorter input ends marked;
// and a close-up of both inputs and the output around that moment (20 ms),
// each stretch of an output channel in the colour of the input channel
// whose samples it holds. The Worker makes it from the files themselves
// (make) and the page draws it (draw); both load this file.
//
//   self.duvoxPicture.make(infoGet, names, files, output)
//       a promise of the picture (figures and samples, posted to the page
//       with the run's end), or null; infoGet(name) is a promise of duvox's
//       own inspection of an input {dataOffset, dataSize, bits, rate,
//       channels, sampleFormat}, or null
//   self.duvoxPicture.draw(picture, name, target, caption)
//       draws it into the element `target` (HTML labels, so that they keep
//       their size on any screen, around SVG plots) and writes `caption`
//
// The envelope's points. The output's F frames (its data, to the end of
// the file, in whole frames) are split into C = min(800, F) columns;
// column c holds frames floor(c*F/C) up to floor((c+1)*F/C), and its
// points are the least and the greatest sample of each channel among the
// first S of those frames, S = max(1, floor(4 MiB / (C * bytes per
// frame))), as numbers from -1 to 1 (integers divided by 2^(bits-1), 8-bit
// ones less 128 first; floats as they are). An output of up to 4 MiB of
// data is so read whole, every frame in a column; a longer one gives each
// column its first S frames, 4 MiB in all, whatever its length. The page
// keeps them on each lane (data-min, data-max), with F, C and S on the
// view, for anyone to check.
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
  // Column reads in flight at once.
  const READS = 8;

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

  // Where the output's samples start and how they are stored, from its
  // header: the chunks walked to "data" (RIFF or RF64), the format from
  // "fmt " (PCM, float, or either in the extensible form).
  async function outputShape(output) {
    const head = new DataView(await output.slice(0, 4096).arrayBuffer());
    const id = (at) => String.fromCharCode(...[0, 1, 2, 3].map((k) => head.getUint8(at + k)));
    let format = null;
    for (let at = 12; at + 8 <= head.byteLength;) {
      const size = head.getUint32(at + 4, true);
      if (id(at) === 'fmt ') {
        let tag = head.getUint16(at + 8, true);
        if (tag === 0xFFFE) tag = head.getUint16(at + 8 + 24, true);
        const bits = head.getUint16(at + 8 + 14, true);
        format = tag === 3 ? (bits === 32 ? 5 : 6) : {8: 1, 16: 2, 24: 3, 32: 4}[bits];
      } else if (id(at) === 'data') {
        return format ? {offset: at + 8, format, channels: 2} : null;
      }
      at += 8 + size + (size & 1);
    }
    return null;
  }

  // The envelope of the output `output` of shape `out` (see above): for
  // each channel the least and greatest sample of each column.
  async function overviewMake(output, out) {
    const [size, get] = FORMATS[out.format];
    const frameBytes = 2 * size;
    // The data runs to the end of the file: a size field past 4 GiB may
    // say less (or, in RF64, nothing).
    const frames = Math.floor((output.size - out.offset) / frameBytes);
    const columns = Math.min(COLUMNS, frames);
    if (columns < 1) return null;
    const span = Math.max(1, Math.floor(OVERVIEW_BYTES / (columns * frameBytes)));
    const first = (c) => Math.floor(c * frames / columns);
    const min = [new Float64Array(columns), new Float64Array(columns)];
    const max = [new Float64Array(columns), new Float64Array(columns)];
    // Column c's points from `bytes`, which hold its frames from `from`.
    const gather = (c, view, from) => {
      const count = Math.min(span, first(c + 1) - first(c));
      for (let ch = 0; ch < 2; ch++) {
        let lo = Infinity;
        let hi = -Infinity;
        for (let i = 0, at = (first(c) - from) * frameBytes + ch * size; i < count;
             i++, at += frameBytes) {
          const v = get(view, at);
          if (v < lo) lo = v;
          if (v > hi) hi = v;
        }
        // A column of NaNs alone (floats) shows as silence.
        min[ch][c] = lo === Infinity ? 0 : lo;
        max[ch][c] = hi === -Infinity ? 0 : hi;
      }
    };
    const read = async (from, count) => new DataView(await output.slice(
        out.offset + from * frameBytes, out.offset + (from + count) * frameBytes).arrayBuffer());
    if (Math.ceil(frames / columns) <= span) {
      // Every column whole: all of the data, at most 4 MiB, in one read.
      const view = await read(0, frames);
      for (let c = 0; c < columns; c++) gather(c, view, 0);
    } else {
      for (let c0 = 0; c0 < columns; c0 += READS) {
        const batch = [];
        for (let c = c0; c < Math.min(columns, c0 + READS); c++) {
          batch.push(read(first(c), span).then((view) => gather(c, view, first(c))));
        }
        await Promise.all(batch);
      }
    }
    return {frames, columns, span, min, max};
  }

  // The samples of both inputs and of the output around the moment the
  // shorter input ends, read back from the files themselves, and the
  // whole output's envelope.
  async function make(infoGet, names, files, output) {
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
      overview: await overviewMake(output, out),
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
    return [`×${gain}  ピーク `, en('peak'), ` ${db.toFixed(1).replace('-', '−')} dBFS`];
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
  // stretched to its box; lines stay 1.5 px whatever the stretch.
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

  function overviewDraw(p, name) {
    const o = p.overview;
    const view = html('div', 'pic-view pic-overview');
    view.dataset.frames = o.frames;
    view.dataset.columns = o.columns;
    view.dataset.span = o.span;
    view.dataset.cut = p.cut;
    view.append(html('p', 'pic-title', `${name} の全体 `, en('the whole output'),
                     ` (${clock(o.frames, p.rate)}, ${p.rate} Hz)`));
    // Columns before this one start before the shorter input ends.
    const cutColumn = Math.min(o.columns, Math.ceil(p.cut * o.columns / o.frames));
    const cutX = p.cut * o.columns / o.frames;
    const lanes = [
      {label: ['左 ', en('left')], parts: [[0, o.columns, COLOURS.longL]]},
      {label: ['右 ', en('right')], parts: [[0, cutColumn, COLOURS.shortL],
                                              [cutColumn, o.columns, COLOURS.longR]]},
    ];
    const said = [];
    lanes.forEach((lane, ch) => {
      const peak = peakOf([o.min[ch], o.max[ch]]);
      const gain = gainOf(peak);
      said.push(peak ? `×${gain}` : 'silent');
      const box = html('div', 'pic-lane');
      box.dataset.channel = ch ? 'right' : 'left';
      box.dataset.min = Array.from(o.min[ch], String).join(' ');
      box.dataset.max = Array.from(o.max[ch], String).join(' ');
      box.dataset.gain = gain;
      box.append(html('p', 'pic-label', html('b', '', ...lane.label), '  ',
                      ...scaleText(peak, gain)));
      const root = plot(o.columns, 'pic-plot');
      for (const [from, to, colour] of lane.parts) envelope(root, o, ch, from, to, gain, colour);
      if (p.cut > 0 && p.cut < o.frames) marker(root, cutX);
      box.append(root);
      view.append(box);
    });
    view.append(html('p', 'pic-axis', html('span', '', '0'),
                     html('span', '', clock(o.frames / 2, p.rate)),
                     html('span', '', clock(o.frames, p.rate))));
    if (p.cut > 0 && p.cut < o.frames) {
      view.append(html('p', 'pic-note', `破線: ${p.shortName} の終わり `,
                       en(`dashed: where ${p.shortName} ends`), ` (${clock(p.cut, p.rate)})`));
    } else {
      view.append(html('p', 'pic-note', '二つの入力は同じ長さ ', en('the inputs are equally long')));
    }
    return {view, said, cutX: o.frames ? p.cut / o.frames : 0};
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
    // One gain for all six lanes, so that they compare.
    const gain = gainOf(peakOf([p.long[0], p.long[1], p.short[0], p.short[1], p.out[0], p.out[1]]));
    const view = html('div', 'pic-view pic-closeup');
    view.append(html('p', 'pic-title', '短い方が終わるあたり ', en('where the shorter input ends'),
                     ` (${seconds(p.start, p.rate, 3)} – ${seconds(p.end, p.rate, 3)}, ×${gain})`));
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
          const point = `${num(xOf(i))},${num(clip(-data[i] * gain))}`;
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
    return {view, gain};
  }

  function draw(p, name, target, caption) {
    const views = [];
    let said = `Waveforms: the whole of ${name}`;
    let saidJa = `波形: ${name} の全体`;
    if (p.overview) {
      const o = overviewDraw(p, name);
      views.push(o.view);
      said += ` (left ${o.said[0]}, right ${o.said[1]}, ${clock(p.overview.frames, p.rate)})`;
      if (p.cut > 0 && p.cut < p.overview.frames) {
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

  return {make, draw};
})();
