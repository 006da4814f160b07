/**
 * The file system the page runs duvox on, mounted on one folder for one run.
 * It holds the user's two input files, read from their File objects a window
 * at a time (never whole), and at most one output, created by duvox itself
 * and handed as it is written to a sink: the origin-private file system's
 * synchronous access handle, its writable stream, or memory, whichever the
 * browser offers (see the sinks below). So the memory a merge needs does not
 * grow with the files, except in the memory sink, which has a limit.
 *
 *   FS.mount(PAGEFS, {inputs: [{name, file}, ...], output: sink,
 *                     read: 'byob' | 'chunks' | 'slices',
 *                     window: {min, max}}, dir)
 *
 * After the run, the mount's `state` tells whether the output was created
 * and why an input could not be read; the sink tells what failed in it.
 *
 * Reading. A File can only be read asynchronously without a new buffer for
 * every read (FileReaderSync makes one each time, and V8 frees them so late
 * that a merge of a few GiB piled up a GiB of them). So a read that finds its
 * first byte outside the input's window sleeps (Asyncify) while the window is
 * refilled from the file, into the same buffer every time, and duvox goes on
 * where it stopped. The window is filled in one of three ways:
 *   byob    the file's stream through a byte reader, straight into the window;
 *   chunks  the stream's own chunks, copied into the window (browsers without
 *           byte readers on a File's stream);
 *   slices  Blob.slice(...).arrayBuffer(), copied into the window (browsers
 *           without File.stream()).
 *
 * What runs twice. Asyncify wakes duvox by calling the import that slept
 * (fd_read, fd_write, fd_close) again from its start, with the same
 * arguments. The C library's buffered read asks for two buffers in one call
 * (the caller's bytes less one, then its own 1 KiB buffer); if the second
 * slept after the first had been served, the first would be served again
 * from where it had already moved the position on to. So these imports are
 * replaced here with versions that do all their waiting first, before any
 * byte moves: whatever runs twice (finding the stream, testing the window or
 * the sink) changes nothing. The file system's read and write themselves
 * never sleep: a read serves what the window holds and comes up short at its
 * end, which the C library takes as a short read and asks again.
 */
mergeInto(LibraryManager.library, {
  $PAGEFS__deps: ['$FS', '$Asyncify'],
  $PAGEFS__postset: 'Module["PAGEFS"] = PAGEFS;',
  $PAGEFS: {
    DIR_MODE: {{{ cDefine('S_IFDIR') }}} | 493 /* 0755 */,
    FILE_MODE: {{{ cDefine('S_IFREG') }}} | 420 /* 0644 */,
    // A read where the last one ended doubles the window (up to the
    // largest); a read elsewhere (the chunk walk's seeks) starts small.
    WINDOW_MIN: 64 * 1024,
    WINDOW_MAX: 4 * 1024 * 1024,

    mount: function(mount) {
      mount.state = {outputCreated: false, error: null};
      var opts = mount.opts;
      var window = opts.window || {};
      var min = window.min || PAGEFS.WINDOW_MIN;
      var max = Math.max(window.max || PAGEFS.WINDOW_MAX, min);
      var root = PAGEFS.createNode(null, '/', PAGEFS.DIR_MODE, mount);
      (opts.inputs || []).forEach(function(input) {
        var parent = root;
        var parts = input.name.split('/');
        for (var i = 0; i < parts.length - 1; i++) {
          parent = parent.contents[parts[i]] ||
                   PAGEFS.createNode(parent, parts[i], PAGEFS.DIR_MODE, mount);
        }
        var node = PAGEFS.createNode(parent, parts[parts.length - 1],
                                     PAGEFS.FILE_MODE, mount);
        node.file = input.file;
        node.size = input.file.size;
        node.source = PAGEFS.sources[opts.read || 'byob'](input.file);
        node.buffer = null;       // the window's bytes, reused for each fill
        node.spare = null;        // the other buffer, for the window ahead
        node.ahead = null;        // {start, size, promise} of the read ahead
        node.window = PAGEFS.windowAt({min: min, max: max}, 0, 0, 0);
      });
      return root;
    },

    createNode: function(parent, name, mode, mount) {
      var node = FS.createNode(parent, name, mode, 0);
      node.node_ops = PAGEFS.node_ops;
      node.stream_ops = PAGEFS.stream_ops;
      node.timestamp = Date.now();
      node.size = 0;
      node.contents = FS.isDir(mode) ? {} : null;
      node.pageMount = mount;
      if (parent) parent.contents[name] = node;
      return node;
    },

    // ---- reading an input

    // The ways to read a File. Each keeps what it needs to go on where the
    // last read ended, and starts afresh anywhere else. read(position,
    // buffer, size) fills buffer[0, size) with the file's bytes from
    // `position` on and resolves to {buffer, filled}: the buffer to keep
    // (a byte reader hands back the same memory as a new ArrayBuffer) and
    // the bytes it holds, fewer only at the end of the file.
    sources: {
      byob: function(file) {
        return PAGEFS.streamSource(file, {mode: 'byob'}, async function(reader, buffer, size) {
          var filled = 0;
          while (filled < size) {
            var got = await reader.read(new Uint8Array(buffer, filled, size - filled));
            if (got.value) buffer = got.value.buffer;
            if (got.done) break;
            filled += got.value.byteLength;
          }
          return {buffer: buffer, filled: filled};
        });
      },

      chunks: function(file) {
        return PAGEFS.streamSource(file, undefined, async function(reader, buffer, size) {
          var target = new Uint8Array(buffer, 0, size);
          var filled = 0;
          while (filled < size) {
            // What the last chunk held beyond the last window comes first.
            var chunk = reader.rest;
            reader.rest = null;
            if (!chunk) {
              var got = await reader.read();
              if (got.done) break;
              chunk = got.value;
            }
            var count = Math.min(chunk.byteLength, size - filled);
            target.set(count === chunk.byteLength ? chunk : chunk.subarray(0, count), filled);
            filled += count;
            if (count < chunk.byteLength) reader.rest = chunk.subarray(count);
          }
          return {buffer: buffer, filled: filled};
        });
      },

      slices: function(file) {
        return {
          read: async function(position, buffer, size) {
            var bytes = new Uint8Array(await file.slice(position, position + size).arrayBuffer());
            new Uint8Array(buffer).set(bytes);
            return {buffer: buffer, filled: bytes.byteLength};
          },
        };
      },
    },

    // A way to read a File through its stream: the reader in hand goes on
    // where the last read ended, a read anywhere else starts a new one from
    // there, and one that failed is not used again. `fill(reader, buffer,
    // size)` does the reading, as a source's read does.
    streamSource: function(file, options, fill) {
      var reader = null;
      var at = 0;
      return {
        read: async function(position, buffer, size) {
          if (!reader || at !== position) {
            if (reader) reader.cancel().catch(function() {});
            reader = file.slice(position).stream().getReader(options);
            at = position;
          }
          var got;
          try {
            got = await fill(reader, buffer, size);
          } catch (e) {
            reader = null;
            throw e;
          }
          at = position + got.filled;
          return got;
        },
      };
    },

    // An input's window: `length` bytes of the file from `start` on, filled
    // by a read of `size` bytes, and the least and most a read may ask for
    // (kept from `w`, the window before).
    windowAt: function(w, start, length, size) {
      return {start: start, length: length, size: size, min: w.min, max: w.max};
    },

    // Whether a read at `position` must wait for the window to be filled.
    readMustWait: function(node, position) {
      var w = node.window;
      return position < node.size &&
             !(position >= w.start && position < w.start + w.length);
    },

    // Fills the window of the input `node` with the bytes from `position`
    // on, as many as the way the file is being read calls for. The window
    // after it is then read ahead into a second buffer while duvox works on
    // this one (each input has its own, so both inputs' next windows come
    // at once); a read where this window ends finds it there, filled or on
    // its way. A read elsewhere lets it finish (a source reads one thing at
    // a time) and starts afresh.
    windowFill: async function(node, position) {
      var w = node.window;
      var ahead = node.ahead;
      node.ahead = null;
      if (ahead) {
        var next = await ahead.promise.catch(function() { return null; });
        if (next && position >= ahead.start && position < ahead.start + next.filled) {
          node.spare = node.buffer;
          node.buffer = next.buffer;
          node.window = PAGEFS.windowAt(w, ahead.start, next.filled, ahead.size);
          PAGEFS.aheadStart(node);
          return;
        }
        // (A read that failed is made again below, and fails there.)
        if (next) node.spare = next.buffer;
      }
      var size = position === w.start + w.length && w.length > 0 ?
          Math.min(w.size * 2, w.max) : w.min;
      // A byte reader takes the buffer while it reads and hands it back as
      // a new ArrayBuffer; after a failure the next fill makes another.
      var buffer = node.buffer || new ArrayBuffer(w.max);
      node.buffer = null;
      var got = await node.source.read(position, buffer, size);
      node.buffer = got.buffer;
      if (got.filled === 0) {
        // Short of the size it had when it was picked: the file changed or
        // went away since (some browsers end the stream without an error).
        throw new Error(position + ' / ' + node.size + ' bytes');
      }
      node.window = PAGEFS.windowAt(w, position, got.filled, size);
      PAGEFS.aheadStart(node);
    },

    // Starts reading the window after the current one, twice its size (up
    // to the largest), into the input's second buffer.
    aheadStart: function(node) {
      var w = node.window;
      var start = w.start + w.length;
      if (start >= node.size) return;
      var size = Math.min(w.size * 2, w.max);
      var buffer = node.spare || new ArrayBuffer(w.max);
      node.spare = null;
      node.ahead = {start: start, size: size,
                    promise: node.source.read(start, buffer, size)};
      // Seen only if a read comes for it.
      node.ahead.promise.catch(function() {});
    },

    // ---- the sinks: where the output goes
    //
    // Every sink has
    //   write(bytes, at)  takes the bytes (a view of duvox's memory, copied
    //                     if kept), or throws an FS.ErrnoError;
    //   truncate(size)    the same for a new size;
    //   busy()            true while duvox must wait before it writes more
    //                     or closes the output;
    //   settled()         a promise that resolves when the sink is no longer
    //                     busy;
    //   closing()         (where bytes may still be on their way when duvox
    //                     closes the output) a promise that settles once they
    //                     are all in storage, or failed; fd_close waits for it,
    //                     so that a failure there fails the close;
    //   finish()          a promise for the finished output as a Blob or File
    //                     (after duvox has closed it);
    //   abandon()         lets go of an output that is not offered;
    //   failure           null, or {quota: bool, message} once a write failed.
    // A failure seen after the write that caused it (an asynchronous sink)
    // fails the next write or the close, so duvox reports it.

    sinkFail: function(sink, e) {
      if (!sink.failure) {
        sink.failure = {quota: !!(e && e.name === 'QuotaExceededError'),
                        message: String(e && e.message || e)};
      }
    },

    // What duvox is told of a failed sink: a full disk, or an error.
    sinkErrno: function(sink) {
      return sink.failure.quota ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}};
    },

    sinkThrow: function(sink) {
      throw new FS.ErrnoError(PAGEFS.sinkErrno(sink));
    },

    // An origin-private file written through a synchronous access handle:
    // each write is on the disk (or failed) when it returns. `getFile`
    // gives the stored file once the handle is closed.
    accessSink: function(handle, getFile) {
      var sink = {
        failure: null,
        size: 0,
        write: function(bytes, at) {
          if (sink.failure) PAGEFS.sinkThrow(sink);
          var written;
          try {
            written = handle.write(bytes, {at: at});
          } catch (e) {
            PAGEFS.sinkFail(sink, e);
            PAGEFS.sinkThrow(sink);
          }
          sink.size = Math.max(sink.size, at + written);
          return written;
        },
        truncate: function(size) {
          if (sink.failure) PAGEFS.sinkThrow(sink);
          try {
            handle.truncate(size);
          } catch (e) {
            PAGEFS.sinkFail(sink, e);
            PAGEFS.sinkThrow(sink);
          }
          sink.size = size;
        },
        busy: function() { return false; },
        settled: function() { return Promise.resolve(); },
        closing: function() {
          try {
            handle.flush();
          } catch (e) {
            PAGEFS.sinkFail(sink, e);
          }
          return Promise.resolve();
        },
        finish: async function() {
          handle.close();
          return getFile();
        },
        abandon: function() {
          try { handle.close(); } catch (e) { /* closed already */ }
        },
      };
      return sink;
    },

    // An origin-private file written through its writable stream, whose
    // writes finish later: each is copied and queued, and duvox waits while
    // more than `limit` bytes are on their way, so memory stays bounded. The
    // file takes the bytes when the stream is closed.
    writableSink: function(writable, getFile, limit) {
      var queued = 0;
      var closed = false;
      var waiting = [];
      var tail = Promise.resolve();
      var wake = function() {
        if (sink.busy()) return;
        var now = waiting;
        waiting = [];
        now.forEach(function(resolve) { resolve(); });
      };
      var queue = function(bytes, op) {
        queued += bytes;
        tail = tail.then(function() {
          return sink.failure ? null : op();
        }).catch(function(e) {
          PAGEFS.sinkFail(sink, e);
        }).then(function() {
          queued -= bytes;
          wake();
        });
      };
      var sink = {
        failure: null,
        size: 0,
        write: function(bytes, at) {
          if (sink.failure) PAGEFS.sinkThrow(sink);
          var data = bytes.slice();
          queue(data.byteLength, function() {
            return writable.write({type: 'write', position: at, data: data});
          });
          sink.size = Math.max(sink.size, at + data.byteLength);
          return data.byteLength;
        },
        truncate: function(size) {
          if (sink.failure) PAGEFS.sinkThrow(sink);
          queue(0, function() { return writable.truncate(size); });
          sink.size = size;
        },
        busy: function() { return !sink.failure && queued > limit; },
        settled: function() {
          return new Promise(function(resolve) {
            waiting.push(resolve);
            wake();
          });
        },
        // Waits for every write, then closes the stream, which is when the
        // file takes the bytes (and when a browser may find it has no room).
        closing: function() {
          tail = tail.then(function() {
            if (sink.failure) return null;
            return writable.close().then(function() { closed = true; });
          }).catch(function(e) {
            PAGEFS.sinkFail(sink, e);
          });
          return tail;
        },
        finish: async function() {
          await tail;
          if (sink.failure) throw new Error(sink.failure.message);
          if (!closed) throw new Error('the output was not closed');
          return getFile();
        },
        abandon: function() {
          tail.then(function() { return closed ? null : writable.abort(); }).catch(function() {});
        },
      };
      return sink;
    },

    // The output in memory, for browsers that offer no storage a page can
    // write to: pieces of PIECE bytes, each made a Blob once duvox has
    // written past it (the browser keeps Blobs out of the Worker's heap), up
    // to `limit` bytes in all; a write beyond that fails as a full disk
    // would.
    PIECE: 4 * 1024 * 1024,
    memorySink: function(limit) {
      var PIECE = PAGEFS.PIECE;
      var pieces = [];     // Uint8Array while written, Blob once written past
      var pieceBytes = function(i) {
        var piece = pieces[i];
        if (piece instanceof Uint8Array) return piece;
        var bytes = new Uint8Array(PIECE);
        if (piece) bytes.set(new Uint8Array(new FileReaderSync().readAsArrayBuffer(piece)));
        pieces[i] = bytes;
        return bytes;
      };
      var sink = {
        failure: null,
        size: 0,
        limit: limit,
        write: function(bytes, at) {
          if (sink.failure) PAGEFS.sinkThrow(sink);
          var end = at + bytes.byteLength;
          if (end > limit) {
            sink.failure = {quota: true, message: 'the output would pass ' + limit + ' bytes'};
            PAGEFS.sinkThrow(sink);
          }
          var from = 0;
          while (from < bytes.byteLength) {
            var i = Math.floor((at + from) / PIECE);
            var offset = (at + from) - i * PIECE;
            var count = Math.min(PIECE - offset, bytes.byteLength - from);
            pieceBytes(i).set(bytes.subarray(from, from + count), offset);
            from += count;
          }
          sink.size = Math.max(sink.size, end);
          // Pieces behind the one being written become Blobs.
          var current = Math.floor((end - 1) / PIECE);
          for (var j = current - 1; j >= 0 && pieces[j] instanceof Uint8Array; j--) {
            pieces[j] = new Blob([pieces[j]]);
          }
          return bytes.byteLength;
        },
        truncate: function(size) {
          if (size < sink.size) {
            // What lies past the new end reads as zeros when the file grows
            // again: the pieces past it go, and the rest of its own piece
            // is zeroed. (Grown, the file reads as zeros past its old end
            // already.)
            var last = Math.floor(size / PIECE);
            pieces.length = Math.min(pieces.length, Math.ceil(size / PIECE));
            if (size % PIECE && pieces[last]) pieceBytes(last).fill(0, size % PIECE);
          } else if (size > limit) {
            sink.failure = {quota: true, message: 'the output would pass ' + limit + ' bytes'};
            PAGEFS.sinkThrow(sink);
          }
          sink.size = size;
        },
        busy: function() { return false; },
        settled: function() { return Promise.resolve(); },
        finish: async function() {
          var parts = [];
          for (var i = 0; i * PIECE < sink.size; i++) {
            var length = Math.min(PIECE, sink.size - i * PIECE);
            var piece = pieces[i] || new Uint8Array(PIECE);
            parts.push(piece instanceof Blob ? piece.slice(0, length) : piece.subarray(0, length));
          }
          pieces = [];
          return new Blob(parts);
        },
        abandon: function() { pieces = []; },
      };
      return sink;
    },

    node_ops: {
      getattr: function(node) {
        return {
          dev: 1, ino: node.id, mode: node.mode, nlink: 1, uid: 0, gid: 0,
          rdev: 0, size: node.size,
          atime: new Date(node.timestamp), mtime: new Date(node.timestamp),
          ctime: new Date(node.timestamp),
          blksize: 4096, blocks: Math.ceil(node.size / 4096),
        };
      },
      setattr: function(node, attr) {
        if (attr.size !== undefined && attr.size !== node.size) {
          // Only the output can change; the user's files stay as they are.
          if (!node.sink) throw new FS.ErrnoError({{{ cDefine('EPERM') }}});
          node.sink.truncate(attr.size);
          node.size = attr.size;
        }
        if (attr.mode !== undefined) node.mode = attr.mode;
        if (attr.timestamp !== undefined) node.timestamp = attr.timestamp;
      },
      lookup: function(parent, name) {
        throw new FS.ErrnoError({{{ cDefine('ENOENT') }}});
      },
      // The one file that may be created: the output, in the folder the
      // inputs are in.
      mknod: function(parent, name, mode, dev) {
        var mount = parent.pageMount;
        if (!FS.isFile(mode) || !FS.isRoot(parent) || mount.state.outputCreated ||
            !mount.opts.output) {
          throw new FS.ErrnoError({{{ cDefine('EACCES') }}});
        }
        var node = PAGEFS.createNode(parent, name, PAGEFS.FILE_MODE, mount);
        node.sink = mount.opts.output;
        node.sink.truncate(0);
        mount.state.outputCreated = true;
        return node;
      },
      rename: function() { throw new FS.ErrnoError({{{ cDefine('EPERM') }}}); },
      unlink: function() { throw new FS.ErrnoError({{{ cDefine('EPERM') }}}); },
      rmdir: function() { throw new FS.ErrnoError({{{ cDefine('EPERM') }}}); },
      symlink: function() { throw new FS.ErrnoError({{{ cDefine('EPERM') }}}); },
      readlink: function() { throw new FS.ErrnoError({{{ cDefine('EINVAL') }}}); },
      readdir: function(node) {
        return ['.', '..'].concat(Object.keys(node.contents));
      },
    },

    stream_ops: {
      // Serves what the window holds and never waits: fd_read below has
      // filled the window before any read of a call. A read that reaches the
      // window's end comes up short (or empty for the C library's second
      // buffer), and the C library asks again.
      read: function(stream, buffer, offset, length, position) {
        var node = stream.node;
        if (node.sink || position >= node.size || length === 0) return 0;
        var w = node.window;
        if (position < w.start || position >= w.start + w.length) return 0;
        var from = position - w.start;
        var count = Math.min(length, w.length - from);
        buffer.set(new Uint8Array(node.buffer, from, count), offset);
        return count;
      },
      write: function(stream, buffer, offset, length, position) {
        var node = stream.node;
        if (!node.sink) throw new FS.ErrnoError({{{ cDefine('EBADF') }}});
        // The C library's writes of a large block come with an empty one
        // (its own buffer); the sink need not see those.
        if (length === 0) return 0;
        var written = node.sink.write(buffer.subarray(offset, offset + length), position);
        node.size = Math.max(node.size, position + written);
        return written;
      },
      llseek: function(stream, offset, whence) {
        var position = offset;
        if (whence === {{{ cDefine('SEEK_CUR') }}}) {
          position += stream.position;
        } else if (whence === {{{ cDefine('SEEK_END') }}}) {
          position += stream.node.size;
        }
        if (position < 0) throw new FS.ErrnoError({{{ cDefine('EINVAL') }}});
        return position;
      },
    },

    // Sleeps (Asyncify) until `start(done)` calls done(failed). Returns
    // undefined while duvox unwinds to sleep, then, when it has been woken
    // and called back into the same import, what `done` was given.
    sleep: function(start) {
      return Asyncify.handleSleep(function(wakeUp) {
        start(function(failed) { wakeUp(failed ? 1 : 0); });
      });
    },
  },

  // ---- the imports that may sleep: every wait comes first (see the top)

  fd_read__deps: ['$PAGEFS', '$SYSCALLS', '$FS', '$Asyncify'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var node = stream.node;
      if (node.source && (Asyncify.state === Asyncify.State.Rewinding ||
                          PAGEFS.readMustWait(node, stream.position))) {
        var failed = PAGEFS.sleep(function(done) {
          PAGEFS.windowFill(node, stream.position).then(function() {
            done(false);
          }, function(e) {
            // The file changed or went away since it was picked.
            node.window = PAGEFS.windowAt(node.window, 0, 0, 0);
            node.pageMount.state.error = node.file.name + ': ' +
                String(e && e.message || e);
            done(true);
          });
        });
        if (Asyncify.state === Asyncify.State.Unwinding) return 0;
        if (failed) return {{{ cDefine('EIO') }}};
      }
      var num = SYSCALLS.doReadv(stream, iov, iovcnt);
      {{{ makeSetValue('pnum', 0, 'num', 'i32') }}};
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  fd_write__deps: ['$PAGEFS', '$SYSCALLS', '$FS', '$Asyncify'],
  fd_write: function(fd, iov, iovcnt, pnum) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var sink = stream.node.sink;
      if (sink && (Asyncify.state === Asyncify.State.Rewinding || sink.busy())) {
        PAGEFS.sleep(function(done) {
          sink.settled().then(function() { done(false); });
        });
        if (Asyncify.state === Asyncify.State.Unwinding) return 0;
      }
      var num = SYSCALLS.doWritev(stream, iov, iovcnt);
      {{{ makeSetValue('pnum', 0, 'num', 'i32') }}};
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },

  // Closing the output waits until its bytes are in storage, so that a
  // write that fails late, or storage that has no room at the close, fails
  // the close, which duvox reports.
  fd_close__deps: ['$PAGEFS', '$SYSCALLS', '$FS', '$Asyncify'],
  fd_close: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var sink = stream.node.sink;
      if (sink && sink.closing) {
        PAGEFS.sleep(function(done) {
          sink.closing().then(function() { done(false); });
        });
        if (Asyncify.state === Asyncify.State.Unwinding) return 0;
      }
      FS.close(stream);
      if (sink && sink.failure) return PAGEFS.sinkErrno(sink);
      return 0;
    } catch (e) {
      if (typeof FS == 'undefined' || !(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
});
