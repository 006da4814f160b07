// duvox's texts drawn as a Japanese terminal draws them, whatever fonts
// the reader has: every character takes one cell or two, and a cell is
// the width of the monospace font's "0" (1ch). Two cells for a character
// that Shift_JIS (code page 932) writes in two bytes (× among them) and
// for any other East Asian wide or full-width one; one for the rest.
//
// Runs of printable ASCII are boxes as wide as their cells; every other
// character is a box of its own, its glyph centred, so that neither a
// fallback font's widths nor an engine's rounding of glyph advances moves
// a column. Line ends stay plain text, so the box's text is duvox's text,
// character for character, to select and copy.
//
//   cells(c)          1 or 2, for one character (a code point)
//   append(box, text) draws `text` at the end of `box`

// East Asian Width W and F (Unicode 14; unassigned code points between
// two wide ranges count as wide, as the standard's defaults have them):
// first and last code point of each range, in order.
const WIDE = [
  0x1100, 0x115f, 0x231a, 0x231b, 0x2329, 0x232a, 0x23e9, 0x23ec, 0x23f0, 0x23f0, 0x23f3, 0x23f3,
  0x25fd, 0x25fe, 0x2614, 0x2615, 0x2648, 0x2653, 0x267f, 0x267f, 0x2693, 0x2693, 0x26a1, 0x26a1,
  0x26aa, 0x26ab, 0x26bd, 0x26be, 0x26c4, 0x26c5, 0x26ce, 0x26ce, 0x26d4, 0x26d4, 0x26ea, 0x26ea,
  0x26f2, 0x26f3, 0x26f5, 0x26f5, 0x26fa, 0x26fa, 0x26fd, 0x26fd, 0x2705, 0x2705, 0x270a, 0x270b,
  0x2728, 0x2728, 0x274c, 0x274c, 0x274e, 0x274e, 0x2753, 0x2755, 0x2757, 0x2757, 0x2795, 0x2797,
  0x27b0, 0x27b0, 0x27bf, 0x27bf, 0x2b1b, 0x2b1c, 0x2b50, 0x2b50, 0x2b55, 0x2b55, 0x2e80, 0x303e,
  0x3041, 0x3247, 0x3250, 0x4dbf, 0x4e00, 0xa4c6, 0xa960, 0xa97c, 0xac00, 0xd7a3, 0xf900, 0xfad9,
  0xfe10, 0xfe19, 0xfe30, 0xfe6b, 0xff01, 0xff60, 0xffe0, 0xffe6, 0x16fe0, 0x1b2fb,
  0x1f004, 0x1f004, 0x1f0cf, 0x1f0cf, 0x1f18e, 0x1f18e, 0x1f191, 0x1f19a, 0x1f200, 0x1f320,
  0x1f32d, 0x1f335, 0x1f337, 0x1f37c, 0x1f37e, 0x1f393, 0x1f3a0, 0x1f3ca, 0x1f3cf, 0x1f3d3,
  0x1f3e0, 0x1f3f0, 0x1f3f4, 0x1f3f4, 0x1f3f8, 0x1f43e, 0x1f440, 0x1f440, 0x1f442, 0x1f4fc,
  0x1f4ff, 0x1f53d, 0x1f54b, 0x1f54e, 0x1f550, 0x1f567, 0x1f57a, 0x1f57a, 0x1f595, 0x1f596,
  0x1f5a4, 0x1f5a4, 0x1f5fb, 0x1f64f, 0x1f680, 0x1f6c5, 0x1f6cc, 0x1f6cc, 0x1f6d0, 0x1f6d2,
  0x1f6d5, 0x1f6df, 0x1f6eb, 0x1f6ec, 0x1f6f4, 0x1f6fc, 0x1f7e0, 0x1f7f0, 0x1f90c, 0x1f93a,
  0x1f93c, 0x1f945, 0x1f947, 0x1f9ff, 0x1fa70, 0x1faf6, 0x20000, 0x3fffd
];

function wideByWidth(cp) {
  let lo = 0;
  let hi = WIDE.length / 2 - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (cp < WIDE[2 * mid]) hi = mid - 1;
    else if (cp > WIDE[2 * mid + 1]) lo = mid + 1;
    else return true;
  }
  return false;
}

// The characters code page 932 writes in two bytes: every lead and
// trail byte pair decoded once, each pair on a line of its own (a pair
// that is no character decodes as U+FFFD, its trail byte perhaps after
// it, still on its line).
let doubleByte = null;
function doubleByteSet() {
  if (doubleByte) return doubleByte;
  doubleByte = new Set();
  let decoder = null;
  try {
    decoder = new TextDecoder('shift_jis');
  } catch (e) {
    return doubleByte;  // no such decoder: East Asian widths alone
  }
  const leads = [];
  for (let b = 0x81; b <= 0x9f; b++) leads.push(b);
  for (let b = 0xe0; b <= 0xfc; b++) leads.push(b);
  const bytes = [];
  for (const lead of leads) {
    for (let trail = 0x40; trail <= 0xfc; trail++) {
      if (trail === 0x7f) continue;
      bytes.push(lead, trail, 0x0a);
    }
  }
  for (const c of decoder.decode(new Uint8Array(bytes)).split('\n')) {
    if (c.length && c !== '\ufffd' && [...c].length === 1) doubleByte.add(c);
  }
  return doubleByte;
}

function cells(c) {
  const cp = c.codePointAt(0);
  if (cp < 0x80) return 1;
  return doubleByteSet().has(c) || wideByWidth(cp) ? 2 : 1;
}

function box(className, text, width) {
  const span = document.createElement('span');
  span.className = className;
  span.textContent = text;
  if (width !== undefined) span.style.width = width + 'ch';
  return span;
}

function append(into, text) {
  const parts = document.createDocumentFragment();
  let run = '';
  const runEnd = () => {
    if (run) parts.appendChild(box('cells', run, run.length));
    run = '';
  };
  for (const c of text) {
    if (c === '\n') {
      runEnd();
      parts.appendChild(document.createTextNode(c));
    } else if (c >= ' ' && c <= '~') {
      run += c;
    } else {
      runEnd();
      parts.appendChild(box(cells(c) === 2 ? 'cell2' : 'cell1', c));
    }
  }
  runEnd();
  into.appendChild(parts);
}

export {cells, append};
