// The page's stored outputs and their sweep: nothing kept in the
// origin-private file system but the last good output and the one being
// written, nothing of any other run once the browser lets go of it, and
// nothing of closed tabs.
//
// Each tab keeps its outputs under names of its own (one for each run, so
// that a run's leftovers never get in the next run's way), under a lock it
// holds for as long as it lives, so that another tab's next load can tell
// what a closed or crashed tab left. Its Workers' probes of the ways to
// write (ways.js) carry the tab's name too.
//
//   const store = create({busy, probe, onLocked})
//     busy()       the names of this tab's outputs that stay (the kept one,
//                  the one being written)
//     probe()      the name its live Worker's probe starts with, or null
//     onLocked()   the tab holds its lock (or there are no locks): runs
//                  may start
//   store.tab           this tab's name
//   store.name(run)     the name run number `run` stores its output under
//   store.forget(name, late)   removes run output `name` as soon as the
//                  browser lets go of it; `late`: its Worker was stopped,
//                  and it may appear later still. Resolves once it is gone
//                  (or the sweep gives up)
//   store.sweep()       one sweep now (and again while something is left)

import {hex} from '../shared/common.js';
import {PROBE_PREFIX} from './bridge.js';

const PREFIX = 'duvox-output-';
// A Worker stopped mid-run may hold its output for a while (the browser
// closes its handle in its own time: seconds, in Firefox), and one
// stopped while it created the output may leave it created after the
// stop: such a name is looked for until this is over. The sweep tries
// again each second for as long.
const FORGET_MS = 60000;
const SWEEP_RETRIES = 60;

function create({busy, probe, onLocked}) {
  const tab = hex(crypto.getRandomValues(new Uint8Array(8)));
  const opfs = !!navigator.storage && typeof navigator.storage.getDirectory === 'function';
  const forgotten = new Map();  // name -> {until, late, waiting: [resolve]}
  let sweeping = false;
  let sweepAgain = false;

  // Resolves to whether this tab holds its lock (false: no locks here).
  const locked = !navigator.locks ? Promise.resolve(false) : new Promise((resolve) => {
    navigator.locks.request(PREFIX + tab, () => {
      resolve(true);
      return new Promise(() => {});  // held until the tab goes
    }).catch(() => resolve(false));
  });
  locked.then(onLocked);

  // Whose a stored name is: {kind: 'output' | 'probe', owner: the tab},
  // or null for a name that is not the page's.
  function whose(name) {
    for (const [prefix, kind] of [[PREFIX, 'output'], [PROBE_PREFIX, 'probe']]) {
      if (name.startsWith(prefix)) return {kind, owner: name.slice(prefix.length).split('-')[0]};
    }
    return null;
  }

  // One pass: removes this tab's outputs but the busy ones, the probes of
  // its Workers that are gone, and what closed or crashed tabs left (a
  // tab that still lives holds its lock; without locks there is no
  // telling another tab's output from a leftover, and those stay). Says
  // whether something is left to remove or to look for.
  async function sweepOnce(locks) {
    const living = new Set();  // the locks of the tabs that live
    if (locks) {
      const state = await navigator.locks.query();
      for (const lock of [...(state.held || []), ...(state.pending || [])]) living.add(lock.name);
    }
    const root = await navigator.storage.getDirectory();
    const names = [];
    for await (const name of root.keys()) names.push(name);
    const staying = new Set(busy());
    const live = probe();
    const held = new Set();  // could not be removed yet
    for (const name of names) {
      const owner = whose(name);
      if (!owner) continue;
      if (owner.owner === tab) {
        if (owner.kind === 'output' && staying.has(name)) continue;
        if (owner.kind === 'probe' && live && name.startsWith(live)) continue;
      } else if (!locks || living.has(PREFIX + owner.owner)) {
        continue;
      }
      try {
        await root.removeEntry(name);
      } catch (e) {
        // another tab's load took it first, or it is still held
        if (!e || e.name !== 'NotFoundError') held.add(name);
      }
    }
    // What was let go of and is not there now: its waiters are told; it
    // is looked for again until its time is over if its Worker was
    // stopped.
    const now = Date.now();
    for (const [name, entry] of forgotten) {
      if (held.has(name) && now <= entry.until) continue;
      entry.waiting.splice(0).forEach((resolve) => resolve());
      if (!entry.late || now > entry.until) forgotten.delete(name);
    }
    return held.size > 0 || forgotten.size > 0;
  }

  // Made at load, again a few seconds later (a tab just closed lets go
  // of its lock a moment after the next page starts), at each merge and
  // whenever a run's output is let go of, and again each second while
  // something is left, for up to a minute.
  function sweep(retries = 0) {
    if (sweeping) {
      sweepAgain = true;
      return;
    }
    sweeping = true;
    locked.then((locks) => (opfs ? sweepOnce(locks) : false)).catch(() => true).then((left) => {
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

  return {
    tab,
    name: (run) => PREFIX + tab + '-' + run + '.wav',
    forget,
    sweep: () => sweep(),
  };
}

export {create};
