#!/usr/bin/env python3
"""Rewrites packages (.tar.gz, .zip, .deb) so that their bytes depend only on
the files they hold and on one time stamp.

    normalise_archive.py EPOCH FILE...

Each FILE is rewritten in place with the same members and contents, and:
  - the members in order of their path, compared folder by folder (a folder
    before what it holds);
  - every member owned by root (0:0), with mode 0755 (folders, and files
    anyone may run) or 0644 (every other file);
  - every time stamp EPOCH (seconds since 1970, UTC): the tar header, the
    zip entry's date and time (written as UTC) and its extended time stamp;
  - no other zip extra field (no owner ids), no gzip file name or time.
A .deb is an ar archive of debian-binary, control.tar.gz and data.tar.gz:
both tar.gz are rewritten so, the ar headers alike, and the control file's
Installed-Size is counted from data.tar.gz as dpkg-gencontrol counts it
(each file in KiB, rounded up, and 1 for each folder).

cpack runs it on every package (cmake/packageNormalise.cmake): its archive
generators add members in the order the staging folder lists them and record
the builder's owner ids, the zip's date and time are in the builder's time
zone, the .deb's folders and outer members take the builder's umask, and its
Installed-Size counts the sizes the file system gives folders.
"""
import io
import os
import re
import stat
import struct
import sys
import tarfile
import time
import zipfile
import zlib


def path_key(name):
    return name.rstrip("/").split("/")


def plain_mode(mode, is_dir):
    return 0o755 if is_dir or mode & 0o111 else 0o644


def replace(path, data):
    tmp = path + ".normalising"
    with open(tmp, "wb") as f:
        f.write(data)
    os.chmod(tmp, stat.S_IMODE(os.stat(path).st_mode))
    os.replace(tmp, path)


def gzip_bytes(data):
    # A gzip stream as zlib writes it: no name, time 0, system Unix.
    gz = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    return gz.compress(data) + gz.flush()


def read_tar_gz(data, what):
    """The members of a tar.gz as (TarInfo, contents or None)."""
    members = []
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as src:
        for m in src.getmembers():
            if not (m.isfile() or m.isdir() or m.issym()):
                sys.exit(f"{what}: {m.name}: neither a file, a folder nor a link")
            members.append((m, src.extractfile(m).read() if m.isfile() else None))
    return members


def write_tar_gz(members, epoch):
    tar = io.BytesIO()
    with tarfile.open(fileobj=tar, mode="w", format=tarfile.PAX_FORMAT) as dst:
        for m, data in sorted(members, key=lambda e: path_key(e[0].name)):
            m.uid = m.gid = 0
            m.uname = m.gname = "root"
            m.mtime = epoch
            m.mode = 0o777 if m.issym() else plain_mode(m.mode, m.isdir())
            m.pax_headers = {}
            m.size = len(data) if data is not None else 0
            dst.addfile(m, io.BytesIO(data) if data is not None else None)
    return gzip_bytes(tar.getvalue())


def normalise_tar_gz(path, epoch):
    with open(path, "rb") as f:
        members = read_tar_gz(f.read(), path)
    replace(path, write_tar_gz(members, epoch))


def normalise_zip(path, epoch):
    with zipfile.ZipFile(path) as src:
        members = [(info, src.read(info)) for info in src.infolist()]
    date_time = time.gmtime(max(epoch, 315532800))[:6]  # zip dates start in 1980
    # The extended time stamp (0x5455): the modification time, in UTC.
    extra = struct.pack("<HHBI", 0x5455, 5, 1, epoch)
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as dst:
        for info, data in sorted(members, key=lambda e: path_key(e[0].filename)):
            is_dir = info.is_dir()
            entry = zipfile.ZipInfo(info.filename, date_time)
            entry.create_system = 3  # Unix: the mode below is read
            kind = stat.S_IFDIR if is_dir else stat.S_IFREG
            mode = plain_mode(info.external_attr >> 16, is_dir)
            entry.external_attr = (kind | mode) << 16 | (0x10 if is_dir else 0)
            entry.extra = extra
            if is_dir:
                dst.writestr(entry, data, compress_type=zipfile.ZIP_STORED)
            else:
                dst.writestr(entry, data, compress_type=zipfile.ZIP_DEFLATED,
                             compresslevel=9)
    replace(path, out.getvalue())


def read_ar(data, path):
    """The members of an ar archive as (name, contents)."""
    if not data.startswith(b"!<arch>\n"):
        sys.exit(f"{path}: not an ar archive")
    # Each member: a 60-byte header (name 16, time 12, owner 6, group 6,
    # mode 8, size 10, "`\n"), then the contents, padded to an even length.
    members = []
    pos = 8
    while pos < len(data):
        header = data[pos:pos + 60]
        if len(header) < 60 or header[58:60] != b"`\n":
            sys.exit(f"{path}: a damaged ar header at byte {pos}")
        size = int(header[48:58])
        members.append((header[:16].rstrip(b" "), data[pos + 60:pos + 60 + size]))
        pos += 60 + size + (size & 1)
    return members


def write_ar(members, epoch):
    out = [b"!<arch>\n"]
    for name, data in members:
        out.append(b"%-16s%-12d%-6d%-6d%-8s%-10d`\n" % (name, epoch, 0, 0, b"100644", len(data)))
        out.append(data + (b"\n" if len(data) & 1 else b""))
    return b"".join(out)


def installed_size(members):
    """dpkg-gencontrol's count: each file in KiB rounded up, 1 for the rest."""
    return sum((m.size + 1023) // 1024 if m.isfile() else 1 for m, _ in members)


def normalise_deb(path, epoch):
    with open(path, "rb") as f:
        members = read_ar(f.read(), path)
    names = [name for name, _ in members]
    if names != [b"debian-binary", b"control.tar.gz", b"data.tar.gz"]:
        sys.exit(f"{path}: members {names}, not debian-binary, control.tar.gz, data.tar.gz")
    debian_binary, control_gz, data_gz = (data for _, data in members)
    data_members = read_tar_gz(data_gz, f"{path}: data.tar.gz")
    control_members = read_tar_gz(control_gz, f"{path}: control.tar.gz")
    size = installed_size(data_members)
    for i, (m, data) in enumerate(control_members):
        if m.name.lstrip("./") == "control":
            text, count = re.subn(rb"(?m)^Installed-Size: \d+$",
                                  b"Installed-Size: %d" % size, data)
            if count != 1:
                sys.exit(f"{path}: no Installed-Size in the control file")
            control_members[i] = (m, text)
    replace(path, write_ar([
        (b"debian-binary", debian_binary),
        (b"control.tar.gz", write_tar_gz(control_members, epoch)),
        (b"data.tar.gz", write_tar_gz(data_members, epoch))], epoch))


def main(argv):
    if len(argv) < 2 or not argv[0].isdigit():
        sys.exit("usage: normalise_archive.py EPOCH FILE...")
    epoch = int(argv[0])
    for path in argv[1:]:
        if path.endswith(".tar.gz"):
            normalise_tar_gz(path, epoch)
        elif path.endswith(".zip"):
            normalise_zip(path, epoch)
        elif path.endswith(".deb"):
            normalise_deb(path, epoch)
        else:
            sys.exit(f"{path}: not a .tar.gz, .zip or .deb")


if __name__ == "__main__":
    main(sys.argv[1:])
