// The page around duvox: picks the files, starts a merge in the Worker,
// shows what duvox says, the progress and the result. It never touches the
// files' bytes; the Worker does (see worker.js). The messages between them
// are in messages.js, the picture after a merge is drawn by picture.js.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const MSG = self.duvoxMessages;  // messages.js: what passes to and from the Worker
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

  // Switches for the page's tests only: the Worker's other ways of reading
  // and writing, its faults, a smaller memory and a shorter watchdog. Only
  // the switches present are passed on.
  const params = new URLSearchParams(location.search);
  const force = {};
  const test = {};
  if (params.has('test-read')) force.read = params.get('test-read');
  if (params.has('test-write')) force.write = params.get('test-write');
  if (params.has('test-fault')) test.fault = params.get('test-fault');
  if (params.has('test-memory-limit')) test.memoryLimit = Number(params.get('test-memory-limit'));

  // A merge tells the page how it goes several times a second (its
  // progress); this long without a word from the Worker, it has hung.
  const SILENCE_MS = Number(params.get('test-watchdog')) > 0 ?
      Number(params.get('test-watchdog')) : 300000;

  // Where this tab keeps its outputs: names of its own in the origin's
  // private storage (one for each run, so that a run's leftovers never get
  // in the next run's way), under a lock held for as long as the tab lives,
  // so that another tab's next load can tell what a closed or crashed tab
  // left.
  const STORE_PREFIX = 'duvox-output-';
  const tab = Array.from(crypto.getRandomValues(new Uint8Array(8)),
                         (b) => b.toString(16).padStart(2, '0')).join('');
  let opfs = false;      // the origin-private file system is there
  let locked = false;    // this tab's lock is held (or there are no locks)

  let worker = null;     // {w: the Worker, ready: it said so}
  let ways = null;       // how the ready Worker reads and writes
  let memoryLimit = null;  // the largest output it can hold, in memory
  let runs = 0;
  let run = null;        // the run going on, or the last one
  let kept = null;       // the last good output: {store, url}, offered and stored
  let focusPending = null;  // where focus goes once it can (a disabled button)
  let launched = false;  // the installed page was opened with files
  let switching = false;  // this page gives way to a new version and loads again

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
    merge.disabled = running() || switching || !worker || !worker.ready || !locked ||
                     !in1.files || !in1.files.length ||
                     !in2.files || !in2.files.length;
    if (focusPending && !focusPending.disabled) focusBack(focusPending);
  }

  // ---- storage: nothing kept but the last good output, and nothing of
  // any other run, nor of closed tabs, once the browser lets go of it

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  let tabLocked = null;  // resolves to whether this tab holds its lock

  function tabLock() {
    if (!navigator.locks) {
      locked = true;
      return Promise.resolve(false);
    }
    return new Promise((resolve) => {
      navigator.locks.request(STORE_PREFIX + tab, () => {
        locked = true;
        buttonUpdate();
        resolve(true);
        return new Promise(() => {});  // held until the tab goes
      }).catch(() => {
        locked = true;
        buttonUpdate();
        resolve(false);
      });
    });
  }

  // Each Worker probes the ways to write (web/pageWays.js) with a file
  // named for its tab and for itself, and removes it. A Worker that goes
  // mid-probe (its page left, or replaced after a fault) leaves it: it is
  // removed like a closed tab's output, once its Worker is gone.
  const PROBE_PREFIX = 'duvox-probe-';
  let workers = 0;

  // The outputs this tab let go of, each with when to stop looking for it
  // and who waits for it to go. A Worker stopped mid-run may hold its
  // output for a while (the browser closes its handle in its own time:
  // seconds, in Firefox), and one stopped while it created the output may
  // leave it created after the stop: such a name is looked for until the
  // sweep's time is over, even when it is not there yet.
  const FORGET_MS = 60000;
  const forgotten = new Map();  // name -> {until, late, waiting: [resolve]}

  // Removes run output `name` as soon as the browser lets go of it; `late`:
  // its Worker was stopped, and the file may appear later still. Resolves
  // once it is not there (or the sweep's time is over).
  function forget(name, late) {
    if (!opfs) return Promise.resolve();
    return new Promise((resolve) => {
      const entry = forgotten.get(name) || {waiting: []};
      entry.until = Date.now() + FORGET_MS;
      entry.late = entry.late || late;
      entry.waiting.push(resolve);
      forgotten.set(name, entry);
      sweep();
    });
  }

  // Whose a stored name is: {kind: 'output' | 'probe', owner: the tab}, or
  // null for a name that is not the page's.
  function storedWhose(name) {
    for (const [prefix, kind] of [[STORE_PREFIX, 'output'], [PROBE_PREFIX, 'probe']]) {
      if (name.startsWith(prefix)) return {kind, owner: name.slice(prefix.length).split('-')[0]};
    }
    return null;
  }

  // One pass over the origin-private file system: removes this tab's
  // outputs but the kept one and the one being written, the probes of its
  // Workers that are gone, and what closed or crashed tabs left (each
  // stored name names its tab, and a tab that still lives holds its lock;
  // without locks there is no telling another tab's output from a
  // leftover, and those stay). Says whether something is left to remove
  // or to look for.
  async function sweepOnce(locks) {
    const living = new Set();  // the locks of the tabs that live
    if (locks) {
      const state = await navigator.locks.query();
      for (const lock of [...(state.held || []), ...(state.pending || [])]) living.add(lock.name);
    }
    const root = await navigator.storage.getDirectory();
    const names = [];
    for await (const name of root.keys()) names.push(name);
    const busy = new Set([kept && kept.store, running() && run.store]);
    const held = new Set();  // could not be removed yet

    for (const name of names) {
      const whose = storedWhose(name);
      if (!whose) continue;
      if (whose.owner === tab) {
        if (whose.kind === 'output' && busy.has(name)) continue;
        if (whose.kind === 'probe' && worker && name.startsWith(worker.probe)) continue;
      } else if (!locks || living.has(STORE_PREFIX + whose.owner)) {
        continue;
      }
      try {
        await root.removeEntry(name);
      } catch (e) {
        // another tab's load took it first, or it is still held
        if (!e || e.name !== 'NotFoundError') held.add(name);
      }
    }
    // What was let go of and is not there now: its waiters are told; it is
    // looked for again until its time is over if its Worker was stopped.
    const now = Date.now();
    for (const [name, entry] of forgotten) {
      if (held.has(name) && now <= entry.until) continue;
      entry.waiting.splice(0).forEach((resolve) => resolve());
      if (!entry.late || now > entry.until) forgotten.delete(name);
    }
    return held.size > 0 || forgotten.size > 0;
  }

  // The sweep: made at load, again a few seconds later (a tab just closed
  // lets go of its lock a moment after the next page starts), at each
  // merge and whenever a run's output is let go of, and again each second
  // while something is left, for up to a minute.
  const SWEEP_RETRIES = 60;
  let sweeping = false;
  let sweepAgain = false;
  function sweep(retries = 0) {
    if (sweeping) {
      sweepAgain = true;
      return;
    }
    sweeping = true;
    tabLocked.then((locks) => (opfs ? sweepOnce(locks) : false)).catch(() => true).then((left) => {
      sweeping = false;
      if (sweepAgain) {
        sweepAgain = false;
        sweep();
      } else if (left && retries < SWEEP_RETRIES) {
        setTimeout(() => sweep(retries + 1), 1000);
      } else {
        // Given up: whoever waits goes on.
        for (const entry of forgotten.values()) entry.waiting.splice(0).forEach((r) => r());
        forgotten.clear();
      }
    });
  }

  // ---- the Worker

  function workerStart() {
    const me = {w: new Worker('worker.js'), ready: false,
                probe: PROBE_PREFIX + tab + '-' + (++workers) + '-'};
    worker = me;
    me.w.onmessage = (event) => {
      if (worker === me) onWorkerMessage(me, event.data);
    };
    me.w.onerror = (event) => {
      event.preventDefault();
      if (worker === me) workerFailed(me, event.message || 'the Worker stopped');
    };
    me.w.postMessage({type: MSG.INIT, force, test, probe: me.probe});
    buttonUpdate();
  }

  // The page's first Worker, unless it has one or gives way to a new
  // version.
  function workerFirst() {
    if (worker || switching) return;
    try {
      workerStart();
    } catch (e) {
      noticeShow('合成処理を開始できませんでした。(' + e + ')', 'The merge could not be started.');
    }
  }

  // Ends a Worker for good and starts another, unless it never got ready:
  // its files did not load, and another would fare no better. Says whether
  // a new one was started.
  function workerReplace(me) {
    me.w.terminate();
    if (worker !== me) return false;
    worker = null;
    // (Its files are named after their content: after a new version took
    // over, a new Worker still loads this page's own, or none.)
    const again = me.ready;
    if (again) workerStart();
    buttonUpdate();
    return again;
  }

  function workerFailed(me, detail) {
    if (running() && run.worker === me) {
      runEnd(run, {end: 'fault', detail});
      return;
    }
    if (workerReplace(me)) {
      noticeShow('合成処理が異常終了しました。もう一度お試しください。(' + detail + ')',
                 'The merge stopped unexpectedly. Please try again.');
    } else {
      noticeShow('合成処理を開始できませんでした。ページを読み込み直してください。(' + detail + ')',
                 'The merge could not be started. Please reload the page.');
    }
  }

  // A limit in MB, rounded down: never more than there is.
  function megabytes(bytes) {
    const digits = bytes < 1000000 ? 3 : 1;
    return String(Math.floor(bytes / 10 ** (6 - digits)) / 10 ** digits);
  }

  function onWorkerMessage(me, m) {
    switch (m.type) {
      case MSG.READY:
        me.ready = true;
        ways = m.ways || null;
        memoryLimit = ways && ways.write === 'memory' && m.memoryLimit > 0 ?
            m.memoryLimit : null;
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
        return;
      case MSG.UNSUPPORTED:
        noticeShow('このブラウザーには合成に必要な機能がありません: ' + m.what + '。' +
                   '最新の Chrome、Edge、Firefox、Safari をお使いください。',
                   'This browser lacks what the merge needs: ' + m.what +
                   '. Please use a current Chrome, Edge, Firefox or Safari.');
        return;
      case MSG.FAULT:
        workerFailed(me, m.message);
        return;
    }
    if (!running() || m.id !== run.id) return;  // an ended run's last words
    run.heard = Date.now();
    switch (m.type) {
      case MSG.TEXT:
        consoleBox.appendChild(document.createTextNode(m.text));
        break;
      case MSG.PROGRESS:
        progress.hidden = false;
        bar.value = m.total > 0 ? Math.floor(1000 * m.done / m.total) : 1000;
        progressLine.textContent = m.line;
        break;
      case MSG.END:
        runFinished(m);
        break;
    }
  }

  // ---- one run

  function runStart() {
    if (running() || !worker || !worker.ready || merge.disabled) return;
    const id = ++runs;
    const r = {
      id,
      name: outname.value,
      anyPcm: anyPcm.checked,
      worker,
      store: STORE_PREFIX + tab + '-' + id + '.wav',
      focus: document.activeElement,
      heard: Date.now(),
      watchdog: null,
      over: false,
    };
    run = r;
    noticeHide();
    consoleBox.textContent = '';
    result.removeAttribute('data-end');
    result.removeAttribute('data-exit');
    say(result, '合成中…', 'Merging…');
    bar.value = 0;
    const refusal = refusalOf(r);
    if (refusal) {
      // Nothing starts, and the last good output stays.
      noticeShow(refusal[0], refusal[1]);
      runEnd(r, {end: 'refused'});
      return;
    }
    // The last output goes before this one's is made, so that the storage
    // this one finds is all there is.
    const freed = outputDrop();
    cancel.hidden = false;
    if (r.focus === merge) cancel.focus();  // before the button is disabled
    buttonUpdate();
    r.watchdog = setInterval(() => {
      if (Date.now() - r.heard > SILENCE_MS) runEnd(r, {end: 'hung'});
    }, Math.min(5000, Math.max(50, SILENCE_MS / 4)));
    const files = [in1.files[0], in2.files[0]];
    freed.then(() => {
      if (r.over) return;
      r.worker.w.postMessage({type: MSG.RUN, id, in1: files[0], in2: files[1],
                              outName: r.name, store: r.store, anyPcm: r.anyPcm});
    });
  }

  // What the page itself will not start: [Japanese, English], or null.
  function refusalOf(r) {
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
    } else if (m.anyPcmTakes) {
      noticeShow('「すべてのPCM形式」をオンにすると、この二つのファイルを合成できます。',
                 'Turn on "Every PCM format" to merge these two files.');
    }
    if (m.status === null) {
      runEnd(run, {end: 'storage'});
      return;
    }
    runEnd(run, {end: 'exit', status: ok ? 0 : (m.status === 0 ? -1 : m.status),
                 output: ok ? m.output : null, picture: m.picture});
  }

  const ENDS = {
    refused: ['合成しませんでした (ページが取りやめました)', 'Not merged: refused by the page'],
    fault: ['合成処理が途中で止まりました', 'The merge stopped unexpectedly'],
    hung: ['合成処理から応答がないため止めました', 'No answer from the merge: it was stopped'],
    cancelled: ['取り消しました', 'Cancelled'],
    storage: ['合成しませんでした (ブラウザーの記憶領域に出力を作れません)',
              'Not merged: the browser\'s storage would not make the output'],
  };

  function duration(ms) {
    return ms >= 60000 ? [ms / 60000 + ' 分間', ms / 60000 + ' minutes'] :
                         [ms / 1000 + ' 秒間', ms / 1000 + ' seconds'];
  }

  // The output offered: the download, the player and the picture of run
  // `r`'s finished `file`, kept stored until the next merge starts.
  function outputShow(r, file, drawn) {
    kept = {store: r.store, url: URL.createObjectURL(file)};
    download.href = kept.url;
    download.download = r.name;
    outsize.textContent = r.name + ' (' + file.size.toLocaleString('ja-JP') + ' バイト / bytes)';
    player.src = kept.url;
    figure.hidden = true;
    if (drawn) {
      try {
        self.duvoxPicture.draw(drawn, r.name, picture, $('caption'));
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
    player.load();
    download.removeAttribute('href');
    download.removeAttribute('download');
    outsize.textContent = '';
    picture.textContent = '';
    figure.hidden = true;
    output.hidden = true;
    const was = kept;
    kept = null;
    if (!was) {
      sweep();
      return Promise.resolve();
    }
    URL.revokeObjectURL(was.url);
    return forget(was.store, false);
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
      workerReplace(r.worker);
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
      outputShow(r, how.output, how.picture);
    } else if (how.end !== 'refused') {
      forget(r.store, stopped);  // never a half file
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
  }

  cancel.addEventListener('click', () => {
    if (running()) runEnd(run, {end: 'cancelled'});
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

  // ---- the installed page, offline: sw.js keeps this version's files.
  // A new version is installed beside it once it is released, and waits
  // while any page of this one is open, since such a page needs its own
  // version's files as long as it lives (its Worker may start again after
  // a fault; each file is named after its content, so it can never load
  // another version's). A page that has just loaded, holds no files and is the
  // only page of the site open lets the new version take over before it
  // needs any file of its own, and loads again; any other page says in one
  // line that a new version is ready.

  const TAKE_MS = 10000;

  // Nothing of the user's on this page yet: no file picked or opened with
  // it, no run, no output.
  function holdsNothing() {
    return !launched && run === null && !in1.files.length && !in2.files.length;
  }

  function updateSay(others) {
    if (others) {
      say(updatenote, '新しい版があります。このページを開いている他のタブやウィンドウを閉じてから読み込み直すと、新しい版になります。',
          'A new version is ready: close this page\'s other tabs and windows, then reload, to use it.');
    } else {
      say(updatenote, '新しい版があります。次にこのページを読み込むと、新しい版になります。',
          'A new version is ready: the page takes it the next time it loads.');
    }
    updatenote.hidden = false;
  }

  function versionTake(waiting) {
    if (!holdsNothing()) {
      updateSay(0);
      return;
    }
    switching = true;
    // This version's Worker goes first: past the switch, any file it
    // loaded would be the new version's.
    if (worker) {
      const me = worker;
      worker = null;
      me.w.terminate();
    }
    buttonUpdate();
    say(updatenote, '新しい版に切り替えています…', 'Switching to the new version…');
    updatenote.hidden = false;
    const channel = new MessageChannel();
    let giveUp = null;
    const answered = (m) => {
      clearTimeout(giveUp);
      channel.port1.onmessage = null;
      channel.port1.close();
      if (m && m.ok) {
        // The change of controller loads the page again; should it never
        // be told, this does.
        setTimeout(() => location.reload(), 3000);
        return;
      }
      switching = false;
      updateSay(m ? m.others : 0);
      workerFirst();
    };
    giveUp = setTimeout(() => answered(null), TAKE_MS);
    channel.port1.onmessage = (event) => answered(event.data);
    waiting.postMessage({type: MSG.TAKE}, [channel.port2]);
  }

  // Finds the service worker that serves this page, or registers it, and
  // watches for new versions. Resolves once it is known whether this page
  // gives way to a new version, or after REGISTER_MS at the most. A page
  // no service worker serves registers it a second after it has loaded, so
  // that pages opened one after another in quick succession leave it alone
  // (WebKitGTK may then never send it its install event, and keeps it
  // installing for good).
  const REGISTER_MS = 3000;
  const REGISTER_AFTER_LOAD_MS = 1000;

  // The page's own service worker, beside it: another copy of the site in
  // a folder above may control the page until its own is registered.
  const SW_URL = new URL('sw.js', location.href).href;
  const ownController = () => !!navigator.serviceWorker &&
      !!navigator.serviceWorker.controller &&
      navigator.serviceWorker.controller.scriptURL === SW_URL;

  function registered(sw) {
    if (ownController()) return sw.getRegistration();
    const loaded = document.readyState === 'complete' ? Promise.resolve() :
        new Promise((resolve) => window.addEventListener('load', resolve, {once: true}));
    return loaded.then(() => sleep(REGISTER_AFTER_LOAD_MS))
        .then(() => sw.register(SW_URL, {updateViaCache: 'none'}));
  }

  function installSetUp() {
    const sw = navigator.serviceWorker;
    if (!sw) return Promise.resolve();  // the page works as ever, online only
    // The new version takes over when this page asked, or when the
    // browser let it as this page replaced the last page of the old one
    // (Chromium may, as one page of the site gives way to the next), or
    // when another page asked at the very moment this one loaded. A page
    // that holds nothing loads again; one that holds files or an output
    // goes on with its own version's files, and says so.
    sw.addEventListener('controllerchange', () => {
      if (switching || holdsNothing()) {
        switching = true;
        buttonUpdate();
        location.reload();
        return;
      }
      say(updatenote, '新しい版が使われるようになりました。このページを読み込み直してください。',
          'A new version has taken over: please reload the page.');
      updatenote.hidden = false;
    });
    // A file of this version that its service worker could not serve: the
    // server holds another release by now.
    sw.addEventListener('message', (event) => {
      if (!event.data || event.data.type !== MSG.UPDATING) return;
      say(updatenote, 'サイトを更新しています。しばらくしてからこのページを読み込み直してください。',
          'The site is being updated: please reload the page in a moment.');
      updatenote.hidden = false;
    });
    sw.startMessages();
    const decided = registered(sw).then((registration) => {
      if (!registration) return;
      const watch = (next) => {
        if (!next) return;
        next.addEventListener('statechange', () => {
          if (next.state === 'installed' && ownController() && !switching) updateSay(0);
        });
      };
      watch(registration.installing);
      registration.addEventListener('updatefound', () => watch(registration.installing));
      if (registration.waiting && ownController()) versionTake(registration.waiting);
    }, () => {
      // No service worker (a browser that refuses one here): the page
      // works as ever, online only.
    });
    return Promise.race([decided, sleep(REGISTER_MS)]);
  }

  // ---- start

  function start() {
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
    opfs = !!navigator.storage && typeof navigator.storage.getDirectory === 'function';
    tabLocked = tabLock();
    sweep();
    setTimeout(sweep, 3000);
    in1.addEventListener('change', buttonUpdate);
    in2.addEventListener('change', buttonUpdate);
    $('form').addEventListener('submit', (e) => {
      e.preventDefault();
      runStart();
    });
    dropSetUp();
    launchSetUp();
    // A page its service worker serves starts its Worker once it knows it
    // does not give way to a new version (a Worker stopped while its files
    // come keeps the new version waiting for a while in Chromium); any
    // other page at once.
    if (!ownController()) workerFirst();
    installSetUp().then(workerFirst);
  }

  start();
})();
