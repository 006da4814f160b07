// The picture after a merge: both inputs and the output around the moment
// the shorter input ends (20 ms), each stretch of an output channel in the
// colour of the input channel whose samples it holds. The Worker makes it
// from the files themselves (make) and the page draws it (draw); both load
// this file.
//
//   self.duvoxPicture.make(infoGet, names, files, output)
//       a promise of the picture (figures and samples, posted to the page
//       with the run's end), or null; infoGet(name) is a promise of duvox's
//       own inspection of an input {dataOffset, dataSize, bits, rate,
//       channels, sampleFormat}, or null
//   self.duvoxPicture.draw(picture, name, target, caption)
//       draws it as SVG into the element `target` and writes `caption`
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
  // header: the chunks walked to "data", the format from "fmt " (PCM,
  // float, or either in the extensible form).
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

  // The samples of both inputs and of the output around the moment the
  // shorter input ends, read back from the files themselves.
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
    };
  }

  const COLOURS = {longL: '#1f6fb4', longR: '#e07b00', shortL: '#2a9d3f',
                   shortR: '#8c8c8c', other: '#d62728'};

  function svg(tag, attrs, text) {
    const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function draw(p, name, target, caption) {
    const width = 880;
    const x0 = 250;
    const x1 = 840;
    const rowH = 60;
    const top = 48;
    const frames = p.end - p.start;
    const rows = [
      {title: p.longName, label: '左 left', data: p.long[0], colour: () => COLOURS.longL},
      {title: '', label: p.longMono ? '右 right (無音 silent)' : '右 right', data: p.long[1],
       colour: () => COLOURS.longR},
      {title: p.shortName, label: '左 left', data: p.short[0], colour: () => COLOURS.shortL},
      {title: '', label: p.shortMono ? '右 right (無音 silent)' : '右 right', data: p.short[1],
       colour: () => COLOURS.shortR},
      {title: name, label: '左 left', data: p.out[0],
       colour: (i) => p.out[0][i] === p.long[0][i] ? COLOURS.longL : COLOURS.other},
      {title: '', label: '右 right', data: p.out[1],
       colour: (i) => {
         const frame = p.start + i;
         const fromShort = i < p.short[0].length && p.out[1][i] === p.short[0][i];
         const fromLong = p.out[1][i] === p.long[1][i];
         if (fromShort && (!fromLong || frame < p.cut)) return COLOURS.shortL;
         return fromLong ? COLOURS.longR : COLOURS.other;
       }},
    ];
    const height = top + rows.length * rowH + 40;
    // The target is the image for assistive technology, named in the page.
    const root = svg('svg', {viewBox: `0 0 ${width} ${height}`, width, height,
                             'aria-hidden': 'true', 'font-family': 'sans-serif'});
    root.appendChild(svg('rect', {width, height, fill: '#fff'}));
    const seconds = (f) => (f / p.rate).toFixed(3);
    root.appendChild(svg('text', {x: 16, y: 24, 'font-size': 14, 'font-weight': 'bold', fill: '#222'},
        `${p.rate} Hz, ${seconds(p.start)} s – ${seconds(p.end)} s`));
    const xOf = (i) => x0 + (frames > 1 ? (x1 - x0) * i / (frames - 1) : 0);
    rows.forEach((row, r) => {
      const mid = top + r * rowH + rowH / 2;
      if (row.title) {
        root.appendChild(svg('text', {x: 16, y: mid - 2, 'font-size': 13, 'font-weight': 'bold', fill: '#222'}, row.title));
      }
      root.appendChild(svg('text', {x: 16, y: mid + 14, 'font-size': 13, fill: '#222'}, row.label));
      root.appendChild(svg('line', {x1: x0, y1: mid, x2: x1, y2: mid, stroke: '#ddd'}));
      // One polyline per stretch of one colour.
      let points = [];
      let colour = null;
      const flush = () => {
        if (points.length > 1) {
          root.appendChild(svg('polyline', {points: points.join(' '), fill: 'none',
                                            stroke: colour, 'stroke-width': 1.6}));
        }
      };
      for (let i = 0; i < row.data.length; i++) {
        const c = row.colour(i);
        const point = `${xOf(i).toFixed(1)},${(mid - row.data[i] * 22).toFixed(1)}`;
        if (c !== colour) {
          flush();
          points = points.length ? [points[points.length - 1]] : [];
          colour = c;
        }
        points.push(point);
      }
      flush();
    });
    if (p.cut > p.start && p.cut < p.end) {
      const x = xOf(p.cut - p.start);
      root.appendChild(svg('line', {x1: x, y1: top - 6, x2: x, y2: top + rows.length * rowH,
                                    stroke: '#888', 'stroke-dasharray': '4 3'}));
      root.appendChild(svg('text', {x: x + 4, y: top + rows.length * rowH + 16, 'font-size': 12, fill: '#555'},
          `${p.shortName} の終わり end (${seconds(p.cut)} s)`));
    }
    target.replaceChildren(root);
    caption.textContent =
        '出力の左は長い方の左、右は短い方の左、短い方が終わると長い方の右。' +
        ' The output\'s left is the longer input\'s left; its right is the shorter input\'s left, then the longer input\'s own right.';
  }

  return {make, draw};
})();
