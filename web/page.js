// The page around duvox: picks the files, starts a merge in the Worker,
// shows what duvox says, the progress and the result. It never touches the
// files' bytes; the Worker does (see worker.js).
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const in1 = $('in1');
  const in2 = $('in2');
  const outname = $('outname');
  const merge = $('merge');
  const consoleBox = $('console');
  const result = $('result');
  const notice = $('notice');
  const progress = $('progress');
  const bar = $('bar');
  const progressLine = $('progressline');
  const output = $('output');
  const download = $('download');
  const player = $('player');

  // Where this tab keeps its one output: a name of its own in the origin's
  // private storage, held by a lock for as long as the tab lives, so that
  // another tab's next load can tell what a closed or crashed tab left.
  const STORE_PREFIX = 'duvox-output-';
  const store = STORE_PREFIX + Math.random().toString(36).slice(2) + '.wav';

  let worker = null;
  let workerReady = false;
  let workerWorked = false;  // a Worker of this page has once been ready
  let running = false;
  let runName = '';          // the output's name as the running merge has it
  let outputUrl = null;
  // A merge tells the page how it goes at least a few times a second (its
  // progress); this long without a word from the Worker, it has hung.
  const SILENCE_MS = 300000;
  let heard = 0;
  let watchdog = null;

  function noticeShow(ja, en) {
    notice.textContent = ja + ' ';
    const english = document.createElement('span');
    english.lang = 'en';
    english.textContent = en;
    notice.appendChild(english);
    notice.hidden = false;
  }

  function noticeHide() {
    notice.hidden = true;
    notice.textContent = '';
  }

  function buttonUpdate() {
    merge.disabled = running || !workerReady || !in1.files.length ||
                     !in2.files.length;
  }

  // ---- storage: at most one output, and nothing left from closed tabs

  async function storageRoot() {
    return navigator.storage.getDirectory();
  }

  async function storeRemove(name) {
    try {
      await (await storageRoot()).removeEntry(name);
    } catch (e) {
      // not there, or still open in another tab's Worker
    }
  }

  async function leftoversRemove() {
    const held = new Set();
    if (navigator.locks) {
      const state = await navigator.locks.query();
      for (const lock of state.held || []) held.add(lock.name);
    }
    const root = await storageRoot();
    const names = [];
    for await (const name of root.keys()) names.push(name);
    for (const name of names) {
      if (name.startsWith(STORE_PREFIX) && name !== store && !held.has(name)) {
        await storeRemove(name);
      }
    }
  }

  // ---- the Worker

  function workerStart() {
    workerReady = false;
    worker = new Worker('worker.js');
    worker.onmessage = (event) => onWorkerMessage(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      workerFailed(event.message || 'the Worker stopped');
    };
    buttonUpdate();
  }

  function workerFailed(detail) {
    if (worker) worker.terminate();
    worker = null;
    workerReady = false;
    if (running) runEnd(-1);
    if (!workerWorked) {
      // It never started (its files did not load): another would fare no
      // better.
      noticeShow('合成処理を開始できませんでした。ページを読み込み直してください。(' + detail + ')',
                 'The merge could not be started. Please reload the page.');
      return;
    }
    noticeShow('合成処理が異常終了しました。もう一度お試しください。(' + detail + ')',
               'The merge stopped unexpectedly. Please try again.');
    workerStart();
  }

  function onWorkerMessage(m) {
    heard = Date.now();
    switch (m.type) {
      case 'ready':
        workerReady = true;
        workerWorked = true;
        buttonUpdate();
        break;
      case 'unsupported':
        noticeShow('このブラウザーには合成に必要な機能がありません: ' + m.what + '。' +
                   '最新の Chrome、Edge、Firefox、Safari をお使いください。',
                   'This browser lacks what the merge needs: ' + m.what +
                   '. Please use a current Chrome, Edge, Firefox or Safari.');
        break;
      case 'text':
        consoleBox.appendChild(document.createTextNode(m.text));
        break;
      case 'progress':
        progress.hidden = false;
        bar.value = m.total > 0 ? Math.floor(1000 * m.done / m.total) : 1000;
        progressLine.textContent = m.line;
        break;
      case 'end':
        runFinish(m);
        break;
      case 'fault':
        workerFailed(m.message);
        break;
    }
  }

  // ---- one run

  function runStart() {
    if (running || !workerReady) return;
    noticeHide();
    const name = outname.value;
    runName = name;
    running = true;
    buttonUpdate();
    consoleBox.textContent = '';
    result.removeAttribute('data-exit');
    result.textContent = '合成中… Merging…';
    output.hidden = true;
    if (outputUrl) URL.revokeObjectURL(outputUrl);
    outputUrl = null;
    download.removeAttribute('href');
    download.removeAttribute('download');
    player.removeAttribute('src');
    $('picture').textContent = '';
    progress.hidden = true;
    bar.value = 0;
    if (name.includes('/')) {
      // The output goes into the page's storage, which has no folders.
      noticeShow('出力ファイル名に「/」は使えません。', 'The output name cannot contain "/".');
      runEnd(-1);
      return;
    }
    heard = Date.now();
    watchdog = setInterval(() => {
      if (running && Date.now() - heard > SILENCE_MS) {
        workerFailed('no word from the merge for five minutes');
      }
    }, 5000);
    worker.postMessage({type: 'run', in1: in1.files[0], in2: in2.files[0],
                        outName: name, store});
  }

  function runEnd(status) {
    running = false;
    clearInterval(watchdog);
    watchdog = null;
    progress.hidden = true;
    result.textContent = status === 0 ?
        '成功しました (終了ステータス 0)  Done (exit status 0)' :
        '失敗しました (終了ステータス -1)  Failed (exit status -1)';
    result.setAttribute('data-exit', String(status));
    buttonUpdate();
  }

  async function runFinish(m) {
    if (m.quotaExceeded) {
      noticeShow('ブラウザーの記憶領域が足りなくなりました。ディスクの空きを増やしてからもう一度お試しください。',
                 'The browser ran out of storage for the output. Free some disk space and try again.');
    } else if (m.error) {
      noticeShow('ファイルを読み書きできませんでした。選んだ後にファイルが変わったか、消えたのかもしれません: ' + m.error,
                 'A file could not be read or written; it may have changed or gone away since it was picked: ' + m.error);
    }
    if (m.status !== 0 || !m.outputCreated) {
      // Never a half file: what a failed run wrote goes at once.
      await storeRemove(store);
      runEnd(m.status === 0 ? -1 : m.status);
      return;
    }
    try {
      const handle = await (await storageRoot()).getFileHandle(store);
      const file = await handle.getFile();
      outputUrl = URL.createObjectURL(file);
      download.href = outputUrl;
      download.download = runName;
      $('outsize').textContent = runName + ' (' +
          file.size.toLocaleString('ja-JP') + ' バイト / bytes)';
      player.src = outputUrl;
      if (m.picture) pictureDraw(m.picture);
      output.hidden = false;
    } catch (e) {
      noticeShow('出力を読み出せませんでした: ' + e, 'The output could not be read back: ' + e);
      await storeRemove(store);
      runEnd(-1);
      return;
    }
    runEnd(0);
  }

  // ---- the picture: both inputs and the output around the moment the
  // shorter input ends; each stretch of an output channel takes the colour
  // of the input channel whose samples it holds.

  const COLOURS = {longL: '#1f6fb4', longR: '#e07b00', shortL: '#2a9d3f',
                   shortR: '#8c8c8c', other: '#d62728'};

  function svg(tag, attrs, text) {
    const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function pictureDraw(p) {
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
      {title: runName, label: '左 left', data: p.out[0],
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
    const root = svg('svg', {viewBox: `0 0 ${width} ${height}`, width, height,
                             role: 'img', 'font-family': 'sans-serif'});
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
    $('picture').replaceChildren(root);
    $('caption').textContent =
        '出力の左は長い方の左、右は短い方の左、短い方が終わると長い方の右。' +
        ' The output\'s left is the longer input\'s left; its right is the shorter input\'s left, then the longer input\'s own right.';
  }

  // ---- files by dropping

  function filesSet(input, file) {
    const list = new DataTransfer();
    list.items.add(file);
    input.files = list.files;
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
      const files = Array.from(e.dataTransfer.files);
      if (files.length >= 2) {
        filesSet(in1, files[0]);
        filesSet(in2, files[1]);
      } else if (files.length === 1) {
        filesSet(in1.files.length && !in2.files.length ? in2 : in1, files[0]);
      }
      buttonUpdate();
    });
  }

  // ---- start

  function start() {
    if (location.protocol === 'file:') {
      noticeShow('このページはウェブサーバーから開いてください (例: python3 -m http.server -d build/web/site)。',
                 'Serve this page from a web server, e.g. python3 -m http.server -d build/web/site.');
      return;
    }
    if (typeof Worker !== 'function' || typeof WebAssembly !== 'object' ||
        !navigator.storage || typeof navigator.storage.getDirectory !== 'function') {
      noticeShow('このブラウザーには合成に必要な機能 (Worker, WebAssembly, 記憶領域) がありません。',
                 'This browser lacks what the merge needs (Workers, WebAssembly, the origin-private file system).');
      return;
    }
    if (navigator.locks) {
      navigator.locks.request(store, () => new Promise(() => {}));
    }
    leftoversRemove().catch(() => {});
    in1.addEventListener('change', buttonUpdate);
    in2.addEventListener('change', buttonUpdate);
    $('form').addEventListener('submit', (e) => {
      e.preventDefault();
      runStart();
    });
    dropSetUp();
    workerStart();
  }

  start();
})();
