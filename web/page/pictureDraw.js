// The picture after a merge, the page's half: draws what the Worker made
// (worker/pictureGather.js) in two views: the whole output, each channel as
// a min/max envelope, with the moment the shorter input ends marked; and a
// close-up of both inputs and the output around that moment (20 ms), each
// stretch of an output channel in the colour of the input channel whose
// samples it holds.
//
//   draw(picture, name, target, caption)
//       draws it into the element `target` (HTML labels, so that they keep
//       their size on any screen, around SVG plots) and writes `caption`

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

// The dashed line where the shorter input ends, at `x` (or, of class
// pic-start, the dotted one where an input placed later starts).
function marker(root, x, className = 'pic-cut') {
  root.appendChild(svg('line', {x1: x, y1: -1, x2: x, y2: 1, class: className,
                                'vector-effect': 'non-scaling-stroke'}));
}

// The inputs that start after the output's first frame (placed by
// --offset, --drift or --align): [frame, name] each.
function startsOf(p) {
  return [[p.shortAt || 0, p.shortName], [p.longAt || 0, p.longName]]
      .filter(([frame]) => frame > 0);
}

// The first column of the overview whose frames start at or after frame
// `f`.
const columnAt = (o, f) => Math.min(o.columns, Math.ceil(f * o.columns / o.frames));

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
// shorter input's from the column where it starts (placed later than the
// output's start: before that, the longer's own right) up to the column
// where it ends (the first whose frames start at or after its end), then
// the longer input's own right.
function overviewDraw(p, name) {
  const o = p.overview;
  const view = html('div', 'pic-view pic-overview');
  const split = columnAt(o, p.cut);
  const begin = Math.min(split, columnAt(o, p.shortAt || 0));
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
    {label: ['右 ', en('right')], parts: [[0, begin, COLOURS.longR, p.longName],
                                            [begin, split, COLOURS.shortL, p.shortName],
                                            [split, o.columns, COLOURS.longR, p.longName]]},
  ];
  const starts = startsOf(p).filter(([frame]) => frame < o.frames);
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
    for (const [frame] of starts) marker(root, frame * o.columns / o.frames, 'pic-start');
    box.append(root);
    view.append(box);
  });
  view.append(html('p', 'pic-axis', html('span', '', '0'),
                   html('span', '', clock(o.frames / 2, p.rate)),
                   html('span', '', clock(o.frames, p.rate))));
  for (const [frame, of] of starts) {
    view.append(html('p', 'pic-note pic-start-note', `点線: ${of} の始まり `,
                     en(`dotted: where ${of} starts`), ` (${clock(frame, p.rate)})`));
  }
  if (marked) {
    view.append(html('p', 'pic-note', `破線: ${p.shortName} の終わり `,
                     en(`dashed: where ${p.shortName} ends`), ` (${clock(p.cut, p.rate)})`));
  } else if (p.cut >= o.frames && !starts.length) {
    view.append(html('p', 'pic-note', '二つの入力は同じ長さ ', en('the inputs are equally long')));
  }
  return {view, said, marked, starts};
}

// The largest gain of the close-up where the output's overview is not
// there to say how loud each recording is.
const CLOSE_GAIN_MOST = 16;

// Each recording's peak over the whole output, from the overview's
// points: the longer input's in the left channel and in the right once
// the shorter has ended, the shorter's in the right up to there; null
// without the overview.
function recordingPeaks(p) {
  const o = p.overview;
  if (!o) return null;
  const split = columnAt(o, p.cut);
  const begin = Math.min(split, columnAt(o, p.shortAt || 0));
  const part = (ch, from, to) => (to > from ? peakOf([o.min[ch].subarray(from, to),
                                                      o.max[ch].subarray(from, to)]) : 0);
  return {long: Math.max(part(0, 0, o.columns), part(1, 0, begin), part(1, split, o.columns)),
          short: part(1, begin, split)};
}

// What the close-up says of a recording that is far quieter there (its
// peak `near`) than at its loudest in the output (`whole`): silent, or
// nearly so, 40 dB or more below; else null.
function quietText(near, whole) {
  if (near === 0) return ['ここでは無音 ', en('silent here')];
  if (!whole || near * 100 > whole) return null;
  const db = (20 * Math.log10(near)).toFixed(1).replace('-', '−');
  return ['ここではほぼ無音 ', en('nearly silent here'), `\u00a0(ピーク `, en('peak'),
          `\u00a0${db}\u00a0dBFS)`];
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
               const fromLong = p.out[1][i] === p.long[1][i];
               const inShort = frame >= (p.shortAt || 0) && frame < p.cut;
               // Converted to the longer's rate, the shorter's samples are
               // new ones: what stands between its start and its end is
               // its.
               if (p.converted && inShort) return COLOURS.shortL;
               const fromShort = !p.converted && inShort && i < p.short[0].length &&
                                 p.out[1][i] === p.short[0][i];
               if (fromShort) return COLOURS.shortL;
               return fromLong ? COLOURS.longR : COLOURS.other;
             }]]},
  ];
  // Where sample i of a row stands: the output's frames, and for the
  // shorter input at its own rate, its frame's moment in them.
  const xOf = (i) => (frames > 1 ? i * frames / (frames - 1) : 0);
  rows[1].x = p.converted ?
      (i) => xOf((i + p.shortStart) * p.scale + (p.shortAt || 0) - p.start) : xOf;
  // A gain for each input, its samples in the output drawn at the same:
  // the one its peak over the whole output calls for (as in the
  // overview), so that a quiet stretch is drawn quiet, not blown up to
  // full height; without the overview, the stretch's own, at most ×16.
  const whole = recordingPeaks(p);
  const near = {long: peakOf([p.long[0], p.long[1]]), short: peakOf([p.short[0], p.short[1]])};
  const gainFor = (which) => (whole ? gainOf(Math.max(whole[which], near[which]))
                                    : Math.min(CLOSE_GAIN_MOST, gainOf(near[which])));
  const longGain = gainFor('long');
  const shortGain = gainFor('short');
  rows[0].quiet = quietText(near.long, whole && whole.long);
  rows[1].quiet = quietText(near.short, whole && whole.short);
  const gains = {[COLOURS.longL]: longGain, [COLOURS.longR]: longGain,
                 [COLOURS.shortL]: shortGain, [COLOURS.shortR]: shortGain,
                 [COLOURS.other]: Math.min(longGain, shortGain)};
  const view = html('div', 'pic-view pic-closeup');
  view.dataset.gain = `${longGain} ${shortGain}`;
  view.append(html('p', 'pic-title', '短い方が終わるあたり ', en('where the shorter input ends'),
                   ` (${seconds(p.start, p.rate, 3)} – ${seconds(p.end, p.rate, 3)}; ` +
                   (longGain === shortGain ? `×${longGain})`
                                           : `${p.longName} ×${longGain}, ${p.shortName} ×${shortGain})`)));
  for (const row of rows) {
    const x = row.x || xOf;
    view.append(html('p', 'pic-name', row.title));
    if (row.quiet) view.append(html('p', 'pic-quiet', ...row.quiet));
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
        const point = `${num(x(i))},${num(clip(-data[i] * gains[c]))}`;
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
    for (const [frame, of] of o.starts) {
      said += `, with where ${of} starts marked at ${clock(frame, p.rate)}`;
      saidJa += ` (${of} の始まりに印)`;
    }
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

export {draw};
