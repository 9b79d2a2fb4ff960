#!/usr/bin/python3
"""A file system of one file, hint.bmp, that stalls or fails as asked, for
the end-to-end tests of reading the hint picture.

    stalling_fs.py MODE PICTURE MOUNTPOINT

serves the bytes of PICTURE as MOUNTPOINT/hint.bmp, in the foreground, until
it is ended. MODE says what goes wrong: "read" (every read waits until the
server ends), "open" (every open waits so), "fail" (every read fails with an
I/O error), "still" (every read serves PICTURE's bytes as they are then,
while the file's size and times stay those it had at the start, as a file
system that keeps whole seconds shows a file rewritten in place within
one). Ending the server makes whatever waits on it fail.
"""
import errno
import os
import stat
import sys
import threading

# Debian installs fusepy under its own name, beside the other FUSE bindings.
from fusepy import FUSE, FuseOSError, Operations


class OneFile(Operations):
    def __init__(self, mode, picture):
        self.mode = mode
        self.picture = picture
        with open(picture, "rb") as source:
            self.content = source.read()
        self.never = threading.Event()
        self.times = dict.fromkeys(("st_atime", "st_mtime", "st_ctime"), os.stat(".").st_mtime)

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2, **self.times)
        if path == "/hint.bmp":
            return dict(st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(self.content), **self.times)
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "hint.bmp"]

    def open(self, path, flags):
        if self.mode == "open":
            self.never.wait()
        return 0

    def read(self, path, size, offset, fh):
        if self.mode == "read":
            self.never.wait()
        if self.mode == "fail":
            raise FuseOSError(errno.EIO)
        if self.mode == "still":
            with open(self.picture, "rb") as source:
                source.seek(offset)
                return source.read(size)
        return self.content[offset:offset + size]


def main():
    mode, picture, mountpoint = sys.argv[1:4]
    FUSE(OneFile(mode, os.path.abspath(picture)), mountpoint, foreground=True, ro=True)


if __name__ == "__main__":
    main()
