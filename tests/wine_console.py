#!/usr/bin/python3
"""What a Windows console shows of duvox.exe, through Wine.

Usage: wine_console.py WINE DUVOX_EXE EXAMPLES_DIR

Runs duvox.exe under Wine on a pseudo-terminal, so that Wine gives it a
console, with LANG=C.UTF-8: the ANSI code page is then 1252, which holds
no Japanese, and the output's name is Hangul, which no code page here
holds. The texts must still show as written, and the name as given: the
tool writes to a console in UTF-16. Wine draws the console with escape
sequences and CR CR LF line ends; both are taken off before comparing.
Exit status 0 when the screen text is as expected.
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile


def report(name, data_size, seconds):
    # Standard output and standard error go to the one console, in the
    # order the tool writes them.
    return (f"\nファイル名[{name}]\n"
            ' "fmt "の長さ: 16 [bytes]\n'
            "             データ形式: 1 (1 = PCM)\n"
            "           チャンネル数: 2\n"
            "     サンプリング周波数: 8000 [Hz]\n"
            "          バイト数 / 秒: 32000 [bytes/sec]\n"
            " バイト数×チャンネル数: 4 [bytes]\n"
            "    ビット数 / サンプル: 16 [bits/sample]\n"
            f'\n "data" の長さ: {data_size} [bytes]\n'
            f"\n 時間={seconds}\n")


def screen_text(raw):
    text = raw.decode("utf-8", errors="replace")
    text = re.sub(r"\x1b\][^\x07]*\x07", "", text)  # window title
    text = re.sub(r"\x1b\[[0-9;?]*[A-Za-z]", "", text)
    return text.replace("\r", "")


def main():
    wine, exe, examples = sys.argv[1:4]
    out_name = "한국어 출력.wav"
    expected = (report("short.wav", 32000, "1.000") +
                report("long.wav", 96000, "3.000") +
                f"\n[short.wav] と [long.wav] を [{out_name}] へ合成しました.\n")
    work = tempfile.mkdtemp(prefix="duvox-console-")
    try:
        for f in ("short.wav", "long.wav"):
            shutil.copy(os.path.join(examples, f), work)
        shutil.copy(exe, os.path.join(work, "duvox.exe"))
        env = dict(os.environ, LANG="C.UTF-8")
        env.pop("LC_ALL", None)
        master, slave = pty.openpty()
        proc = subprocess.Popen(
            [wine, "duvox.exe", "short.wav", "long.wav", out_name],
            cwd=work, env=env, stdin=slave, stdout=slave, stderr=slave,
            close_fds=True)
        os.close(slave)
        raw = b""
        while True:
            ready, _, _ = select.select([master], [], [], 120)
            if not ready:
                break
            try:
                block = os.read(master, 4096)
            except OSError:  # EIO: every writer has gone
                break
            if not block:
                break
            raw += block
        status = proc.wait(timeout=120)
        os.close(master)
        shown = screen_text(raw)
        made = os.path.exists(os.path.join(work, out_name))
        ok = status == 0 and shown.strip("\n") == expected.strip("\n") and made
        if not ok:
            print(f"exit status {status}, output file made: {made}")
            print("--- expected\n" + expected + "--- shown\n" + shown)
            print("--- raw\n" + repr(raw))
            return 1
        print(f"{exe}: the console shows every text and the name as given")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
