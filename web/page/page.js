// The page around duvox, and its runs: picks the files, starts a merge in
// the Worker, shows what duvox says, the progress and the result, and
// offers the output. It never touches the files' bytes; the Worker does
// (worker.js), through the one owner of the Worker (bridge.js).
//
// The page's switches are duvox's options: a run passes the options of
// those that are on to duvox as its command line has them, and asks
// whether those that are off would take a pair duvox refused.
import {MSG} from '../shared/messages.js';
import * as Bridge from './bridge.js';
import {draw as pictureDraw} from './pictureDraw.js';
import * as Store from './store.js';
import * as TERMINAL from './terminal.js';
import * as VERSION from './version.js';

const $ = (id) => document.getElementById(id);
const in1 = $('in1');
const in2 = $('in2');
const outname = $('outname');
const anyPcm = $('anypcm');
const merge = $('merge');
const cancel = $('cancel');
const waynote = $('waynote');
const updatenote = $('updatenote');
const consoleBox = $('console');
const result = $('result');
const notice = $('notice');
const progress = $('progress');
const bar = $('bar');
const progressLine = $('progressline');
const output = $('output');
const download = $('download');
const outsize = $('outsize');
const player = $('player');
const picture = $('picture');
const figure = $('figure');
const playerWait = $('playerwait');
const playerLength = $('playerlength');
const previousLine = $('previous');  // the output offered is an earlier merge's
const removeButton = $('remove');
const buttons = merge.parentElement;  // the buttons, the progress and the end line
// Why duvox refused, in plain words, right under the end line (where
// the eyes are; the report itself may run past the screen's foot).
const reasonLine = $('reason');
// What a merge did beyond duvox's report, in plain words (what the
// alignment by sound found, two rates).
const noteLine = $('note');
// The page's switches: each box, the option of duvox's it stands for, and
// what the page says where the switch, left off, would take a pair duvox
// refused (null for a switch that never makes a refused pair mergeable:
// it is not asked about). A new switch is a box in index.html and a line
// here.
const SWITCHES = [
  [anyPcm, '--any-pcm', ['「すべてのPCM形式」をオンにすると、この二つのファイルを合成できます。',
                         'Turn on "Every PCM format" to merge these two files.']],
  [$('align'), '--align', null],
];

// The page's values: each field, the option of duvox's it fills (the
// field's text after the "="), the largest magnitude duvox takes, and what
// the page says of a value duvox would not take (a decimal number, no
// exponent, 15 digits at most, as duvox reads it). An empty field gives
// no option.
const VALUES = [
  [$('offset'), '--offset=', 86400,
   ['ずらす秒数は -86400 から 86400 までの数で指定してください (例 -1.25)。',
    'The offset must be a number of seconds from -86400 to 86400 (e.g. -1.25).']],
  [$('drift'), '--drift=', 10000,
   ['時計のずれは -10000 から 10000 までの数 (ppm) で指定してください (例 30)。',
    'The drift must be a number of ppm from -10000 to 10000 (e.g. 30).']],
];

// The value in `field`, trimmed ('' for none).
const valueOf = (field) => field.value.trim();

// Whether duvox takes `text` as a value of at most `limit` either way.
function valueTaken(text, limit) {
  if (!/^[+-]?(\d+(\.\d+)?|\.\d+)$/.test(text)) return false;
  if (text.replace(/\D/g, '').length > 15) return false;
  return Math.abs(Number(text)) <= limit;
}

// Switches for the page's tests only: the Worker's other ways of reading
// and writing, its faults, a smaller memory and a shorter watchdog. Only
// the switches present are passed on.
const params = new URLSearchParams(location.search);
const force = {};
const test = {};
if (params.has('test-read')) force.read = params.get('test-read');
if (params.has('test-write')) force.write = params.get('test-write');
if (params.has('test-reader')) force.reader = params.get('test-reader');
if (params.has('test-fault')) test.fault = params.get('test-fault');
if (params.has('test-memory-limit')) test.memoryLimit = Number(params.get('test-memory-limit'));

// A merge tells the page how it goes several times a second (its
// progress); this long without a word from the Worker, it has hung.
const SILENCE_MS = Number(params.get('test-watchdog')) > 0 ?
    Number(params.get('test-watchdog')) : 300000;

let bridge = null;     // bridge.js: the Worker
let store = null;      // store.js: the stored outputs
let locked = false;    // this tab holds its lock (or there are no locks)
let ways = null;       // how the ready Worker reads and writes
let memoryLimit = null;  // the largest output it can hold, in memory
let runs = 0;
let run = null;        // the run going on, or the last one
let kept = null;       // the last good output: {store, url, size}, offered and stored
let focusPending = null;  // where focus goes once it can (a disabled button)
let launched = false;  // the installed page was opened with files

function say(element, ja, en, gap = ' ') {
  element.textContent = ja + gap;
  const english = document.createElement('span');
  english.lang = 'en';
  english.textContent = en;
  element.appendChild(english);
}

function noticeShow(ja, en) {
  say(notice, ja, en);
  notice.hidden = false;
}

function noticeHide() {
  notice.hidden = true;
  notice.textContent = '';
}

const running = () => run !== null && !run.over;

// Focus is lost when it is nowhere, or on something no longer shown.
function focusLost() {
  const at = document.activeElement;
  return !at || at === document.body || at === cancel ||
         at.getClientRects().length === 0;
}

function focusBack(element) {
  focusPending = null;
  if (!element || element === document.body || !focusLost()) return;
  if (element.disabled) {
    focusPending = element;  // the merge button, until a Worker is ready
    return;
  }
  element.focus();
}

function buttonUpdate() {
  merge.disabled = running() || VERSION.switching() || !bridge || !bridge.ready || !locked ||
                   !in1.files || !in1.files.length ||
                   !in2.files || !in2.files.length;
  if (focusPending && !focusPending.disabled) focusBack(focusPending);
}

// ---- the Worker, through the bridge

// The page's first Worker, unless it has one or gives way to a new
// version.
function workerFirst() {
  if (VERSION.switching()) return;
  try {
    bridge.start();
  } catch (e) {
    noticeShow('合成処理を開始できませんでした。(' + e + ')', 'The merge could not be started.');
  }
  buttonUpdate();
}

function workerFailed(detail, number) {
  if (running() && run.worker === number) {
    runEnd(run, {end: 'fault', detail});
    return;
  }
  if (bridge.stop(true)) {
    noticeShow('合成処理が異常終了しました。もう一度お試しください。(' + detail + ')',
               'The merge stopped unexpectedly. Please try again.');
  } else {
    noticeShow('合成処理を開始できませんでした。ページを読み込み直してください。(' + detail + ')',
               'The merge could not be started. Please reload the page.');
  }
  buttonUpdate();
}

// A limit in MB, rounded down: never more than there is.
function megabytes(bytes) {
  const digits = bytes < 1000000 ? 3 : 1;
  return String(Math.floor(bytes / 10 ** (6 - digits)) / 10 ** digits);
}

function workerReady(found, limit) {
  ways = found;
  // How this browser's Worker reads and writes, for whoever looks into
  // the page (its tests among them): say "byob access worker".
  if (ways) document.documentElement.dataset.ways = [ways.read, ways.write, ways.reader].join(' ');
  memoryLimit = ways && ways.write === 'memory' ? limit : null;
  if (memoryLimit !== null) {
    say(waynote, 'このブラウザーでは出力をメモリーの中に作ります。作れる出力は ' +
                 megabytes(memoryLimit) + ' MB まで (出力は大きい方の入力とほぼ同じ大きさ) です。',
        'This browser makes the output in memory: the largest output it can hold is ' +
        megabytes(memoryLimit) + ' MB (an output is about the size of the larger input).');
    waynote.hidden = false;
  } else {
    waynote.hidden = true;
  }
  buttonUpdate();
}

function workerUnsupported(what) {
  noticeShow('このブラウザーには合成に必要な機能がありません: ' + what + '。' +
             '最新の Chrome、Edge、Firefox、Safari をお使いください。',
             'This browser lacks what the merge needs: ' + what +
             '. Please use a current Chrome, Edge, Firefox or Safari.');
}

// A message of a run: the one going on, or an ended run's last words.
function runHeard(m) {
  if (!running() || m.id !== run.id) return;
  run.heard = Date.now();
  switch (m.type) {
    case MSG.TEXT:
      TERMINAL.append(consoleBox, m.text);
      consoleScrolls();
      break;
    case MSG.PROGRESS:
      if (progress.hidden) {
        progress.hidden = false;
        inView(buttons, buttons);
      }
      bar.value = m.total > 0 ? Math.floor(1000 * m.done / m.total) : 1000;
      progressLine.textContent = m.line;
      // --align reads both inputs for its analysis first, then merges.
      if (m.analysis !== (result.dataset.phase === 'analysis')) {
        result.dataset.phase = m.analysis ? 'analysis' : 'merge';
        if (m.analysis) {
          say(result, '音で位置を合わせています…', 'Aligning by sound…');
        } else {
          say(result, '合成中…', 'Merging…');
        }
      }
      break;
    case MSG.END:
      runFinished(m);
      break;
  }
}

// ---- one run

function runStart() {
  if (running() || !bridge.ready || merge.disabled) return;
  const id = ++runs;
  const r = {
    id,
    name: outname.value,
    // The switches as options: those on for duvox, those off to ask about.
    options: SWITCHES.filter(([box]) => box.checked).map(([, option]) => option)
        .concat(VALUES.filter(([field]) => valueOf(field)).map(([field, option]) => option + valueOf(field))),
    suggest: SWITCHES.filter(([box, , take]) => !box.checked && take)
        .map(([, option]) => option),
    worker: bridge.worker,
    store: store.name(id),
    focus: document.activeElement,
    heard: Date.now(),
    watchdog: null,
    over: false,
  };
  run = r;
  noticeHide();
  consoleBox.textContent = '';
  reasonLine.hidden = true;
  reasonLine.textContent = '';
  noteLine.hidden = true;
  noteLine.textContent = '';
  consoleScrolls();
  result.removeAttribute('data-end');
  result.dataset.phase = 'merge';
  result.removeAttribute('data-exit');
  say(result, '合成中…', 'Merging…');
  bar.value = 0;
  // The last good output stays offered, as the previous result, until
  // a merge goes through (or it is removed): storage holds it and the one
  // being written.
  if (kept) {
    player.pause();
    previousLine.hidden = false;
  }
  const refusal = refusalOf(r);
  if (refusal) {
    // Nothing starts.
    noticeShow(refusal[0], refusal[1]);
    runEnd(r, {end: 'refused'});
    return;
  }
  // Kept in memory, as this output will be, the last one goes first where
  // the two together could pass the memory's limit.
  const files = [in1.files[0], in2.files[0]];
  const larger = Math.max(files[0].size, files[1].size);
  const freed = kept && memoryLimit !== null && kept.size + larger > memoryLimit ?
      outputDrop() : Promise.resolve();
  cancel.hidden = false;
  if (r.focus === merge) cancel.focus();  // before the button is disabled
  buttonUpdate();
  r.watchdog = setInterval(() => {
    if (Date.now() - r.heard > SILENCE_MS) runEnd(r, {end: 'hung'});
  }, Math.min(5000, Math.max(50, SILENCE_MS / 4)));
  freed.then(() => {
    if (r.over) return;
    bridge.run({worker: r.worker, id, in1: files[0], in2: files[1],
                outName: r.name, store: r.store, options: r.options,
                suggest: r.suggest});
  });
}

// What the page itself will not start: [Japanese, English], or null.
function refusalOf(r) {
  for (const [field, , limit, said] of VALUES) {
    if (valueOf(field) && !valueTaken(valueOf(field), limit)) return said;
  }
  if (r.name.includes('/')) {
    // The output goes into the page's storage, which has no folders.
    return ['出力ファイル名に「/」は使えません。', 'The output name cannot contain "/".'];
  }
  const larger = Math.max(in1.files[0].size, in2.files[0].size);
  if (memoryLimit !== null && larger > memoryLimit) {
    // The output is about as big as the larger input: it would not fit,
    // and half a file is never offered.
    const bytes = (n) => n.toLocaleString('ja-JP');
    return ['大きい方の入力 (' + bytes(larger) + ' バイト) が、このブラウザーがメモリーの中に作れる出力の大きさ (' +
            bytes(memoryLimit) + ' バイト) を超えるため、合成しません。',
            'Not merged: the larger input (' + bytes(larger) + ' bytes) is bigger than the largest output ' +
            'this browser can hold in memory (' + bytes(memoryLimit) + ' bytes).'];
  }
  return null;
}

function runFinished(m) {
  const ok = m.status === 0 && !!m.outputCreated && !!m.output;
  const memory = ways && ways.write === 'memory';
  if (m.quotaExceeded) {
    if (memory) {
      noticeShow('このブラウザーのメモリーが出力に足りなくなりました。',
                 'The browser ran out of memory for the output.');
    } else {
      noticeShow('ブラウザーの記憶領域が足りなくなりました。ディスクの空きを増やしてからもう一度お試しください。',
                 'The browser ran out of storage for the output. Free some disk space and try again.');
    }
  } else if (m.status === null) {
    noticeShow('ブラウザーの記憶領域に出力を作れませんでした: ' + m.error,
               'The browser\'s storage would not make the output: ' + m.error);
  } else if (m.error) {
    noticeShow('ファイルを読み書きできませんでした。選んだ後にファイルが変わったか、消えたのかもしれません: ' + m.error,
               'A file could not be read or written; it may have changed or gone away since it was picked: ' + m.error);
  } else if (m.status === 0 && !ok) {
    noticeShow('duvox は終わりましたが、出力がありません。', 'duvox ended, but there is no output.');
  }
  const takes = m.takenWith ? SWITCHES.filter(([, option]) => m.takenWith.includes(option)) : [];
  if (m.reason || takes.length) {
    // One line: duvox's reason, and the switch that would take the pair.
    const take = takes.length ? takes[0][2] : ['', ''];
    const reason = m.reason || {ja: '', en: ''};
    say(reasonLine, reason.ja + take[0], [reason.en, take[1]].filter(Boolean).join(' '));
    reasonLine.hidden = false;
  }
  if (ok && m.notes && m.notes.length) {
    // A line each: what the alignment found, the rate converted.
    noteLine.replaceChildren(...m.notes.map((note) => {
      const line = document.createElement('span');
      line.className = 'noteline';
      say(line, note.ja, note.en);
      return line;
    }));
    noteLine.hidden = false;
  }
  if (m.status === null) {
    runEnd(run, {end: 'storage'});
    return;
  }
  runEnd(run, {end: 'exit', status: ok ? 0 : (m.status === 0 ? -1 : m.status),
               output: ok ? m.output : null, picture: m.picture, seconds: m.seconds});
}

const ENDS = {
  refused: ['合成しませんでした (ページが取りやめました)', 'Not merged: refused by the page'],
  fault: ['合成処理が途中で止まりました', 'The merge stopped unexpectedly'],
  hung: ['合成処理から応答がないため止めました', 'No answer from the merge: it was stopped'],
  cancelled: ['取り消しました', 'Cancelled'],
  storage: ['合成しませんでした (ブラウザーの記憶領域に出力を作れません)',
            'Not merged: the browser\'s storage would not make the output'],
};

// Scrolls the page, as little as it takes, to show everything from the
// top of `first` to the bottom of `last`; where that is more than the
// window holds, from the top of `first`. At once, not smoothly: nothing
// moves under a finger or a pointer on its way to a control (WebKitGTK
// was seen to move a smooth scroll on in jumps for a quarter of a
// second). Focus stays where it is.
function inView(first, last) {
  const margin = 8;
  const top = first.getBoundingClientRect().top;
  const bottom = last.getBoundingClientRect().bottom;
  const by = Math.min(Math.max(0, bottom + margin - window.innerHeight), top - margin);
  if (by !== 0) window.scrollBy(0, by);
}

// A report wider than its box scrolls sideways, and takes the keyboard
// focus then, so that the keys scroll it too.
function consoleScrolls() {
  if (consoleBox.scrollWidth > consoleBox.clientWidth) {
    consoleBox.tabIndex = 0;
  } else {
    consoleBox.removeAttribute('tabindex');
  }
}

// The player is shown once it is ready: it can play, or it knows the
// output's length and has stopped loading (WebKitGTK knows the length
// before its controls stop showing a spinner and --:--; a large output
// it reads whole first, a minute for 150 MB, and its controls may show
// the spinner a while even after it can play). One that cannot play the
// output is not shown. Its room is kept meanwhile, with a line that says it is coming,
// so that nothing moves. Where it is not ready after a moment and the
// page knows the output's length (`seconds`, from duvox's plan), it is
// shown all the same, with the length said beside it: WebKitGTK shows
// --:-- and a spinner for 15 s and more, yet plays at once when pressed.
const PLAYER_EVENTS = ['loadedmetadata', 'loadeddata', 'canplay', 'suspend', 'error'];
const PLAYER_PATIENCE_MS = 1500;
let playerWatch = null;
let playerPatience = null;

function lengthText(seconds) {
  const s = seconds >= 10 ? seconds.toFixed(1) : seconds.toFixed(3);
  return ['長さ ' + s + ' 秒', 'length ' + s + ' s'];
}

function playerShow(url, seconds) {
  playerUnwatch();
  player.hidden = false;
  player.classList.add('loading');
  playerWait.hidden = false;
  playerLength.hidden = true;
  if (seconds > 0) {
    const [ja, en] = lengthText(seconds);
    say(playerLength, ja, en);
    playerPatience = setTimeout(() => {
      if (player.getAttribute('src') !== url || !player.classList.contains('loading')) return;
      player.classList.remove('loading');
      playerWait.hidden = true;
      playerLength.hidden = false;
    }, PLAYER_PATIENCE_MS);
  }
  const watch = () => {
    if (player.getAttribute('src') !== url) return;
    const failed = !!player.error;
    const ready = player.readyState >= HTMLMediaElement.HAVE_FUTURE_DATA ||
                  (player.readyState >= HTMLMediaElement.HAVE_METADATA &&
                   player.networkState === HTMLMediaElement.NETWORK_IDLE);
    if (!failed && !ready) return;
    playerUnwatch();
    player.classList.remove('loading');
    playerWait.hidden = true;
    if (failed) player.hidden = true;
  };
  playerWatch = watch;
  for (const type of PLAYER_EVENTS) player.addEventListener(type, watch);
  player.src = url;
}

function playerUnwatch() {
  clearTimeout(playerPatience);
  playerPatience = null;
  if (!playerWatch) return;
  for (const type of PLAYER_EVENTS) player.removeEventListener(type, playerWatch);
  playerWatch = null;
}

function duration(ms) {
  return ms >= 60000 ? [ms / 60000 + ' 分間', ms / 60000 + ' minutes'] :
                       [ms / 1000 + ' 秒間', ms / 1000 + ' seconds'];
}

// The output offered: the download, the player and the picture of run
// `r`'s finished `file`, kept stored until a later merge goes through or
// it is removed.
function outputShow(r, file, drawn, seconds) {
  kept = {store: r.store, url: URL.createObjectURL(file), size: file.size};
  previousLine.hidden = true;
  download.href = kept.url;
  download.download = r.name;
  outsize.textContent = r.name + ' (' + file.size.toLocaleString('ja-JP') + ' バイト / bytes)';
  playerShow(kept.url, seconds);
  figure.hidden = true;
  if (drawn) {
    try {
      pictureDraw(drawn, r.name, picture, $('caption'));
      figure.hidden = false;
    } catch (e) {
      picture.textContent = '';  // the merge stands without it
    }
  }
  output.hidden = false;
}

// Lets go of the output offered: the player stops and empties, and the
// stored file goes. Resolves once it is gone.
function outputDrop() {
  player.pause();
  player.removeAttribute('src');
  playerUnwatch();
  player.load();
  playerWait.hidden = true;
  playerLength.hidden = true;
  download.removeAttribute('href');
  download.removeAttribute('download');
  outsize.textContent = '';
  picture.textContent = '';
  figure.hidden = true;
  output.hidden = true;
  previousLine.hidden = true;
  const was = kept;
  kept = null;
  if (!was) {
    store.sweep();
    return Promise.resolve();
  }
  URL.revokeObjectURL(was.url);
  return store.forget(was.store, false);
}

// Ends run `r`, whatever ends it: duvox's own end ({end: 'exit', status,
// output, picture}), the page's refusal, a Worker fault, the watchdog or
// Cancel. The one place where what a run holds is let go: whatever it
// stored goes unless it is a finished output, then offered.
function runEnd(r, how) {
  if (r.over) return;
  r.over = true;
  clearInterval(r.watchdog);
  r.watchdog = null;
  const stopped = how.end === 'fault' || how.end === 'hung' || how.end === 'cancelled';
  if (stopped) {
    // That Worker may be anywhere in a merge, making its output too: it
    // goes, and its output with it, as soon as the browser lets go.
    if (bridge.worker === r.worker) bridge.stop(true);
    if (how.end === 'fault') {
      noticeShow('合成処理が異常終了しました。もう一度お試しください。(' + how.detail + ')',
                 'The merge stopped unexpectedly. Please try again.');
    } else if (how.end === 'hung') {
      const [ja, en] = duration(SILENCE_MS);
      noticeShow('合成処理から ' + ja + ' 何の知らせもなかったため、止めました。もう一度お試しください。',
                 'The merge said nothing for ' + en + ' and was stopped. Please try again.');
    }
  }
  if (how.end === 'exit' && how.status === 0 && how.output) {
    outputDrop();  // the earlier output, if one was kept
    outputShow(r, how.output, how.picture, how.seconds);
  } else if (how.end !== 'refused') {
    store.forget(r.store, stopped);  // never a half file
  }
  progress.hidden = true;
  cancel.hidden = true;
  if (how.end === 'exit') {
    const status = String(how.status);
    if (how.status === 0) {
      say(result, '成功しました (終了ステータス 0)', 'Done (exit status 0)', '  ');
    } else {
      say(result, '失敗しました (終了ステータス ' + status + ')',
          'Failed (exit status ' + status + ')', '  ');
    }
    result.setAttribute('data-exit', status);
  } else {
    say(result, ENDS[how.end][0], ENDS[how.end][1], '  ');
  }
  result.setAttribute('data-end', how.end);
  buttonUpdate();
  focusBack(r.focus === cancel ? merge : r.focus);
  // The end line, and after a success the output, in sight.
  inView(buttons, how.end === 'exit' && how.status === 0 && !output.hidden ? output : buttons);
}

cancel.addEventListener('click', () => {
  if (running()) runEnd(run, {end: 'cancelled'});
});

// The user lets go of the output offered: it goes from storage too.
removeButton.addEventListener('click', () => {
  outputDrop();
  focusBack(merge);
});

// ---- files by dropping, or opened with the installed page

function filesSet(input, file) {
  const list = new DataTransfer();
  list.items.add(file);
  input.files = list.files;
}

// Two files fill both inputs, in their order; one fills input 1, or
// input 2 when only input 1 holds a file.
function filesPut(files) {
  if (files.length >= 2) {
    filesSet(in1, files[0]);
    filesSet(in2, files[1]);
  } else if (files.length === 1) {
    filesSet(in1.files.length && !in2.files.length ? in2 : in1, files[0]);
  }
  buttonUpdate();
}

function dropSetUp() {
  const zone = document.body;
  zone.addEventListener('dragover', (e) => {
    e.preventDefault();
    $('drop').classList.add('over');
  });
  zone.addEventListener('dragleave', () => $('drop').classList.remove('over'));
  zone.addEventListener('drop', (e) => {
    e.preventDefault();
    $('drop').classList.remove('over');
    filesPut(Array.from(e.dataTransfer.files));
  });
}

// WAV files opened with the installed page (the manifest's
// file_handlers), where the browser offers that.
function launchSetUp() {
  if (!('launchQueue' in window)) return;
  window.launchQueue.setConsumer((params) => {
    const handles = params && params.files ? Array.from(params.files).slice(0, 2) : [];
    if (!handles.length) return;
    launched = true;
    Promise.all(handles.map((handle) => handle.getFile())).then(filesPut, (e) => {
      noticeShow('開いたファイルを読めませんでした。(' + e + ')',
                 'The files the page was opened with could not be read.');
    });
  });
}

// ---- the version switch (version.js)

// Nothing of the user's on this page yet: no file picked or opened with
// it, no run, no output.
function holdsNothing() {
  return !launched && run === null && !in1.files.length && !in2.files.length;
}

function versionSay(ja, en) {
  say(updatenote, ja, en);
  updatenote.hidden = false;
}

// ---- start

function start() {
  // index.html's line for a page whose scripts never ran.
  notice.classList.remove('unstarted');
  noticeHide();
  if (location.protocol === 'file:') {
    noticeShow('このページはウェブサーバーから開いてください (例: python3 -m http.server -d build/web/site)。',
               'Serve this page from a web server, e.g. python3 -m http.server -d build/web/site.');
    return;
  }
  if (typeof Worker !== 'function' || typeof WebAssembly !== 'object') {
    noticeShow('このブラウザーには合成に必要な機能 (Worker, WebAssembly) がありません。',
               'This browser lacks what the merge needs (Workers, WebAssembly).');
    return;
  }
  store = Store.create({
    busy: () => [kept && kept.store, running() && run.store],
    probe: () => bridge.probe,
    onLocked: () => {
      locked = true;
      buttonUpdate();
    },
  });
  bridge = Bridge.create({
    init: {force, test}, tab: store.tab,
    onReady: workerReady, onRun: runHeard, onFault: workerFailed,
    onUnsupported: workerUnsupported,
  });
  store.sweep();
  setTimeout(store.sweep, 3000);
  in1.addEventListener('change', buttonUpdate);
  in2.addEventListener('change', buttonUpdate);
  $('form').addEventListener('submit', (e) => {
    e.preventDefault();
    runStart();
  });
  dropSetUp();
  launchSetUp();
  window.addEventListener('resize', consoleScrolls);
  // A page its service worker serves starts its Worker once it knows it
  // does not give way to a new version (a Worker stopped while its files
  // come keeps the new version waiting for a while in Chromium); a page
  // it does not serve yet, once it does, so that the Worker's files come
  // checked (a browser without service workers, at once).
  const watching = !navigator.serviceWorker ? Promise.resolve() : VERSION.watch({
    holdsNothing,
    giveWay: () => {
      bridge.stop(false);
      buttonUpdate();
    },
    keepOn: workerFirst,
    say: versionSay,
  });
  watching.then(workerFirst);
}

start();
