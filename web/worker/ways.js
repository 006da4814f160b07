// The ways this browser offers a Worker to read a File and to keep an
// output, best first. The page's Worker takes them (and the benchmark's
// floor, so that its "best" is the page's).
//
//   readWay()          'byob' | 'chunks' | 'slices'
//   writeWay(prefix)   a promise of 'access' | 'writable' | 'memory'

import {removeWhenFree} from '../shared/common.js';

export function readWay() {
  try {
    new Blob([]).stream().getReader({mode: 'byob'}).releaseLock();
    return 'byob';
  } catch (e) {
    // no byte reader on a File's stream
  }
  if (typeof Blob.prototype.stream === 'function') return 'chunks';
  return 'slices';
}

// A file of the origin-private file system, named `prefix` and a random
// part, is made and written in each way to find one that works: a
// browser may list a method and still refuse it (WebKitGTK: "Backend
// does not support this operation"). A way that fails for want of room
// is there all the same: it is taken, and a merge then says that the
// storage ran out, as it would have with more room at the start.
export async function writeWay(prefix) {
  let root;
  try {
    root = await navigator.storage.getDirectory();
  } catch (e) {
    return 'memory';
  }
  const full = (e) => !!e && e.name === 'QuotaExceededError';
  const listed = (method) => typeof FileSystemFileHandle === 'function' &&
                             typeof FileSystemFileHandle.prototype[method] === 'function';
  const name = prefix + Math.random().toString(36).slice(2) + '.tmp';
  let way = 'memory';
  try {
    const handle = await root.getFileHandle(name, {create: true});
    if (listed('createSyncAccessHandle')) {
      try {
        const access = await handle.createSyncAccessHandle();
        try {
          access.write(new Uint8Array(1), {at: 0});
        } finally {
          access.close();
        }
        way = 'access';
      } catch (e) {
        if (full(e)) way = 'access';  // listed, not working: unless for room
      }
    }
    if (way === 'memory' && listed('createWritable')) {
      try {
        const writable = await handle.createWritable();
        try {
          await writable.write(new Uint8Array(1));
          await writable.close();
        } catch (e) {
          await writable.abort().catch(() => {});
          throw e;
        }
        way = 'writable';
      } catch (e) {
        if (full(e)) way = 'writable';
      }
    }
  } catch (e) {
    // No room for even an empty file: the best way listed; or no files
    // here at all.
    if (full(e)) {
      way = listed('createSyncAccessHandle') ? 'access' :
            listed('createWritable') ? 'writable' : 'memory';
    }
  }
  // A closed handle may hold the file a while longer (Firefox): the probe
  // is removed once it is let go, without keeping the answer waiting. (A
  // probe whose Worker went first is left to the page's sweep.)
  removeWhenFree(root, name, 60000);
  return way;
}
