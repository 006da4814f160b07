/**
 * The file system the page runs duvox on, mounted on one folder for one run.
 * It holds the user's two input files, read in slices of their File objects
 * (never whole), and at most one output, created by duvox itself and written
 * as it is made through a synchronous access handle of the origin-private
 * file system. So the memory a merge needs does not grow with the files.
 *
 *   FS.mount(PAGEFS, {inputs: [{name, file}, ...], output: handle}, dir)
 *
 * After the run, the mount's `state` tells whether the output was created
 * and whether storage ran out.
 */
mergeInto(LibraryManager.library, {
  $PAGEFS__deps: ['$FS'],
  $PAGEFS__postset: 'Module["PAGEFS"] = PAGEFS;',
  $PAGEFS: {
    DIR_MODE: {{{ cDefine('S_IFDIR') }}} | 493 /* 0755 */,
    FILE_MODE: {{{ cDefine('S_IFREG') }}} | 420 /* 0644 */,
    // Reads move through a file in windows: a read where the last one ended
    // doubles the window (up to the largest), a read elsewhere (the chunk
    // walk's seeks) starts small again. A browser reads a File fastest in
    // large slices; the windows of both inputs are all the memory it takes.
    WINDOW_MIN: 64 * 1024,
    WINDOW_MAX: 32 * 1024 * 1024,
    reader: null,

    mount: function(mount) {
      if (!PAGEFS.reader) PAGEFS.reader = new FileReaderSync();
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
        node.window = {start: 0, bytes: new Uint8Array(0), next: PAGEFS.WINDOW_MIN};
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

    // The slice of an input that holds `position`, read with the window
    // that suits the way the file is being read.
    windowLoad: function(node, position, length) {
      var w = node.window;
      var size = position === w.start + w.bytes.length && w.bytes.length > 0 ?
          Math.min(w.next * 2, PAGEFS.WINDOW_MAX) : PAGEFS.WINDOW_MIN;
      size = Math.max(size, length);
      var end = Math.min(node.size, position + size);
      var slice = node.file.slice(position, end);
      var bytes;
      try {
        bytes = new Uint8Array(PAGEFS.reader.readAsArrayBuffer(slice));
      } catch (e) {
        // The file changed or went away since it was picked.
        node.pageMount.state.error = String(e && e.message || e);
        throw new FS.ErrnoError({{{ cDefine('EIO') }}});
      }
      node.window = {start: position, bytes: bytes, next: size};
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
        mount.state.outputName = name;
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
        length = Math.min(length, node.size - position);
        var w = node.window;
        if (position < w.start || position + length > w.start + w.bytes.length) {
          PAGEFS.windowLoad(node, position, length);
          w = node.window;
        }
        var from = position - w.start;
        buffer.set(w.bytes.subarray(from, from + length), offset);
        return length;
      },
      write: function(stream, buffer, offset, length, position) {
        var node = stream.node;
        if (!node.handle) throw new FS.ErrnoError({{{ cDefine('EBADF') }}});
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
