// The page's bridge to its Worker (worker.js): the one object that owns
// it. It starts the Worker, tells when it is ready and how it reads and
// writes, carries a run's messages both ways, and stops it for every
// reason (Cancel, a fault, the watchdog, a new version); the Worker is
// started again when it is next needed. page.js, which owns the runs,
// talks to the Worker through it only.
//
// Beside each Worker it starts the reading Worker (reader.js), which
// reads the inputs ahead on a thread of its own, and passes the messages
// between the two on (READING, in messages.js), moving each window's
// buffer along; it stops with the Worker. The page starts it, not the
// Worker: a Worker that starts one of its own can hang for good in
// Firefox, inside the new Worker's constructor. Should the reading Worker
// fail, the Worker is told (its run fails to read; the next ones read
// where duvox runs).
//
//   const bridge = create({init, tab, onReady, onRun, onFault, onUnsupported})
//     init           what the Worker's INIT carries besides its probe
//                    ({force, test}: the page's test-only switches;
//                    force.reader 'here' starts no reading Worker)
//     tab            the tab's name, which the probe's name carries
//     onReady(ways, memoryLimit)   the Worker is ready (ways: {read, write})
//     onRun(m)       a message of a run (TEXT, PROGRESS, END)
//     onFault(detail, worker)   the Worker numbered `worker` failed (the
//                    page ends its run, or stops it and starts another)
//     onUnsupported(what)   the browser lacks what the merge needs
//   bridge.start()   starts a Worker, unless one is there; throws what the
//                    browser throws
//   bridge.worker    the Worker's number (each start makes a new one), or 0
//   bridge.ready     whether it is ready for a run
//   bridge.probe     the name the Worker's probe of the ways to write
//                    starts with, or null
//   bridge.run(message)   posts a RUN; true if the Worker `message.worker`
//                    is still there to take it
//   bridge.stop(restart)  stops the Worker; with `restart`, starts another
//                    if that one had got ready (one that never did could
//                    not load its files: another would fare no better).
//                    Says whether one was started

import {MSG} from '../shared/messages.js';

export const PROBE_PREFIX = 'duvox-probe-';

function create({init, tab, onReady, onRun, onFault, onUnsupported}) {
  let current = null;  // {worker: Worker, reading: Worker or null, number, ready, probe}
  let started = 0;

  function start() {
    if (current) return;
    const number = ++started;
    const me = {worker: new Worker('worker.js', {type: 'module'}), reading: null, number, ready: false,
                probe: PROBE_PREFIX + tab + '-' + number + '-'};
    current = me;
    me.worker.onmessage = (event) => {
      if (current === me) heard(me, event.data);
    };
    me.worker.onerror = (event) => {
      event.preventDefault();
      if (current === me) failed(me, event.message || 'the Worker stopped');
    };
    readingStart(me);
    me.worker.postMessage(Object.assign({type: MSG.INIT, probe: me.probe, reader: !!me.reading},
                                        init));
  }

  // The buffer a reading message carries, to move along with it.
  const moved = (m) => (m && m.buffer instanceof ArrayBuffer ? [m.buffer] : []);

  // The reading Worker for `me`, unless a test reads where duvox runs or
  // the browser would not start it (the Worker then reads the inputs
  // itself).
  function readingStart(me) {
    if (init.force && init.force.reader === 'here') return;
    let reading;
    try {
      reading = new Worker('reader.js', {type: 'module'});
    } catch (e) {
      return;
    }
    reading.onmessage = (event) => {
      if (me.reading === reading && current === me) {
        me.worker.postMessage({type: MSG.READING, m: event.data}, moved(event.data));
      }
    };
    reading.onerror = (event) => {
      event.preventDefault();
      if (me.reading !== reading) return;
      me.reading = null;
      reading.terminate();
      if (current === me) {
        me.worker.postMessage({type: MSG.READER_FAILED,
                               message: event.message || 'the reading Worker stopped'});
      }
    };
    reading.postMessage({type: MSG.READER_INIT, fault: init.test && init.test.fault});
    me.reading = reading;
  }

  function heard(me, m) {
    switch (m.type) {
      case MSG.READY:
        me.ready = true;
        onReady(m.ways || null, m.memoryLimit > 0 ? m.memoryLimit : null);
        return;
      case MSG.UNSUPPORTED:
        onUnsupported(m.what);
        return;
      case MSG.FAULT:
        failed(me, m.message);
        return;
      case MSG.READING:
        if (me.reading) me.reading.postMessage(m.m, moved(m.m));
        return;
      default:
        onRun(m);
    }
  }

  function failed(me, detail) {
    onFault(detail, me.number);
  }

  function stop(restart) {
    const me = current;
    if (!me) return false;
    current = null;
    me.worker.terminate();
    if (me.reading) me.reading.terminate();
    me.reading = null;
    const again = restart && me.ready;
    if (again) start();
    return again;
  }

  return {
    start,
    stop,
    run(message) {
      if (!current || current.number !== message.worker) return false;
      current.worker.postMessage(Object.assign({}, message, {type: MSG.RUN, worker: undefined}));
      return true;
    },
    get worker() { return current ? current.number : 0; },
    get ready() { return !!current && current.ready; },
    get probe() { return current ? current.probe : null; },
  };
}

export {create};
