#!/usr/bin/env python3
"""Peak resident size of `command | drk` for pipes of different sizes.

For each size the script starts DRK with no command line in an 80 x 25 pseudo-terminal, sends
that many bytes of text lines through its standard input, presses End once all has been sent,
waits until the screen is quiet and reads the program's peak resident size (VmHWM). The copy
of the pipe streams through a small buffer, so the peak should not grow with the size.

Usage: bench/pipe_memory.py DRK_BINARY [--sizes MiB,MiB,...]
"""

import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import tempfile
import termios
import time

END = b"\x1b[F"
LINE = b"%09d The quick brown fox jumps over the lazy dog, again and again and again.\n"


def drain(fd, settle):
    """Reads the program's output until it has been quiet for `settle` seconds."""
    while True:
        ready, _, _ = select.select([fd], [], [], settle)
        if not ready:
            return
        try:
            if not os.read(fd, 65536):
                return
        except OSError:
            return


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def measure(drk, mib, env):
    read_end, write_end = os.pipe()
    pid, fd = pty.fork()
    if pid == 0:
        os.dup2(read_end, 0)
        os.close(read_end)
        os.close(write_end)
        os.execve(drk, [drk], env)
    os.close(read_end)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    block = b"".join(LINE % i for i in range(1000))
    total = mib << 20
    sent = 0
    start = time.perf_counter()
    while sent < total:
        chunk = block[: total - sent]
        # The program's screen output must keep flowing while the pipe is written.
        while True:
            ready, writable, _ = select.select([fd], [write_end], [], 1.0)
            if fd in ready:
                try:
                    os.read(fd, 65536)
                except OSError:
                    break
            if write_end in writable:
                break
        sent += os.write(write_end, chunk)
    os.close(write_end)
    sent_s = time.perf_counter() - start
    drain(fd, 0.5)
    os.write(fd, END)
    drain(fd, 1.0)
    peak = peak_kib(pid)
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    os.close(fd)
    print(f"{mib:6d} MiB piped in {sent_s:6.2f} s: peak resident size {peak / 1024:6.1f} MiB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("drk")
    parser.add_argument("--sizes", default="1,200,1000")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", TMPDIR=tmp)
        for mib in (int(size) for size in args.sizes.split(",")):
            measure(os.path.abspath(args.drk), mib, env)


if __name__ == "__main__":
    main()
