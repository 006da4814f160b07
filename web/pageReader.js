// The reading Worker: started by the page beside its Worker (worker.js),
// it reads the inputs' windows ahead in tasks of its own, while duvox works
// and writes in the other, and hands them over without a copy (the page
// passes its messages on: see messages.js). The page's first message
// says whether a test fault is set; all the rest is pageFsRead.js's
// serve(): see there.
'use strict';

importScripts('messages.js', 'pageFsRead.js');

self.onmessage = (event) => {
  const m = event.data;
  if (!m || m.type !== self.duvoxMessages.READER_INIT) return;
  let port = self;
  if (m.fault === 'reader') {
    importScripts('testFaults.js');
    port = self.duvoxTestFaults.readerDies(self);
  }
  // serve() takes this Worker's messages from here on.
  self.duvoxRead.serve(port);
};
