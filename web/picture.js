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
//       channels}, or null
//   self.duvoxPicture.draw(picture, name, target, caption)
//       draws it as SVG into the element `target` and writes `caption`
'use strict';

self.duvoxPicture = (() => {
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
  // shorter input ends, read back from the files themselves.
  async function make(infoGet, names, files, output) {
    const a = await infoGet(names[0]);
    const b = await infoGet(names[1]);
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
      {title: '', label: '右 right', data: p.long[1], colour: () => COLOURS.longR},
      {title: p.shortName, label: '左 left', data: p.short[0], colour: () => COLOURS.shortL},
      {title: '', label: '右 right', data: p.short[1], colour: () => COLOURS.shortR},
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
