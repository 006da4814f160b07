#!/usr/bin/python3
"""duvox --any-pcm against writers and readers nobody here wrote.

The inputs are written by sox, ffmpeg and libsndfile (and by hand where a
case needs a header no tool writes), or are real recordings from Debian
packages. duvox --any-pcm merges each pair; libsndfile (Debian's
python3-soundfile) reads both inputs and the output as float64, and the
output must hold exactly the samples the merge rule gives: left = the
longer input's first channel, right = the shorter's first channel while it
lasts, then the longer's second channel or silence. Every conversion is
lossless, so the values agree exactly. The output's header is compared byte
for byte with the form its sample format takes, and sox, ffprobe and
sndfile-info must take every output without a warning.

The texts are compared byte for byte too: they are written here in UTF-8 and
converted to CP932 by iconv. So are the refusals (exit status 255, nothing
written) and the pairs duvox already took without the option, which must give
the same bytes with it.

Usage: anypcm_crosscheck.py DUVOX            the cases below (about 30 s)
       anypcm_crosscheck.py --rf64-output DUVOX
                                             merges into RF64 outputs of
                                             4.3 GB (sparse inputs), given
                                             to the same readers (2 min)
Needs: sox, ffmpeg (ffprobe), sndfile-programs, python3-soundfile,
python3-numpy, and the recordings of hydrogen-data and eiskaltdcpp-sounds
(tests/run.sh installs them all).
"""
import glob
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import uuid

import numpy as np
import soundfile

# Sample formats: bits, integer or float, the sox options, ffmpeg's codec and
# raw format, the raw numpy type, libsndfile's subtype.
FORMATS = {
    "u8": (8, "int", ["-e", "unsigned-integer", "-b", "8"], "pcm_u8", "u8", "u1", "PCM_U8"),
    "s16": (16, "int", ["-e", "signed-integer", "-b", "16"], "pcm_s16le", "s16le", "<i2", "PCM_16"),
    "s24": (24, "int", ["-e", "signed-integer", "-b", "24"], "pcm_s24le", "s24le", None, "PCM_24"),
    "s32": (32, "int", ["-e", "signed-integer", "-b", "32"], "pcm_s32le", "s32le", "<i4", "PCM_32"),
    "f32": (32, "float", ["-e", "floating-point", "-b", "32"], "pcm_f32le", "f32le", "<f4", "FLOAT"),
    "f64": (64, "float", ["-e", "floating-point", "-b", "64"], "pcm_f64le", "f64le", "<f8", "DOUBLE"),
}
ORDER = list(FORMATS)


def bits(f):
    return FORMATS[f][0]


def is_float(f):
    return FORMATS[f][1] == "float"


def out_format(a, b):
    """The one format that holds both without loss."""
    if not is_float(a) and not is_float(b):
        return a if bits(a) >= bits(b) else b
    if "f64" in (a, b):
        return "f64"
    other = b if a == "f32" else a
    if other == "f32" or bits(other) <= 24:
        return "f32"
    return "f64"


# ---------------------------------------------------------------- the texts
def sjis(text):
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=text.encode(),
                          capture_output=True, check=True).stdout


FMT_LINES = ("             データ形式: {0} (1 = PCM)\n"
             "           チャンネル数: {1}\n"
             "     サンプリング周波数: {2} [Hz]\n"
             "          バイト数 / 秒: {3} [bytes/sec]\n"
             " バイト数×チャンネル数: {4} [bytes]\n"
             "    ビット数 / サンプル: {5} [bits/sample]\n")
EXT_LINES = ("           有効ビット数: {0} [bits/sample]\n"
             "       チャンネルマスク: 0x{1:08X}\n"
             "       サブフォーマット: {2} (1 = PCM, 3 = IEEE float)\n")
DS64_LINES = ("      RIFFの長さ (ds64): {0} [bytes]\n"
              "      dataの長さ (ds64): {1} [bytes]\n"
              "      サンプル数 (ds64): {2}\n")
HINT = "無圧縮PCM (8/16/24/32ビット整数, 32/64ビット浮動小数点) に変換してから合成してください.\n"
NOT_PCM = "\nこのプログラムは無圧縮PCMのみを対象とします.\n"
USAGE = ("二つのWAVファイルからひとつのWAVファイルを作成します.\n\n"
         "引数に <入力ファイル名１> <入力ファイル名２> <出力ファイル名>を\n"
         "指定してください.\n\n"
         "例 : duvox  foo.wav  bar.wav out.wav\n")
OPTIONS = ("\nオプション (三つのファイル名の前に):\n"
           "  --any-pcm        24/32ビット整数, 32/64ビット浮動小数点, モノラル, RF64 のファイルも合成します\n"
           "  --align          短い方の録音の位置と時計のずれを, 二つに共通の音から求めて合わせます\n"
           "  --offset=秒      短い方の録音を, 長い方の始めからこの秒数 (負も可) の位置に置きます\n"
           "  --drift=ppm      短い方の録音の時計が速い分 (ppm, 負も可) を補正します\n"
           "  --help           この説明を表示します\n"
           "  --version        バージョンを表示します\n")


def merged_text(a, b, out):
    return f"\n[{a}] と [{b}] を [{out}] へ合成しました.\n"


def fmt_text(body, size):
    """What the report says of a "fmt " chunk of `size` bytes: the six
    fields, and the extensible ones where the chunk holds them."""
    tag, ch, rate, byte_rate, align, nbits = struct.unpack("<HHIIHH", body[:16])
    out = FMT_LINES.format(tag, ch, rate, byte_rate, align, nbits)
    if tag == 0xFFFE and size >= 40:
        valid, mask = struct.unpack("<HI", body[18:24])
        out += EXT_LINES.format(valid, mask, struct.unpack("<I", body[24:28])[0])
    return out


def chunks(data):
    """The chunks of a RIFF/RF64 file: (id, declared size, body offset,
    body size), the body size taken from ds64 where the file says so."""
    rf64 = data[:4] in (b"RF64", b"BW64")
    ds64_data = None
    pos, found = 12, []
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = size
        if cid == b"ds64" and rf64:
            ds64_data = struct.unpack("<Q", data[pos + 16:pos + 24])[0]
        if cid == b"data" and rf64 and size == 0xFFFFFFFF:
            body = ds64_data
        found.append((cid, size, pos + 8, body))
        pos += 8 + body
        if body % 2 and data[pos:pos + 1] == b"\0":
            pos += 1
    return found


def report(name, data):
    """(standard output, standard error) of inspecting an accepted file."""
    out, err = f"\nファイル名[{name}]\n", ""
    byte_rate, data_size = 0, 0
    for cid, size, at, body in chunks(data):
        if cid == b"fmt ":
            err += f" \"fmt \"の長さ: {size} [bytes]\n"
            out += fmt_text(data[at:at + 40], size)
            byte_rate = struct.unpack("<I", data[at + 8:at + 12])[0]
        elif cid == b"data":
            err += f"\n \"data\" の長さ: {size} [bytes]\n"
            if body != size:
                err += f" \"data\" の長さ (ds64): {body} [bytes]\n"
            data_size = body
        else:
            out += f" \"{cid.decode('latin-1')}\"の長さ: {size} [bytes]\n"
            if cid == b"ds64" and data[:4] in (b"RF64", b"BW64"):
                out += DS64_LINES.format(*struct.unpack("<QQQ", data[at:at + 24]))
    out += "\n 時間=%.3f\n" % (data_size / byte_rate)
    return out, err


def conversion_text(longer, shorter, lfmt, sfmt, lch, ofmt):
    """The lines that tell how each input is converted, longer first."""
    lines = ""
    for name, f in ((longer, lfmt), (shorter, sfmt)):
        if f != ofmt:
            src = "浮動小数点" if is_float(f) else "整数"
            dst = "浮動小数点" if is_float(ofmt) else "整数"
            lines += f"  [{name}] {bits(f)}ビット{src} → {bits(ofmt)}ビット{dst}\n"
        if name == longer and lch == 1:
            lines += f"  [{longer}] モノラル: 右チャンネルは [{shorter}] の終わりから無音\n"
    return "\n変換:\n" + lines if lines else ""


# ---------------------------------------------------------------- the headers
GUID_TAIL = bytes.fromhex("000000001000800000aa00389b71")[2:]
PCM_GUID = struct.pack("<I", 1) + GUID_TAIL
FLOAT_GUID = struct.pack("<I", 3) + GUID_TAIL


def le32(v):
    return struct.pack("<I", v)


def output_header(f, rate, frames):
    """The header the output must start with (RIFF; RF64 past 4 GiB)."""
    nbits = bits(f)
    align = 2 * nbits // 8
    size = frames * align
    six = struct.pack("<HIIHH", 2, rate, rate * align, align, nbits)
    if is_float(f):
        fmt = b"fmt " + le32(18) + struct.pack("<H", 3) + six + b"\0\0"
    elif nbits <= 16:
        fmt = b"fmt " + le32(16) + struct.pack("<H", 1) + six
    else:
        fmt = (b"fmt " + le32(40) + struct.pack("<H", 0xFFFE) + six +
               struct.pack("<HHI", 22, nbits, 3) + PCM_GUID)
    # Every format but plain PCM says its frames in a "fact" chunk, without
    # which libsndfile warns; an RF64 file says them in "ds64", and a "fact"
    # there is a chunk libsndfile's RF64 reader warns about.
    fact = b"fact" + le32(4) + le32(frames) if len(fmt) > 24 else b""
    riff = 4 + len(fmt) + len(fact) + 8 + size
    if riff <= 0xFFFFFFFF:
        return b"RIFF" + le32(riff) + b"WAVE" + fmt + fact + b"data" + le32(size)
    riff = 4 + 36 + len(fmt) + 8 + size
    ds64 = b"ds64" + le32(28) + struct.pack("<QQQI", riff, size, frames, 0)
    return b"RF64" + le32(0xFFFFFFFF) + b"WAVE" + ds64 + fmt + b"data" + le32(0xFFFFFFFF)


def wav_bytes(fmt_body, data, riff=b"RIFF", before=b"", after=b""):
    """A file by hand: header, chunks `before`, "fmt ", "data", `after`."""
    def chunk(cid, body):
        return cid + le32(len(body)) + body + (b"\0" if len(body) % 2 else b"")
    body = b"WAVE" + before + chunk(b"fmt ", fmt_body) + chunk(b"data", data) + after
    return riff + le32(len(body)) + body


def fmt16(tag, ch, rate, nbits, align=None):
    align = align if align is not None else ch * nbits // 8
    return struct.pack("<HHIIHH", tag, ch, rate, rate * align, align, nbits)


def extensible(ch, rate, nbits, guid, valid=None, mask=3):
    return (fmt16(0xFFFE, ch, rate, nbits) +
            struct.pack("<HHI", 22, nbits if valid is None else valid, mask) + guid)


# ---------------------------------------------------------------- the inputs
def raw_samples(f, n, seed):
    """n samples of format f as raw little-endian bytes: the extremes first
    (for floats a subnormal too, which a build that flushes them to zero
    would lose), then noise over the whole range (floats inside [-1, 1))."""
    rng = np.random.default_rng(seed)
    nbits, kind, _, _, _, dtype, _ = FORMATS[f]
    if kind == "float":
        v = rng.uniform(-1.0, 1.0, n).astype(dtype)
        tiny = np.finfo(dtype).smallest_subnormal
        v[:5] = np.array([-1.0, 0.0, 0.5, -2.0 ** -20, 3 * tiny], dtype=dtype)[:min(5, n)]
        return v.tobytes()
    if f == "s24":
        v = rng.integers(-2 ** 23, 2 ** 23, n, dtype=np.int64)
        v[:3] = [-2 ** 23, 2 ** 23 - 1, 0][:min(3, n)]
        return b"".join(int(x).to_bytes(3, "little", signed=True) for x in v)
    lo, hi = (0, 256) if f == "u8" else (-2 ** (nbits - 1), 2 ** (nbits - 1))
    v = rng.integers(lo, hi, n, dtype=np.int64)
    v[:3] = [lo, hi - 1, (lo + hi) // 2][:min(3, n)]
    return v.astype(dtype).tobytes()


def write_input(path, tool, f, ch, rate, frames, seed, tmp):
    """Writes an input with `tool`: sox, ffmpeg (RIFF, or RF64 with
    'ffmpeg-rf64') or libsndfile ('sndfile-rf64')."""
    raw = os.path.join(tmp, "samples.raw")
    data = raw_samples(f, frames * ch, seed)
    with open(raw, "wb") as out:
        out.write(data)
    _, _, sox_opts, codec, raw_fmt, _, subtype = FORMATS[f]
    if tool == "sox":
        cmd = (["sox", "-D", "-t", "raw", "-r", str(rate), "-c", str(ch), "-L"] + sox_opts +
               [raw, "-t", "wav"] + sox_opts + [path])
    elif tool.startswith("ffmpeg"):
        cmd = (["ffmpeg", "-v", "error", "-y", "-f", raw_fmt, "-ar", str(rate), "-ac", str(ch),
                "-i", raw, "-c:a", codec] +
               (["-rf64", "always"] if tool == "ffmpeg-rf64" else []) + ["-f", "wav", path])
    elif tool == "sndfile-rf64":
        values = soundfile.read(raw, frames=frames, channels=ch, samplerate=rate,
                                subtype=subtype, format="RAW", endian="LITTLE",
                                dtype="float64", always_2d=True)[0]
        soundfile.write(path, values, rate, subtype=subtype, format="RF64")
        return
    else:
        raise ValueError(tool)
    subprocess.run(cmd, check=True, capture_output=True)


# ---------------------------------------------------------------- running
def run(args, folder):
    """Runs duvox in `folder`: (exit status, stdout, stderr, files left)."""
    r = subprocess.run([DUVOX] + args, cwd=folder, capture_output=True,
                       stdin=subprocess.DEVNULL)
    return r.returncode, r.stdout, r.stderr, sorted(os.listdir(folder))


SNDFILE_WARNING = re.compile(r"\*\*\*|[Ww]arning|[Ss]hould|!!|[Bb]ad |[Uu]nknown|truncated|[Ee]rror")
READER_SAID = {}  # output kind -> set of what the readers said


def readers_check(path, kind, sox=True):
    """sox, ffprobe and sndfile-info take the file without a word of
    warning. Returns the problems."""
    said = []
    if sox:
        r = subprocess.run(["sox", "--i", path], capture_output=True, text=True)
        if r.returncode != 0 or r.stderr:
            said.append(f"sox --i (exit {r.returncode}): {r.stderr.strip()}")
    if sox and os.path.getsize(path) < 1 << 30:
        r = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True)
        said += [f"sox stat: {l}" for l in r.stderr.splitlines() if "WARN" in l or "FAIL" in l]
        if r.returncode != 0:
            said.append(f"sox stat: exit {r.returncode}")
    r = subprocess.run(["ffprobe", "-v", "warning", "-i", path], capture_output=True, text=True)
    if r.returncode != 0 or r.stdout or r.stderr:
        said.append(f"ffprobe (exit {r.returncode}): {(r.stdout + r.stderr).strip()}")
    r = subprocess.run(["sndfile-info", path], capture_output=True, text=True)
    said += [f"sndfile-info: {l.strip()}" for l in r.stdout.splitlines()
             if SNDFILE_WARNING.search(l)]
    if r.returncode != 0:
        said.append(f"sndfile-info: exit {r.returncode}")
    READER_SAID.setdefault(kind, set()).update(said)
    return said


def expected_samples(first, second, first_longer):
    """The output's two channels from the inputs as libsndfile reads them."""
    longer, shorter = (first, second) if first_longer else (second, first)
    right = np.zeros(len(longer))
    if longer.shape[1] > 1:
        right[:] = longer[:, 1]
    right[:len(shorter)] = shorter[:, 0]
    return np.stack([longer[:, 0], right], axis=1)


def as_rf64(path):
    """libsndfile reads RF64 but not BW64, which differs from it only in
    its first four bytes: a copy with RF64's stands in for a BW64 file."""
    with open(path, "rb") as fh:
        data = fh.read()
    if data[:4] != b"BW64":
        return path
    copy = path + ".rf64"
    with open(copy, "wb") as fh:
        fh.write(b"RF64" + data[4:])
    return copy


def sf_info(path):
    return soundfile.info(as_rf64(path))


def sf_read(path):
    return soundfile.read(as_rf64(path), dtype="float64", always_2d=True)[0]


def check_merge(folder, a, b, problems, validate=True):
    """Merges a and b (in `folder`) with --any-pcm and checks everything
    against the independent reader and the texts."""
    pa, pb = os.path.join(folder, a), os.path.join(folder, b)
    ia, ib = sf_info(pa), sf_info(pb)
    da, db = sf_read(pa), sf_read(pb)
    status, out, err, _ = run(["--any-pcm", a, b, "out.wav"], folder)
    fa, fb = SUBTYPE_FORMAT[ia.subtype], SUBTYPE_FORMAT[ib.subtype]
    of = out_format(fa, fb)
    # A tie in whole frames goes to the input with more bytes of a partial
    # frame left over, and then to the first named.
    first_longer = len(da) > len(db) or (len(da) == len(db) and
                                         leftover(pa) >= leftover(pb))
    (lname, lfmt, lch), (sname, sfmt) = (((a, fa, ia.channels), (b, fb)) if first_longer
                                         else ((b, fb, ib.channels), (a, fa)))
    with open(pa, "rb") as fh:
        ra = report(a, fh.read())
    with open(pb, "rb") as fh:
        rb = report(b, fh.read())
    want_out = (ra[0] + rb[0] + conversion_text(lname, sname, lfmt, sfmt, lch, of) +
                merged_text(a, b, "out.wav"))
    if status != 0:
        problems.append(f"exit status {status}; stderr: {err.decode('cp932', 'replace')!r}")
        return None
    if out != sjis(want_out):
        problems.append(f"stdout {out.decode('cp932', 'replace')!r}, expected {want_out!r}")
    if err != sjis(ra[1] + rb[1]):
        problems.append(f"stderr {err.decode('cp932', 'replace')!r}, expected {ra[1] + rb[1]!r}")
    po = os.path.join(folder, "out.wav")
    frames = max(len(da), len(db))
    head = output_header(of, ia.samplerate, frames)
    with open(po, "rb") as fh:
        got_head = fh.read(len(head))
    if got_head != head:
        problems.append(f"header {got_head.hex(' ')}, expected {head.hex(' ')}")
    size = os.path.getsize(po)
    if size != len(head) + frames * 2 * bits(of) // 8:
        problems.append(f"output of {size} bytes, expected {len(head)} + {frames} frames")
    io = soundfile.info(po)
    if (io.subtype, io.channels, io.samplerate) != (FORMATS[of][6], 2, ia.samplerate):
        problems.append(f"output read as {io.subtype}, {io.channels} ch, {io.samplerate} Hz, "
                        f"expected {FORMATS[of][6]}, 2 ch, {ia.samplerate} Hz")
    got, _ = soundfile.read(po, dtype="float64", always_2d=True)
    want = expected_samples(da, db, first_longer)
    if got.shape != want.shape:
        problems.append(f"output has {got.shape} samples, expected {want.shape}")
    elif not np.array_equal(got, want):
        bad = np.argwhere(got != want)[0]
        problems.append(f"{len(np.argwhere(got != want))} samples differ, the first at frame "
                        f"{bad[0]} channel {bad[1]}: {got[tuple(bad)]!r}, expected "
                        f"{want[tuple(bad)]!r}")
    if of == "u8" and lch == 1:
        # Silence in 8-bit is 0x80, which libsndfile reads as 0.
        with open(po, "rb") as fh:
            fh.seek(len(head) + 2 * min(len(da), len(db)))
            right = fh.read()[1::2]
        if right.strip(b"\x80"):
            problems.append("8-bit silence is not 0x80")
    if validate:
        problems += readers_check(po, of)
    return of


SUBTYPE_FORMAT = {v[6]: k for k, v in FORMATS.items()}


def leftover(path):
    """The bytes of a partial frame at the end of the file's data."""
    with open(path, "rb") as fh:
        data = fh.read()
    fmt = [c for c in chunks(data) if c[0] == b"fmt "][-1]
    size = [c for c in chunks(data) if c[0] == b"data"][-1][3]
    return size % struct.unpack("<H", data[fmt[2] + 12:fmt[2] + 14])[0]


# ---------------------------------------------------------------- the cases
RATES = [44100, 8000, 48000, 96000, 22050]


def table_cases():
    """Each format against each: writers, channels and rates vary from case
    to case (ffmpeg writes 24-bit and float files, and at 96 kHz 8- and
    16-bit ones too, in the extensible form; sox its 24- and 32-bit ones)."""
    cases = []
    for i, fa in enumerate(ORDER):
        for j, fb in enumerate(ORDER):
            rng = random.Random(f"{fa}/{fb}")
            tools = ["sox", "ffmpeg"] if (i + j) % 2 else ["ffmpeg", "sox"]
            rate = RATES[(i + 2 * j) % len(RATES)]
            n1, n2 = rng.sample(range(300, 5000), 2)
            cases.append((f"{fa} {tools[0]} with {fb} {tools[1]}, {rate} Hz",
                          (tools[0], fa, rng.choice([1, 2]), rate, n1),
                          (tools[1], fb, rng.choice([1, 2]), rate, n2)))
    return cases


NAMED_CASES = [
    ("mono longer, stereo shorter", ("ffmpeg", "s16", 1, 44100, 3000),
     ("sox", "s24", 2, 44100, 1000)),
    ("stereo shorter first, mono longer second", ("sox", "s24", 2, 44100, 1000),
     ("ffmpeg", "s16", 1, 44100, 3000)),
    ("stereo longer, mono shorter", ("sox", "f32", 2, 48000, 4000),
     ("ffmpeg", "s16", 1, 48000, 1500)),
    ("mono with mono", ("sox", "s16", 1, 8000, 700), ("sox", "s16", 1, 8000, 900)),
    ("8-bit mono longer: silence 0x80", ("ffmpeg", "u8", 1, 8000, 900),
     ("sox", "u8", 2, 8000, 300)),
    ("tie, mono first: the first named is the longer", ("sox", "s16", 1, 22050, 1000),
     ("ffmpeg", "s32", 2, 22050, 1000)),
    ("tie, stereo first: the first named is the longer", ("ffmpeg", "s32", 2, 22050, 1000),
     ("sox", "s16", 1, 22050, 1000)),
    ("same format, both extensible 24-bit", ("ffmpeg", "s24", 2, 96000, 2000),
     ("sox", "s24", 2, 96000, 2500)),
    ("RF64 by ffmpeg (24-bit stereo) with 16-bit", ("ffmpeg-rf64", "s24", 2, 44100, 2500),
     ("sox", "s16", 2, 44100, 1200)),
    ("16-bit with RF64 by libsndfile (float mono)", ("sox", "s16", 2, 44100, 1200),
     ("sndfile-rf64", "f32", 1, 44100, 2500)),
    ("RF64 by libsndfile (32-bit) with RF64 by ffmpeg (float)",
     ("sndfile-rf64", "s32", 2, 8000, 800), ("ffmpeg-rf64", "f32", 2, 8000, 900)),
]


def merge_cases(tmp, cases, failures, seed=1):
    for what, *specs in cases:
        folder = tempfile.mkdtemp(dir=tmp)
        names = []
        for k, (tool, f, ch, rate, frames) in enumerate(specs):
            name = f"{'ab'[k]}-{tool}-{f}.wav"
            write_input(os.path.join(folder, name), tool, f, ch, rate, frames, seed, tmp)
            seed += 1
            names.append(name)
        problems = []
        of = check_merge(folder, names[0], names[1], problems)
        report_case(what + (f" -> {of}" if of else ""), problems, failures)
        shutil.rmtree(folder)


def hand_cases(tmp, failures):
    """Inputs no tool writes: BW64, an RF64 whose data size is its own,
    a chunk after ds64-sized data, 8-bit extensible valid bits 0 meaning all,
    floats past +-1 (copied as they are), a byte rate that disagrees."""
    rate = 16000
    s16 = raw_samples("s16", 2 * 600, 7)
    s24 = raw_samples("s24", 2 * 900, 8)
    f64 = (np.random.default_rng(9).standard_normal(700) * 3).astype("<f8").tobytes()

    def rf64(riff, fmt_body, data, ds64_data, data_field=0xFFFFFFFF, after=b""):
        ds64 = b"ds64" + le32(28) + struct.pack("<QQQI", 0, ds64_data, 0, 0)
        body = (b"WAVE" + ds64 + b"fmt " + le32(len(fmt_body)) + fmt_body + b"data" +
                le32(data_field) + data + after)
        body = body[:12] + struct.pack("<Q", len(body)) + body[20:]
        return riff + le32(0xFFFFFFFF) + body

    cases = [
        ("BW64 with a chunk after its data", {
            "a.wav": rf64(b"BW64", extensible(2, rate, 24, PCM_GUID), s24, len(s24),
                          after=b"LIST" + le32(4) + b"INFO"),
            "b.wav": wav_bytes(fmt16(1, 2, rate, 16), s16)}, True),
        ("RF64 whose data chunk gives its own size", {
            "a.wav": wav_bytes(fmt16(1, 2, rate, 16), s16),
            "b.wav": rf64(b"RF64", fmt16(1, 2, rate, 24), s24, 999999, data_field=len(s24))},
         True),
        ("floats past +-1 copied as they are", {
            "a.wav": wav_bytes(fmt16(3, 1, rate, 64), f64),
            "b.wav": wav_bytes(fmt16(1, 2, rate, 16), s16)}, False),
        ("extensible valid bits 0, mask 0", {
            "a.wav": wav_bytes(extensible(2, rate, 24, PCM_GUID, valid=0, mask=0), s24),
            "b.wav": wav_bytes(fmt16(1, 1, rate, 16), s16)}, True),
        ("extensible 20 valid bits in 24", {
            "a.wav": wav_bytes(extensible(2, rate, 24, PCM_GUID, valid=20), s24),
            "b.wav": wav_bytes(fmt16(3, 2, rate, 32), raw_samples("f32", 2 * 400, 3))}, True),
        ("a tie in frames, the second with a partial frame more: the second is the longer", {
            "a.wav": wav_bytes(fmt16(1, 2, rate, 16), s16[:400]),
            "b.wav": wav_bytes(fmt16(1, 1, rate, 24), s24[:302])}, True),
        ("24-bit mono of an odd data size: a pad byte, then a chunk", {
            "a.wav": wav_bytes(fmt16(1, 1, rate, 24), s24[:3 * 900 + 1],
                               after=b"LIST" + le32(4) + b"INFO"),
            "b.wav": wav_bytes(fmt16(1, 2, rate, 16), s16[:2000])}, True),
        ("16-bit stereo pair whose byte rates disagree", {
            "a.wav": wav_bytes(fmt16(1, 2, rate, 16)[:8] + le32(1) + fmt16(1, 2, rate, 16)[12:],
                               s16),
            "b.wav": wav_bytes(fmt16(1, 2, rate, 16), s16[:1000])}, True),
    ]
    for what, files, validate in cases:
        folder = tempfile.mkdtemp(dir=tmp)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as fh:
                fh.write(data)
        problems = []
        of = check_merge(folder, "a.wav", "b.wav", problems, validate)
        report_case(f"{what} -> {of}", problems, failures)
        shutil.rmtree(folder)


def refusal_cases(tmp, failures):
    """Every refusal: exit 255, nothing written, the texts exactly."""
    rate = 8000
    good = wav_bytes(fmt16(1, 2, rate, 16), raw_samples("s16", 64, 1))
    good_out, good_err = report("good.wav", good)
    made = {}
    for name, enc in (("alaw", ["-e", "a-law"]), ("ulaw", ["-e", "u-law"]),
                      ("ima", ["-e", "ima-adpcm"]), ("msadpcm", ["-e", "ms-adpcm"]),
                      ("3ch", ["-c", "3", "-b", "16"])):
        path = os.path.join(tmp, name + ".wav")
        subprocess.run(["sox", "-R", "-n", "-r", str(rate), "-c", "1"] + enc +
                       [path, "synth", "0.05", "sine", "440"], check=True, capture_output=True)
        with open(path, "rb") as fh:
            made[name] = fh.read()

    def at_fmt(name, data):
        """What is written up to and with the "fmt " chunk (the first
        chunk of these files): the refusal follows it."""
        at, size = 20, struct.unpack("<I", data[16:20])[0]
        return (f"\nファイル名[{name}]\n" + fmt_text(data[at:at + 40], size),
                f" \"fmt \"の長さ: {size} [bytes]\n")

    def tag_refusal(data):
        o, e = at_fmt("x.wav", data)
        tag = struct.unpack("<H", data[20:22])[0]
        return o, e + NOT_PCM + f"このwavファイルの形式は {tag:04X} です．\n" + HINT

    adpcm_guid = struct.pack("<I", 2) + GUID_TAIL
    other_guid = uuid.UUID("6dba3190-67bd-11cf-a0f7-0020afd156e4").bytes_le
    sub_ext = wav_bytes(extensible(2, rate, 16, adpcm_guid), b"\0" * 8)
    other_ext = wav_bytes(extensible(2, rate, 16, other_guid), b"\0" * 8)
    bits12 = wav_bytes(fmt16(1, 2, rate, 12), b"\0" * 12)
    float16 = wav_bytes(fmt16(3, 2, rate, 16), b"\0" * 8)
    float_ext24 = wav_bytes(extensible(2, rate, 24, FLOAT_GUID), b"\0" * 12)
    valid_over = wav_bytes(extensible(2, rate, 24, PCM_GUID, valid=25), b"\0" * 12)
    ext_short = wav_bytes(fmt16(0xFFFE, 2, rate, 24) + b"\0\0", b"\0" * 12)
    no_ds64 = b"RF64" + le32(0xFFFFFFFF) + b"WAVE" + b"fmt " + le32(16) + fmt16(1, 2, rate, 16) \
        + b"data" + le32(0xFFFFFFFF) + b"\0" * 16

    def sub_refusal(data):
        o, e = at_fmt("x.wav", data)
        g = str(uuid.UUID(bytes_le=data[44:60])).upper()
        return o, e + NOT_PCM + f"このwavファイルのサブフォーマットは {g} です．\n" + HINT

    def bits_refusal(data, head):
        o, e = at_fmt("x.wav", data)
        nbits = struct.unpack("<H", data[34:36])[0]
        return o, e + head + f"このwavファイルの bits/secは {nbits} です．\n" + HINT

    int_head = "\nこのプログラムは8/16/24/32ビットの整数PCMを対象とします\n"
    float_head = "\nこのプログラムは32/64ビットの浮動小数点を対象とします\n"
    o3, e3 = report("x.wav", made["3ch"])
    # 8000 Hz is 258 times 31 Hz: further apart than duvox converts.
    slow = wav_bytes(fmt16(1, 1, 31, 16), b"\0" * 20)
    o31, e31 = report("b.wav", slow)
    o8, e8 = report("a.wav", wav_bytes(fmt16(1, 2, rate, 16), b"\0" * 16))
    ds64_o = "\nファイル名[x.wav]\n" + FMT_LINES.format(1, 2, rate, 4 * rate, 4, 16)
    cases = [
        # what, x.wav's bytes, (stdout, stderr)
        ("A-law (sox)", made["alaw"], tag_refusal(made["alaw"])),
        ("mu-law (sox)", made["ulaw"], tag_refusal(made["ulaw"])),
        ("IMA ADPCM (sox)", made["ima"], tag_refusal(made["ima"])),
        ("MS ADPCM (sox)", made["msadpcm"], tag_refusal(made["msadpcm"])),
        ("extensible, ADPCM sub-format", sub_ext, sub_refusal(sub_ext)),
        ("extensible, a sub-format of another family", other_ext, sub_refusal(other_ext)),
        ("12-bit integers", bits12, bits_refusal(bits12, int_head)),
        ("16-bit floats", float16, bits_refusal(float16, float_head)),
        ("extensible 24-bit floats", float_ext24, bits_refusal(float_ext24, float_head)),
        ("valid bits above the container", valid_over,
         (at_fmt("x.wav", valid_over)[0],
          at_fmt("x.wav", valid_over)[1] + "\n有効ビット数 25 がビット数 24 を超えています.\n")),
        ("extensible fmt of 18 bytes", ext_short,
         (at_fmt("x.wav", ext_short)[0],
          at_fmt("x.wav", ext_short)[1] + "'fmt ' チャンクが短い.\n")),
        ("RF64 data of 0xFFFFFFFF without ds64", no_ds64,
         (ds64_o, " \"fmt \"の長さ: 16 [bytes]\n\n \"data\" の長さ: 4294967295 [bytes]\n"
                  "'ds64' チャンクが無い.\n")),
        ("three channels (sox), first", made["3ch"],
         (o3 + good_out, e3 + good_err + "\n[x.wav] のチャンネル数は 3 です. "
                                         "モノラルかステレオに変換してから合成してください.\n")),
    ]
    runs = [(what, {"x.wav": data, "good.wav": good}, ["--any-pcm", "x.wav", "good.wav", "out.wav"],
             255, want[0], want[1]) for what, data, want in cases]
    runs += [
        ("three channels (sox), second", {"good.wav": good, "x.wav": made["3ch"]},
         ["--any-pcm", "good.wav", "x.wav", "out.wav"], 255,
         report("good.wav", good)[0] + report("x.wav", made["3ch"])[0],
         good_err + e3 + "\n[x.wav] のチャンネル数は 3 です. "
                         "モノラルかステレオに変換してから合成してください.\n"),
        ("rates too far apart", {"a.wav": wav_bytes(fmt16(1, 2, rate, 16), b"\0" * 16),
                                 "b.wav": slow},
         ["--any-pcm", "a.wav", "b.wav", "out.wav"], 255, o8 + o31,
         e8 + e31 + "サンプリング周波数 8000 [Hz] と 31 [Hz] は離れすぎていて変換できません "
                    "(256 倍まで). どちらかをリサンプリングしてから合成してください.\n"),
        ("RF64 without the option", {"x.wav": no_ds64, "good.wav": good},
         ["x.wav", "good.wav", "out.wav"], 255, "\nファイル名[x.wav]\n",
         "'RIFF' フォーマットでない.\n"),
        ("--help", {}, ["--help"], 0, USAGE + OPTIONS, ""),
        ("--version", {}, ["--version"], 0, f"duvox {VERSION}\n", ""),
        ("four names", {"a.wav": good, "b.wav": good},
         ["a.wav", "b.wav", "c.wav", "out.wav"], 255, "", USAGE),
        ("an unknown option", {"a.wav": good, "b.wav": good},
         ["--any-pcn", "a.wav", "b.wav", "out.wav"], 255, "", USAGE),
        ("three names, the first --any-pcm: a file name", {"a.wav": good},
         ["--any-pcm", "a.wav", "out.wav"], 255, "", " --any-pcmをオープンできません.\n"),
    ]
    runs = [r + (sorted(r[1]),) for r in runs]
    named = report("--any-pcm", good)
    runs.append(("three names, the first a file named --any-pcm", {"--any-pcm": good, "b.wav": good},
                 ["--any-pcm", "b.wav", "out.wav"], 0,
                 named[0] + report("b.wav", good)[0] + merged_text("--any-pcm", "b.wav", "out.wav"),
                 named[1] + report("b.wav", good)[1], ["--any-pcm", "b.wav", "out.wav"]))
    for what, files, args, want_status, want_out, want_err, want_left in runs:
        folder = tempfile.mkdtemp(dir=tmp)
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as fh:
                fh.write(data)
        status, out, err, left = run(args, folder)
        problems = []
        if status != want_status:
            problems.append(f"exit status {status}, expected {want_status}")
        if out != sjis(want_out):
            problems.append(f"stdout {out.decode('cp932', 'replace')!r}, expected {want_out!r}")
        if err != sjis(want_err):
            problems.append(f"stderr {err.decode('cp932', 'replace')!r}, expected {want_err!r}")
        if left != want_left:
            problems.append(f"files left {left}, expected {want_left}")
        report_case(f"refused: {what}" if want_status else what, problems, failures)
        shutil.rmtree(folder)


def plain_pair_cases(tmp, failures):
    """Pairs duvox takes without the option: the same bytes with it."""
    for what, tool, f, frames in (("16-bit stereo (sox)", "sox", "s16", (3000, 4100)),
                                  ("8-bit stereo (ffmpeg)", "ffmpeg", "u8", (2500, 900))):
        results = []
        for args in (["a.wav", "b.wav", "out.wav"], ["--any-pcm", "a.wav", "b.wav", "out.wav"]):
            folder = tempfile.mkdtemp(dir=tmp)
            for k, n in enumerate(frames):
                write_input(os.path.join(folder, "ab"[k] + ".wav"), tool, f, 2, 22050, n, k, tmp)
            status, out, err, _ = run(args, folder)
            with open(os.path.join(folder, "out.wav"), "rb") as fh:
                results.append((status, out, err, fh.read()))
            shutil.rmtree(folder)
        problems = [f"{label} differs" for label, x, y in
                    zip(("exit status", "stdout", "stderr", "output"), *results) if x != y]
        if results[0][0] != 0:
            problems.append(f"exit status {results[0][0]} without the option")
        report_case(f"as without the option: {what}", problems, failures)


RECORDINGS = ["/usr/share/hydrogen/data/drumkits/*/*.wav",
              "/usr/share/eiskaltdcpp/sounds/*.wav"]


def recording_cases(tmp, failures, pairs=16):
    """Real recordings (drum kits: mono and stereo 16-bit at 44.1 kHz;
    notification sounds: 8-bit mono and 16-bit stereo at 8 to 44.1 kHz):
    random same-rate pairs, a few of them first widened by sox to 24-bit
    or float (lossless), merged and compared with the reader."""
    files = sorted(f for pattern in RECORDINGS for f in glob.glob(pattern))
    if len(files) < 20:
        report_case("real recordings", ["hydrogen-data and eiskaltdcpp-sounds are not "
                                        "installed (tests/run.sh installs them)"], failures)
        return
    info = {f: soundfile.info(f) for f in files}
    by_rate = {}
    for f in files:
        by_rate.setdefault(info[f].samplerate, []).append(f)
    rng = random.Random(24)
    paired = [f for f in files if len(by_rate[info[f].samplerate]) > 1]
    stereo = [f for f in paired if info[f].channels == 2]
    for k in range(pairs):
        # Every other pair has a stereo recording (most are mono).
        a = rng.choice(stereo if k % 2 == 0 else paired)
        rate = info[a].samplerate
        b = rng.choice([f for f in by_rate[rate] if f != a])
        folder = tempfile.mkdtemp(dir=tmp)
        names = []
        for p, widen in ((a, k % 4 == 1), (b, k % 4 == 3)):
            name = os.path.basename(p).replace(" ", "_")
            name = ("a-" if not names else "b-") + name
            if widen:
                f = rng.choice(["s24", "f32", "s32"])
                subprocess.run(["sox", "-D", p] + FORMATS[f][2] + [os.path.join(folder, name)],
                               check=True, capture_output=True)
                name_what = f"{os.path.basename(p)} widened to {f}"
            else:
                shutil.copy(p, os.path.join(folder, name))
                name_what = os.path.basename(p)
            names.append((name, name_what))
        problems = []
        of = check_merge(folder, names[0][0], names[1][0], problems)
        got = [soundfile.info(os.path.join(folder, n)) for n, _ in names]
        what = " with ".join(f"{w} ({i.channels} ch {i.subtype})" for (_, w), i in zip(names, got))
        report_case(f"recording: {what}, {rate} Hz -> {of}", problems, failures)
        shutil.rmtree(folder)


# Outputs past 4 GiB: a mono input of about 2.2 GB (sparse) whose format
# sets the output's, against a short 16-bit stereo input.
RF64_OUTPUTS = [("s16", 1_100_000_000), ("s24", 720_000_000), ("f32", 540_000_000)]


def rf64_output_cases(tmp, failures):
    """Each merge gives an output of 4.3 to 4.4 GB that must be RF64 with
    a ds64 chunk, hold the right samples at the start, where the shorter
    input ends, across byte 2^32 and at the end, and be taken by the
    readers. sox reads all of such a file (about a minute), so only the
    16-bit output is given to it."""
    rate = 44100
    short_frames = 6000
    short = raw_samples("s16", 2 * short_frames, 5)
    short_left = np.frombuffer(short, "<i2").reshape(-1, 2)[:, 0] / 32768.0
    for f, frames in RF64_OUTPUTS:
        folder = tempfile.mkdtemp(dir=tmp)
        width = bits(f) // 8
        long_path = os.path.join(folder, "long.wav")
        head = wav_bytes(fmt16(3 if is_float(f) else 1, 1, rate, bits(f)), b"")
        head = head[:4] + le32(len(head) - 8 + width * frames) + head[8:-4] + le32(width * frames)
        want_head = output_header(f, rate, frames)
        edge = ((1 << 32) - len(want_head)) // (2 * width)
        marks = [0, short_frames - 8, edge - 8, frames - 16]
        with open(long_path, "wb") as fh:
            fh.write(head)
            fh.truncate(len(head) + width * frames)
            for m in marks:
                fh.seek(len(head) + width * m)
                fh.write(raw_samples(f, 16, m))
        with open(os.path.join(folder, "short.wav"), "wb") as fh:
            fh.write(wav_bytes(fmt16(1, 2, rate, 16), short))
        status, out, err, _ = run(["--any-pcm", "long.wav", "short.wav", "out.wav"], folder)
        problems = []
        po = os.path.join(folder, "out.wav")
        if status != 0:
            problems.append(f"exit status {status}: {err.decode('cp932', 'replace')!r}")
        else:
            with open(po, "rb") as fh:
                got_head = fh.read(len(want_head))
            if got_head != want_head:
                problems.append(f"header {got_head.hex(' ')}, expected {want_head.hex(' ')}")
            size = os.path.getsize(po)
            if size != len(want_head) + 2 * width * frames:
                problems.append(f"output of {size} bytes, expected {len(want_head)} + "
                                f"{frames} frames")
            info = soundfile.info(po)
            if (info.format, info.subtype, info.frames) != ("RF64", FORMATS[f][6], frames):
                problems.append(f"read as {info.format} {info.subtype} {info.frames} frames")
            with soundfile.SoundFile(long_path) as lf, soundfile.SoundFile(po) as of:
                for m in marks:
                    lf.seek(m)
                    of.seek(m)
                    got = of.read(16, dtype="float64", always_2d=True)
                    left = lf.read(16, dtype="float64", always_2d=True)[:, 0]
                    right = np.zeros(len(left))
                    n = max(0, min(len(left), short_frames - m))
                    right[:n] = short_left[m:m + n]
                    if not np.array_equal(got, np.stack([left, right], axis=1)):
                        problems.append(f"frames from {m} differ")
            problems += readers_check(po, f"{f} RF64", sox=f == "s16")
        if os.path.exists(po):
            os.remove(po)
        shutil.rmtree(folder)
        report_case(f"RF64 output: {f} mono of {frames} frames with 16-bit stereo",
                    problems, failures)


RESULTS = []


def report_case(what, problems, failures):
    RESULTS.append(what)
    if problems:
        failures.append(what)
        print(f"FAIL {what}")
        for p in problems:
            print(f"     {p}")
    else:
        print(f"ok   {what}")
    sys.stdout.flush()


def project_version():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "CMakeLists.txt")) as fh:
        return re.search(r"project\(duvox VERSION (\S+)", fh.read()).group(1)


def main():
    global DUVOX, VERSION
    big = sys.argv[1] == "--rf64-output"
    DUVOX = os.path.abspath(sys.argv[2 if big else 1])
    VERSION = project_version()
    start = time.monotonic()
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        if big:
            rf64_output_cases(tmp, failures)
        else:
            merge_cases(tmp, table_cases(), failures)
            merge_cases(tmp, NAMED_CASES, failures, seed=100)
            hand_cases(tmp, failures)
            refusal_cases(tmp, failures)
            plain_pair_cases(tmp, failures)
            recording_cases(tmp, failures)
    print("\nwhat the readers said, by output kind:")
    for kind in sorted(READER_SAID):
        said = sorted(READER_SAID[kind])
        print(f"  {kind}: {'nothing' if not said else ''}")
        for s in said:
            print(f"    {s}")
    print(f"({time.monotonic() - start:.1f} s)")
    print(f"{len(RESULTS) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
