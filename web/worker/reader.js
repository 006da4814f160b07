// The reading Worker: started by the page beside its Worker (worker.js),
// it reads the inputs' windows ahead in tasks of its own, while duvox works
// and writes in the other, and hands them over without a copy (the page
// passes its messages on: see messages.js). The page's first message
// says whether a test fault is set; all the rest is read.js's serve():
// see there.
import {MSG} from '../shared/messages.js';
import {serve} from './read.js';

self.onmessage = async (event) => {
  const m = event.data;
  if (!m || m.type !== MSG.READER_INIT) return;
  let port = self;
  if (m.fault === 'reader') {
    // What comes while the test's faults load waits for serve().
    const waiting = [];
    self.onmessage = (later) => waiting.push(later);
    const faults = await import('../test/testFaults.js');
    port = faults.readerDies(self);
    serve(port);
    for (const later of waiting) self.onmessage(later);
    return;
  }
  // serve() takes this Worker's messages from here on.
  serve(port);
};
