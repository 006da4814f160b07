// Small helpers the page, its Worker and its service worker share: the
// page and the Worker load this file before their own scripts; the build
// puts its text into the service worker (sw.js loads nothing), so it must
// load no script of its own.
//
//   sleep(ms)                a promise that resolves after `ms`
//   hex(bytes)               an ArrayBuffer or Uint8Array as lowercase hex
//   removeWhenFree(root, name, ms)
//                            removes `name` from the folder handle `root`,
//                            trying again each 100 ms while the browser
//                            still holds it, for up to `ms`; resolves to
//                            whether it is gone
'use strict';

self.duvoxCommon = (() => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  function hex(bytes) {
    return Array.from(new Uint8Array(bytes.buffer || bytes, bytes.byteOffset || 0,
                                     bytes.byteLength),
                      (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // A file a handle has just let go of may be held a while longer
  // (Firefox: seconds): NoModificationAllowedError or InvalidStateError
  // until then.
  async function removeWhenFree(root, name, ms) {
    const until = Date.now() + ms;
    for (;;) {
      try {
        await root.removeEntry(name);
        return true;
      } catch (e) {
        if (e && e.name === 'NotFoundError') return true;
        const held = e && (e.name === 'NoModificationAllowedError' || e.name === 'InvalidStateError');
        if (!held || Date.now() > until) return false;
      }
      await sleep(100);
    }
  }

  return {sleep, hex, removeWhenFree};
})();
