/**
 * The file system the page runs duvox on, mounted on one folder for one run.
 * It holds the user's two input files, read as streams of their File
 * objects (never whole), and at most one output, created by duvox itself and
 * written as it is made through a synchronous access handle of the
 * origin-private file system. So the memory a merge needs does not grow
 * with the files.
 *
 *   FS.mount(PAGEFS, {inputs: [{name, file}, ...], output: handle}, dir)
 *
 * After the run, the mount's `state` tells whether the output was created
 * and whether storage ran out.
 *
 * A File can only be read asynchronously without a new buffer for every
 * read (FileReaderSync makes one each time, and V8 frees them so late that
 * a merge of a few GiB piled up a GiB of them). So a read that finds its
 * bytes outside the input's window sleeps (Asyncify) while the window is
 * refilled from the file's stream, into the same buffer every time, and
 * duvox goes on where it stopped.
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
      mount.state = {outputCreated: false, quotaExceeded: false, error: null};
      var root = PAGEFS.createNode(null, '/', PAGEFS.DIR_MODE, mount);
      (mount.opts.inputs || []).forEach(function(input) {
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
        node.reader = null;       // the file's stream, standing at readerAt
        node.readerAt = 0;
        node.buffer = null;       // the window's bytes, reused for each fill
        node.window = {start: 0, length: 0, size: 0};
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

    // Fills the window of the input `node` with the bytes from `position`
    // on, as many as the way the file is being read calls for.
    windowFill: async function(node, position) {
      var w = node.window;
      var size = position === w.start + w.length && w.length > 0 ?
          Math.min(w.size * 2, PAGEFS.WINDOW_MAX) : PAGEFS.WINDOW_MIN;
      if (!node.reader || node.readerAt !== position) {
        if (node.reader) node.reader.cancel().catch(function() {});
        node.reader = node.file.slice(position).stream().getReader({mode: 'byob'});
        node.readerAt = position;
      }
      var buffer = node.buffer || new ArrayBuffer(PAGEFS.WINDOW_MAX);
      node.buffer = null;
      var filled = 0;
      try {
        while (filled < size) {
          var got = await node.reader.read(new Uint8Array(buffer, filled, size - filled));
          if (got.value) buffer = got.value.buffer;
          if (got.done) break;
          filled += got.value.byteLength;
        }
      } catch (e) {
        node.reader = null;
        throw e;
      } finally {
        node.buffer = buffer;
      }
      if (filled === 0) {
        // Short of the size it had when it was picked: the file changed or
        // went away since (some browsers end the stream without an error).
        node.reader = null;
        throw new Error(position + ' / ' + node.size + ' bytes');
      }
      node.readerAt = position + filled;
      node.window = {start: position, length: filled, size: size};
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
          if (!node.handle) throw new FS.ErrnoError({{{ cDefine('EPERM') }}});
          node.handle.truncate(attr.size);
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
        node.handle = mount.opts.output;
        node.handle.truncate(0);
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
      read: function(stream, buffer, offset, length, position) {
        var node = stream.node;
        if (node.handle) {
          return node.handle.read(buffer.subarray(offset, offset + length),
                                  {at: position});
        }
        if (position >= node.size || length === 0) return 0;
        var w = node.window;
        var inWindow = position >= w.start && position < w.start + w.length;
        // Asleep while the window fills; duvox is called into here again
        // once it is full, and must meet the same sleep to wake up.
        if (!inWindow || Asyncify.state === Asyncify.State.Rewinding) {
          Asyncify.handleSleep(function(wakeUp) {
            PAGEFS.windowFill(node, position).then(function() {
              wakeUp(0);
            }, function(e) {
              // The file changed or went away since it was picked.
              node.window = {start: 0, length: 0, size: 0};
              node.pageMount.state.error = node.file.name + ': ' +
                  String(e && e.message || e);
              wakeUp(0);
            });
          });
          if (Asyncify.state === Asyncify.State.Unwinding) return 0;
          w = node.window;
          if (position < w.start || position >= w.start + w.length) {
            throw new FS.ErrnoError({{{ cDefine('EIO') }}});
          }
        }
        var from = position - w.start;
        var count = Math.min(length, w.length - from);
        buffer.set(new Uint8Array(node.buffer, from, count), offset);
        return count;
      },
      write: function(stream, buffer, offset, length, position) {
        var node = stream.node;
        if (!node.handle) throw new FS.ErrnoError({{{ cDefine('EBADF') }}});
        // The C library's writes of a large block come with an empty one
        // (its own buffer); the handle need not see those.
        if (length === 0) return 0;
        var written;
        try {
          written = node.handle.write(buffer.subarray(offset, offset + length),
                                      {at: position});
        } catch (e) {
          var state = node.pageMount.state;
          if (e && e.name === 'QuotaExceededError') {
            state.quotaExceeded = true;
            throw new FS.ErrnoError({{{ cDefine('ENOSPC') }}});
          }
          state.error = String(e && e.message || e);
          throw new FS.ErrnoError({{{ cDefine('EIO') }}});
        }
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
  },
});
