// The reading Worker: started by the page beside its Worker (worker.js),
// it reads the inputs' windows ahead in tasks of its own, while duvox works
// and writes in the other, and hands them over without a copy. The page's
// first message brings the port the other Worker talks to it by; all the
// rest is pageFsRead.js's serve(): see there.
'use strict';

importScripts('messages.js', 'pageFsRead.js');

self.onmessage = (event) => {
  const m = event.data;
  if (!m || m.type !== self.duvoxMessages.PORT || !event.ports.length) return;
  self.onmessage = null;
  let port = event.ports[0];
  if (m.fault === 'reader') {
    importScripts('testFaults.js');
    port = self.duvoxTestFaults.readerDies(port);
  }
  self.duvoxRead.serve(port);
};
