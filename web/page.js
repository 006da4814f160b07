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
  let run = null;        // the run going on, or the last one (its output)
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

  // ---- storage: nothing kept but the last good output, and nothing left
  // from closed tabs

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // Removes a run's stored output. A Worker that was just terminated may
  // still hold it open for a moment (the browser closes its handle on its
  // own time): the removal is tried again until it goes, for up to ten
  // seconds.
  async function storedRemove(name) {
    if (!opfs) return;
    const until = Date.now() + 10000;
    for (;;) {
      try {
        await (await navigator.storage.getDirectory()).removeEntry(name);
        return;
      } catch (e) {
        const held = e && (e.name === 'NoModificationAllowedError' ||
                           e.name === 'InvalidStateError');
        if (!held || Date.now() > until) return;  // gone, or not ours to take
      }
      await sleep(100);
    }
  }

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

  // What closed or crashed tabs left: each stored output names its tab,
  // and a tab that still lives holds its lock. Without locks there is no
  // telling a living tab's output from a leftover, and nothing is removed.
  // Says whether something left could not be removed yet (a file that a
  // Worker that just went still holds).
  async function leftoversRemove() {
    const state = await navigator.locks.query();
    const held = new Set([...(state.held || []), ...(state.pending || [])]
                         .map((lock) => lock.name));
    const root = await navigator.storage.getDirectory();
    const names = [];
    for await (const name of root.keys()) names.push(name);
    let kept = false;
    for (const name of names) {
      let owner;
      if (name.startsWith(PROBE_PREFIX)) {
        if (worker && name.startsWith(worker.probe)) continue;
        owner = name.slice(PROBE_PREFIX.length).split('-')[0];
        if (owner !== tab && held.has(STORE_PREFIX + owner)) continue;
      } else if (name.startsWith(STORE_PREFIX)) {
        owner = name.slice(STORE_PREFIX.length).split('-')[0];
        if (owner === tab || held.has(STORE_PREFIX + owner)) continue;
      } else {
        continue;
      }
      try {
        await root.removeEntry(name);
      } catch (e) {
        // another tab's load took it first, or it is still held
        if (!e || e.name !== 'NotFoundError') kept = true;
      }
    }
    return kept;
  }

  // A tab that was just closed (or navigated away from) lets go of its
  // lock a moment after the next page starts, and a Worker that went lets
  // go of its files a while later (seconds, in Firefox): the sweep is made
  // at load, again a few seconds later, and at each merge, and is made
  // again each second while something is held, for up to a minute.
  const SWEEP_RETRIES = 60;
  let sweeping = false;
  function sweep(retries = 0) {
    if (sweeping) return;
    sweeping = true;
    tabLocked.then((held) => {
      if (held && opfs) return leftoversRemove();
      return false;
    }).catch(() => false).then((kept) => {
      sweeping = false;
      if (kept && retries < SWEEP_RETRIES) setTimeout(() => sweep(retries + 1), 1000);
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
    const previous = run;
    const id = ++runs;
    run = {
      id,
      name: outname.value,
      worker,
      store: STORE_PREFIX + tab + '-' + id + '.wav',
      focus: document.activeElement,
      heard: Date.now(),
      watchdog: null,
      url: null,
      over: false,
    };
    // The last run's output goes before this one's is made, so that the
    // storage this one finds is all there is.
    const freed = previous ? runEnd(previous, {end: 'next'}) : null;
    sweep();
    noticeHide();
    consoleBox.textContent = '';
    result.removeAttribute('data-end');
    result.removeAttribute('data-exit');
    say(result, '合成中…', 'Merging…');
    bar.value = 0;
    const refusal = refusalOf(run);
    if (refusal) {
      noticeShow(refusal[0], refusal[1]);
      runEnd(run, {end: 'refused'});
      return;
    }
    const r = run;
    cancel.hidden = false;
    if (r.focus === merge) cancel.focus();  // before the button is disabled
    buttonUpdate();
    r.watchdog = setInterval(() => {
      if (Date.now() - r.heard > SILENCE_MS) runEnd(r, {end: 'hung'});
    }, Math.min(5000, Math.max(50, SILENCE_MS / 4)));
    const files = [in1.files[0], in2.files[0]];
    Promise.resolve(freed).then(() => {
      if (r.over) return;
      r.worker.w.postMessage({type: MSG.RUN, id, in1: files[0], in2: files[1],
                              outName: r.name, store: r.store});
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
    } else if (m.error) {
      noticeShow('ファイルを読み書きできませんでした。選んだ後にファイルが変わったか、消えたのかもしれません: ' + m.error,
                 'A file could not be read or written; it may have changed or gone away since it was picked: ' + m.error);
    } else if (m.status === 0 && !ok) {
      noticeShow('duvox は終わりましたが、出力がありません。', 'duvox ended, but there is no output.');
    }
    runEnd(run, {end: 'exit', status: ok ? 0 : (m.status === 0 ? -1 : m.status),
                 output: ok ? m.output : null, picture: m.picture});
  }

  const ENDS = {
    refused: ['合成しませんでした (ページが取りやめました)', 'Not merged: refused by the page'],
    fault: ['合成処理が途中で止まりました', 'The merge stopped unexpectedly'],
    hung: ['合成処理から応答がないため止めました', 'No answer from the merge: it was stopped'],
    cancelled: ['取り消しました', 'Cancelled'],
  };

  function duration(ms) {
    return ms >= 60000 ? [ms / 60000 + ' 分間', ms / 60000 + ' minutes'] :
                         [ms / 1000 + ' 秒間', ms / 1000 + ' seconds'];
  }

  // Ends run `r`, whatever ends it: duvox's own end ({end: 'exit', status,
  // output, picture}), the page's refusal, a Worker fault, the watchdog,
  // Cancel, or a new merge ({end: 'next'}), which ends what a finished run
  // left. The one place where what a run holds is let go.
  // Resolves once the run's stored output is gone (when it goes).
  function runEnd(r, how) {
    const finishing = !r.over;
    if (!finishing && how.end !== 'next') return null;
    r.over = true;
    clearInterval(r.watchdog);
    r.watchdog = null;
    if (how.end === 'fault' || how.end === 'hung' || how.end === 'cancelled') {
      // That Worker may be anywhere in a merge: it goes, and its output
      // with it.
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
    const good = finishing && how.end === 'exit' && how.status === 0 && how.output;
    let removed = null;
    if (!good) {
      // Never a half file, and nothing of a run kept once the next starts.
      removed = storedRemove(r.store);
      player.pause();
      player.removeAttribute('src');
      player.load();
      if (r.url) URL.revokeObjectURL(r.url);
      r.url = null;
      download.removeAttribute('href');
      download.removeAttribute('download');
      outsize.textContent = '';
      picture.textContent = '';
      figure.hidden = true;
      output.hidden = true;
    } else {
      r.url = URL.createObjectURL(how.output);
      download.href = r.url;
      download.download = r.name;
      outsize.textContent = r.name + ' (' + how.output.size.toLocaleString('ja-JP') +
                            ' バイト / bytes)';
      player.src = r.url;
      figure.hidden = true;
      if (how.picture) {
        try {
          self.duvoxPicture.draw(how.picture, r.name, picture, $('caption'));
          figure.hidden = false;
        } catch (e) {
          picture.textContent = '';  // the merge stands without it
        }
      }
      output.hidden = false;
    }
    if (!finishing) return removed;  // the new run has the result line and focus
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
    return removed;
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
