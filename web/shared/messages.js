// The messages between the page (page.js, through bridge.js), its Worker
// (worker.js) and the reading Worker (reader.js), written down once; each
// imports MSG from this file and names each kind by it. (The reading
// Worker's own messages with the page's Worker are read.js's.) It imports
// nothing: the build puts its text into the service worker too.
//
// The page to its Worker:
//   INIT     {type, force: {read, write, reader}, test: {fault, memoryLimit},
//            probe, reader}
//            once, first. `force` and `test` come from the page's test-only
//            switches; `probe` is the name the Worker's probe of the ways to
//            write starts with (the page sweeps what a Worker gone mid-probe
//            left by it); `reader`, whether the reading Worker
//            (reader.js) is there to read the inputs: its messages
//            then come and go as READING.
//   RUN      {type, id, in1, in2, outName, store, options, suggest}
//            a merge: the two File objects, the output's name, the name
//            the output is stored under in the origin-private file system,
//            the options duvox runs with, as its command line has them
//            (['--any-pcm']), and those of the page's switches left off
//            (END's `takenWith` says whether they would take the pair).
//            The Worker knows no option: it passes them on to duvox.
//   READER_FAILED  {type, message}   the reading Worker failed: the run
//            under way fails to read, and the next ones read in the Worker.
//
// Between the Worker and the reading Worker, both ways, through the page
// (bridge.js), which moves the buffer along:
//   READING  {type, m}, where `m` is one of read.js's messages; the
//            reading Worker sends and takes `m` as it is, the Worker in
//            this wrapping. (Not a MessageChannel between the two: in
//            Firefox, passing the windows by one made a merge of two
//            1 GiB files take 40 s instead of 5.)
//
// The page to the reading Worker, once, first:
//   READER_INIT  {type, fault}   `fault`: the page's test-only fault
//
// The Worker to the page (every message of a run carries its id; the page
// takes none of an older run):
//   READY        {type, ways: {read, write}, memoryLimit}
//                memoryLimit: the largest output, where it is kept in memory
//   UNSUPPORTED  {type, what}   the browser lacks what the merge needs
//   TEXT         {type, id, stream, text}   a text as duvox wrote it (1, 2)
//   PROGRESS     {type, id, line, done, total, analysis}   at most four a
//                second; `analysis`: the reading of --align's analysis,
//                before the merge
//   END          {type, id, status, outputCreated, quotaExceeded, error,
//                 output, picture, seconds, notes, alignment, takenWith,
//                 reason}
//                status: duvox's exit status, or null when it did not run
//                (the storage would not make the output); output: the
//                finished file, or null; picture: see pictureGather.js;
//                seconds: the output's length, from duvox's plan, or null;
//                notes: what the merge did beyond its report, in plain
//                words ([{ja, en}]: where the shorter input was aligned by
//                sound and what was found, the shorter input converted to
//                the longer's rate), or [];
//                alignment: what --align found (calls.js alignGet), or
//                null;
//                takenWith: RUN's `suggest`, where duvox refused the pair
//                for what the files hold and its options with those added
//                would take it, else null; reason: why duvox
//                ended without an output, in plain words ({ja, en}), or
//                null (a merge that went through, or a failure the page
//                says itself: error, quotaExceeded)
//   FAULT        {type, id, message}   duvox itself failed (id null: before
//                                      any run)
//
// The page and its service worker (sw.js, which holds this file's text,
// put there by the build: it loads nothing):
//   VERSION   page -> sw {type}, answered {type, version}: the version
//             that serves the page
//   TAKE      page -> sw {type}, answered {type, ok, others}: the waiting
//             version takes over if the asking page is the only one of its
//             folder open (`others`: how many more there are)
//   UPDATING  sw -> page {type, name}: a file the page asked for is missing
//             from the version's files and the server's copy is not the
//             one that version was built with (a release on its way)
export const MSG = Object.freeze({
  INIT: 'init',
  RUN: 'run',
  READER_FAILED: 'reader-failed',
  READING: 'reading',
  READER_INIT: 'reader-init',
  READY: 'ready',
  UNSUPPORTED: 'unsupported',
  TEXT: 'text',
  PROGRESS: 'progress',
  END: 'end',
  FAULT: 'fault',
  VERSION: 'version',
  TAKE: 'take',
  UPDATING: 'updating',
});
