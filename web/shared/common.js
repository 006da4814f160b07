// Small helpers the page, its Workers and its service worker share. The
// page and the Workers import them; the build puts this file's text into
// the service worker (sw.js loads nothing), so it imports nothing itself
// and says what it gives with `export` before each name.
//
//   sleep(ms)                a promise that resolves after `ms`
//   hex(bytes)               an ArrayBuffer or Uint8Array as lowercase hex
//   removeWhenFree(root, name, ms)
//                            removes `name` from the folder handle `root`,
//                            trying again each 100 ms while the browser
//                            still holds it, for up to `ms`; resolves to
//                            whether it is gone

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export function hex(bytes) {
  return Array.from(new Uint8Array(bytes.buffer || bytes, bytes.byteOffset || 0,
                                   bytes.byteLength),
                    (b) => b.toString(16).padStart(2, '0')).join('');
}

// A file a handle has just let go of may be held a while longer
// (Firefox: seconds): NoModificationAllowedError or InvalidStateError
// until then.
export async function removeWhenFree(root, name, ms) {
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
