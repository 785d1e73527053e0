// The programs' files in the page's memory, in place of emscripten's file
// system (most of its runtime's JavaScript, for what is here one folder of
// whole files): the system calls the two programs make on files, over a
// table of names and contents. The page puts the files it fetched into the
// table (the reader's articles) and takes out what a program wrote
// (appform's file) through Module.pageFiles. A name is a file's whole name,
// as the programs open them (the page has one folder, and no name in it has
// a slash); a name not in the table is missing. Descriptors 0 to 2 are the
// standard streams: what a program writes there goes to the browser's
// console.
mergeInto(LibraryManager.library, {
  // (Methods written as `name: function`, and the table made at start:
  // emscripten copies a library's objects into the program as text.)
  $pageFiles__postset: 'pageFiles.files = new Map(); Module["pageFiles"] = pageFiles;',
  $pageFiles: {
    files: null,  // name -> { bytes, size }: bytes[0, size) is the contents
    open: [],  // descriptor - 3 -> { file, readable, writable, position }, or null once closed
    put: function(name, bytes) {
      pageFiles.files.set(name, { bytes, size: bytes.length });
    },
    get: function(name) {
      const file = pageFiles.files.get(name);
      return file === undefined ? null : file.bytes.slice(0, file.size);
    },
    stream: function(descriptor) {
      return pageFiles.open[descriptor - 3] || null;
    },
    // The file grown to hold `size` bytes (new ones zero) or cut to it.
    resize: function(file, size) {
      if (size > file.bytes.length) {
        const bytes = new Uint8Array(Math.max(size, file.bytes.length * 2));
        bytes.set(file.bytes.subarray(0, file.size));
        file.bytes = bytes;
      } else if (size < file.size) {
        file.bytes.fill(0, size, file.size);
      }
      file.size = size;
    },
    // Fills the struct stat at `buffer`: a regular file anyone may read and
    // write, as emscripten's own file system makes them.
    stat: function(file, buffer) {
      HEAPU8.fill(0, buffer, buffer + {{{ C_STRUCTS.stat.__size__ }}});
      {{{ makeSetValue('buffer', C_STRUCTS.stat.st_mode, cDefine('S_IFREG') + ' | 0x1b6', 'i32') }}};
      {{{ makeSetValue('buffer', C_STRUCTS.stat.st_nlink, '1', 'i32') }}};
      {{{ makeSetValue('buffer', C_STRUCTS.stat.st_size, 'file.size', 'i32') }}};
      {{{ makeSetValue('buffer', C_STRUCTS.stat.st_blksize, '4096', 'i32') }}};
      return 0;
    },
    statName: function(name, buffer) {
      const file = pageFiles.files.get(name);
      return file === undefined ? -{{{ cDefine('ENOENT') }}} : pageFiles.stat(file, buffer);
    },
    statDescriptor: function(descriptor, buffer) {
      const stream = pageFiles.stream(descriptor);
      return stream === null ? -{{{ cDefine('EBADF') }}} : pageFiles.stat(stream.file, buffer);
    },
  },

  __syscall_open__deps: ['$pageFiles'],
  __syscall_open: function(path, flags, varargs) {
    const name = UTF8ToString(path);
    let file = pageFiles.files.get(name);
    if (file !== undefined && (flags & {{{ cDefine('O_CREAT') }}}) && (flags & {{{ cDefine('O_EXCL') }}})) {
      return -{{{ cDefine('EEXIST') }}};
    }
    if (file === undefined) {
      if (!(flags & {{{ cDefine('O_CREAT') }}})) return -{{{ cDefine('ENOENT') }}};
      file = { bytes: new Uint8Array(0), size: 0 };
      pageFiles.files.set(name, file);
    }
    const access = flags & {{{ cDefine('O_ACCMODE') }}};
    const stream = {
      file,
      readable: access !== {{{ cDefine('O_WRONLY') }}},
      writable: access !== {{{ cDefine('O_RDONLY') }}},
      position: 0,
    };
    if (stream.writable && (flags & {{{ cDefine('O_TRUNC') }}})) pageFiles.resize(file, 0);
    let slot = pageFiles.open.indexOf(null);
    if (slot < 0) slot = pageFiles.open.length;
    pageFiles.open[slot] = stream;
    return slot + 3;
  },

  fd_close__deps: ['$pageFiles'],
  fd_close: function(descriptor) {
    if (pageFiles.stream(descriptor) === null) return {{{ cDefine('EBADF') }}};
    pageFiles.open[descriptor - 3] = null;
    return 0;
  },

  fd_pread__deps: ['$pageFiles'],
  fd_pread: function(descriptor, iov, iovcnt, offset_low, offset_high, done) {
    const stream = pageFiles.stream(descriptor);
    if (stream === null || !stream.readable) return {{{ cDefine('EBADF') }}};
    const file = stream.file;
    let at = offset_high === 0 ? offset_low >>> 0 : file.size;
    let count = 0;
    for (let i = 0; i < iovcnt; ++i) {
      const base = {{{ makeGetValue('iov', 'i * 8', 'i32') }}};
      const length = {{{ makeGetValue('iov', 'i * 8 + 4', 'i32') }}} >>> 0;
      const piece = Math.max(0, Math.min(length, file.size - at));
      HEAPU8.set(file.bytes.subarray(at, at + piece), base);
      at += piece;
      count += piece;
      if (piece < length) break;
    }
    {{{ makeSetValue('done', 0, 'count', 'i32') }}};
    return 0;
  },

  fd_write__deps: ['$pageFiles'],
  fd_write: function(descriptor, iov, iovcnt, done) {
    const stream = pageFiles.stream(descriptor);
    if (stream === null && descriptor !== 1 && descriptor !== 2) return {{{ cDefine('EBADF') }}};
    if (stream !== null && !stream.writable) return {{{ cDefine('EBADF') }}};
    let count = 0;
    for (let i = 0; i < iovcnt; ++i) {
      const base = {{{ makeGetValue('iov', 'i * 8', 'i32') }}};
      const length = {{{ makeGetValue('iov', 'i * 8 + 4', 'i32') }}} >>> 0;
      const bytes = HEAPU8.subarray(base, base + length);
      if (stream === null) {
        (descriptor === 1 ? out : err)(UTF8ArrayToString(bytes, 0, length));
      } else {
        const file = stream.file;
        if (stream.position + length > file.size) pageFiles.resize(file, stream.position + length);
        file.bytes.set(bytes, stream.position);
        stream.position += length;
      }
      count += length;
    }
    {{{ makeSetValue('done', 0, 'count', 'i32') }}};
    return 0;
  },

  __syscall_ftruncate64__deps: ['$pageFiles'],
  __syscall_ftruncate64: function(descriptor, low, high) {
    const stream = pageFiles.stream(descriptor);
    if (stream === null) return -{{{ cDefine('EBADF') }}};
    if (!stream.writable || high !== 0 || low < 0) return -{{{ cDefine('EINVAL') }}};
    pageFiles.resize(stream.file, low);
    return 0;
  },

  __syscall_fstat64__deps: ['$pageFiles'],
  __syscall_fstat64: function(descriptor, buffer) {
    return pageFiles.statDescriptor(descriptor, buffer);
  },

  __syscall_stat64__deps: ['$pageFiles'],
  __syscall_stat64: function(path, buffer) {
    return pageFiles.statName(UTF8ToString(path), buffer);
  },

  __syscall_lstat64__deps: ['$pageFiles'],
  __syscall_lstat64: function(path, buffer) {
    return pageFiles.statName(UTF8ToString(path), buffer);
  },

  __syscall_fstatat64__deps: ['$pageFiles'],
  __syscall_fstatat64: function(folder, path, buffer, flags) {
    const name = UTF8ToString(path);
    if (name === '' && (flags & {{{ cDefine('AT_EMPTY_PATH') }}})) return pageFiles.statDescriptor(folder, buffer);
    return pageFiles.statName(name, buffer);
  },
});
