// The reading Worker: started by the page's Worker (worker.js), it reads
// the inputs' windows ahead in tasks of its own, while duvox works and
// writes in the other, and hands them over without a copy. All of it is
// pageFsRead.js's serve(); see there.
'use strict';

importScripts('pageFsRead.js');

self.duvoxRead.serve(self);
