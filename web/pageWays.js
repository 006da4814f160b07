// The ways this browser offers a Worker to read a File and to keep an
// output, best first. The page's Worker takes them (and the benchmark's
// floor, so that its "best" is the page's).
//
//   readWay()          'byob' | 'chunks' | 'slices'
//   writeWay(prefix)   a promise of 'access' | 'writable' | 'memory'
'use strict';

self.duvoxWays = {
  readWay() {
    try {
      new Blob([]).stream().getReader({mode: 'byob'}).releaseLock();
      return 'byob';
    } catch (e) {
      // no byte reader on a File's stream
    }
    if (typeof Blob.prototype.stream === 'function') return 'chunks';
    return 'slices';
  },

  // A file of the origin-private file system, named `prefix` and a random
  // part, is made and written in each way to find one that works: a
  // browser may list a method and still refuse it (WebKitGTK: "Backend
  // does not support this operation").
  async writeWay(prefix) {
    let root;
    try {
      root = await navigator.storage.getDirectory();
    } catch (e) {
      return 'memory';
    }
    const name = prefix + Math.random().toString(36).slice(2) + '.tmp';
    let way = 'memory';
    try {
      const handle = await root.getFileHandle(name, {create: true});
      if (typeof handle.createSyncAccessHandle === 'function') {
        try {
          const access = await handle.createSyncAccessHandle();
          access.write(new Uint8Array(1), {at: 0});
          access.close();
          way = 'access';
        } catch (e) {
          // listed, not working
        }
      }
      if (way === 'memory' && typeof handle.createWritable === 'function') {
        try {
          const writable = await handle.createWritable();
          await writable.write(new Uint8Array(1));
          await writable.close();
          way = 'writable';
        } catch (e) {
          // listed, not working
        }
      }
    } catch (e) {
      // no files here
    }
    // A closed handle may hold the file a while longer (Firefox): the probe
    // is removed once it is let go, without keeping the answer waiting. (A
    // probe whose Worker went first is left to the page's sweep.)
    (async () => {
      for (let tries = 0; tries < 600; tries++) {
        try {
          await root.removeEntry(name);
          return;
        } catch (e) {
          if (e && e.name === 'NotFoundError') return;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
      }
    })();
    return way;
  },
};
