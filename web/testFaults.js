// Faults for the page's tests only (the switch ?test-fault=die|hang): the
// Worker loads this file only when a test asks.
//
//   self.duvoxTestFaults.set(sink, fault, after)
//     fails the run's writes to `sink` (pageFsSinks.js) from `after` bytes on:
//     'die' throws in the Worker where nothing catches it, and it stops;
//     'hang' just stops. The output then waits for good.
'use strict';

self.duvoxTestFaults = {
  set(sink, fault, after) {
    const {write, busy, settled} = sink;
    let struck = false;
    sink.write = (bytes, at) => {
      const written = write(bytes, at);
      if (!struck && sink.size >= after) {
        struck = true;
        if (fault === 'die') {
          setTimeout(() => {
            throw new Error('test: the Worker dies');
          });
        }
      }
      return written;
    };
    sink.busy = () => struck || busy();
    sink.settled = () => (struck ? new Promise(() => {}) : settled());
  },
};
