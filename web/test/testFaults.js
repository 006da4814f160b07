// Faults for the page's tests only (the switch ?test-fault=die|hang|reader):
// the Worker, or the reading Worker, imports this file only when a test asks.
//
//   set(sink, fault, after)
//     fails the run's writes to `sink` (sinks.js) from `after` bytes on:
//     'die' throws in the Worker where nothing catches it, and it stops;
//     'hang' just stops. The output then waits for good.
//   readerDies(port)
//     the reading Worker's port (read.js's serve()), which throws in
//     that Worker where nothing catches it once it has sent a few windows
//     (the page then tells the other Worker that it failed)

export function readerDies(port) {
  const WINDOWS = 6;
  let sent = 0;
  return {
    postMessage(message, transfer) {
      port.postMessage(message, transfer);
      if (message.type === 'window' && ++sent === WINDOWS) {
        setTimeout(() => {
          throw new Error('test: the reading Worker dies');
        });
      }
    },
    set onmessage(handler) {
      port.onmessage = handler;
    },
  };
}

export function set(sink, fault, after) {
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
}
