/**
 * The file system the page runs duvox on, mounted on one folder for one run
 * (an emscripten library: this is the glue between duvox's file calls and
 * the reading and the sinks, which are modules of the Worker's). It holds the
 * user's two input files, read from their File objects a window at a time
 * (never whole), and at most one output, created by duvox itself and handed
 * as it is written to a sink. So the memory a merge needs does not grow with
 * the files, except in the memory sink, which has a limit.
 *
 *   FS.mount(PAGEFS, {inputs: [{name, file}, ...], output: sink,
 *                     read: 'byob' | 'chunks' | 'slices',
 *                     window: {min, max, ahead}, reader, open}, dir)
 *
 * (`open`: read.js's open(), which reads each input a window at a time;
 * `reader`: the reading Worker's side in this one, read.js's remote();
 * without it the inputs are read in this Worker.)
 *
 * After the run, the mount's `state` tells whether the output was created
 * and why an input could not be read; the sink tells what failed in it.
 *
 * It reads through `open` (read.js: the inputs' windows and their read
 * ahead) and writes through the sink the Worker hands it (sinks.js); the
 * Worker, or under node the test, gives both. Owns what only
 * emscripten's runtime can do: the nodes, duvox's errno for what failed,
 * and the waits (Asyncify) while a window fills or a sink is busy.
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

    mount: function(mount) {
      mount.state = {outputCreated: false, error: null};
      var opts = mount.opts;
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
        node.input = opts.open(input.file, {read: opts.read, window: opts.window,
                                            reader: opts.reader});
        node.size = node.input.size;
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

    // What duvox is told of a failed sink: a full disk, or an error.
    sinkErrno: function(sink) {
      return sink.failure.quota ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}};
    },

    // Runs `op` on the output's sink: what the sink failed on reaches
    // duvox as its errno; anything else is a fault.
    sinkCall: function(sink, op) {
      try {
        return op();
      } catch (e) {
        if (sink.failure) throw new FS.ErrnoError(PAGEFS.sinkErrno(sink));
        throw e;
      }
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
          var sink = node.sink;
          PAGEFS.sinkCall(sink, function() { sink.truncate(attr.size); });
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
        var sink = mount.opts.output;
        node.sink = sink;
        PAGEFS.sinkCall(sink, function() { sink.truncate(0); });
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
        if (!node.input || position >= node.size) return 0;
        return node.input.copy(buffer, offset, length, position);
      },
      write: function(stream, buffer, offset, length, position) {
        var node = stream.node;
        if (!node.sink) throw new FS.ErrnoError({{{ cDefine('EBADF') }}});
        // The C library's writes of a large block come with an empty one
        // (its own buffer); the sink need not see those.
        if (length === 0) return 0;
        var sink = node.sink;
        var written = PAGEFS.sinkCall(sink, function() {
          return sink.write(buffer.subarray(offset, offset + length), position);
        });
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
      var input = node.input;
      if (input && (Asyncify.state === Asyncify.State.Rewinding ||
                    input.mustWait(stream.position))) {
        var failed = PAGEFS.sleep(function(done) {
          input.fill(stream.position).then(function() {
            done(false);
          }, function(e) {
            // The file changed or went away since it was picked.
            input.forget();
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
