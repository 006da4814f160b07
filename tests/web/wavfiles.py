"""Small WAV files for the page's tests, built chunk by chunk (the same
shapes the console tool's own tests build), and sparse big ones."""
import os
import struct


def chunk(cid, body, pad=True, size=None):
    """One chunk: its ID, its declared size (the body's unless given), the
    body, and the pad byte after an odd-sized body when `pad`."""
    declared = len(body) if size is None else size
    out = cid + struct.pack("<I", declared) + body
    if pad and len(body) % 2:
        out += b"\0"
    return out


def fmt(bits=16, channels=2, rate=8000, tag=1, byte_rate=None, extra=b""):
    block = channels * bits // 8
    if byte_rate is None:
        byte_rate = rate * block
    body = struct.pack("<HHIIHH", tag, channels, rate, byte_rate, block, bits)
    return chunk(b"fmt ", body + extra)


def samples(frames, bits=16, seed=1, channels=2):
    """Frames of a simple pattern: each sample differs from its neighbours,
    so a wrong channel or frame shows in the output."""
    width = bits // 8
    out = bytearray()
    value = seed * 7919
    for i in range(frames * channels):
        value = (value * 1103515245 + 12345) & 0x7FFFFFFF
        out += (value >> 8).to_bytes(4, "little")[:width]
    return bytes(out)


def riff(*chunks, form=b"WAVE", magic=b"RIFF"):
    body = form + b"".join(chunks)
    return magic + struct.pack("<I", len(body)) + body


def stereo(frames, bits=16, rate=8000, seed=1, before=(), after=()):
    """A plain stereo PCM file, with other chunks before or after."""
    return riff(*before, fmt(bits, 2, rate),
                chunk(b"data", samples(frames, bits, seed)), *after)


def sparse(path, data_bytes, bits=16, rate=44100, marks=()):
    """A stereo file whose data chunk declares `data_bytes` bytes and takes
    no disk: zeros but for 4 KiB of pattern at each offset in `marks`."""
    header = riff(fmt(bits, 2, rate), form=b"WAVE")
    header = header[:4] + struct.pack("<I", 4 + 24 + 8 + data_bytes) + header[8:]
    header += b"data" + struct.pack("<I", data_bytes)
    with open(path, "wb") as f:
        f.write(header)
        for i, at in enumerate(marks):
            f.seek(len(header) + at)
            f.write(samples(1024, bits, seed=i + 3))
        f.truncate(len(header) + data_bytes)
    return path


def write(folder, name, data):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path
