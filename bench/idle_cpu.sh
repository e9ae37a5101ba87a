#!/bin/sh
# Wake-ups and processor use of DRK in a pseudo-terminal, against less in the same run, on the
# same file and with the same input:
#   idle   nothing is typed: an idle viewer should not wake at all
#   held   the left button is held still on the frame's bottom (DRK scrolls a line each turn,
#          20 a second; less, with its mouse reporting on, has nothing to do)
#   pipe   DRK views a pipe that stays silent: it should not wake either
#   end    DRK shows the end of a file that does not change (after End): no wake-ups
#   grow   DRK follows the end (after End) of a file appended to 1000 times a second: its
#          turns, and so its drawings, stay at about 20 a second
# Drawings are the bursts of output the terminal receives.
# Wake-ups are the context switches the kernel counts for the process (voluntary and not);
# processor use is its user and system time over the wall time.
#
#   bench/idle_cpu.sh [DRK] [SECONDS]      (DRK from the repository's root; build/drk)
set -eu
cd "$(dirname "$0")/.."
drk=${1:-build/drk}
seconds=${2:-5}
[ -x "$drk" ] || { echo "no program at $drk (build it first)" >&2; exit 2; }
exec python3 - "$drk" "$seconds" <<'EOF'
import fcntl, os, pty, select, shutil, struct, sys, tempfile, termios, time

drk, seconds = sys.argv[1], float(sys.argv[2])
sample = "samples/sample.txt"
press, release = b"\x1b[<0;40;21M", b"\x1b[<0;40;21m"
end_key = b"\x1b[F"


def spawn(argv, stdin=None):
    pid, fd = pty.fork()
    if pid == 0:
        if stdin is not None:
            os.dup2(stdin, 0)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        for name in ("COLORTERM", "STY", "TMUX"):
            env.pop(name, None)
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def drain(fd, until):
    """Reads what the program writes until `until`; returns how many bursts of output came
    (output more than 5 ms after the last counts as a new one)."""
    bursts, last = 0, 0.0
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return bursts
        if select.select([fd], [], [], left)[0]:
            try:
                if not os.read(fd, 65536):
                    return bursts
            except OSError:
                return bursts
            now = time.monotonic()
            if now - last > 0.005:
                bursts += 1
            last = now


def counters(pid):
    switches = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if "ctxt_switches" in line:
                switches += int(line.split()[-1])
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    return switches, ticks / os.sysconf("SC_CLK_TCK")


def appending(path, until):
    """Appends a line to `path` every millisecond until `until`, in a child process."""
    child = os.fork()
    if child == 0:
        with open(path, "ab", buffering=0) as log:
            n = 0
            while time.monotonic() < until:
                n += 1
                log.write(b"appended line %d\r\n" % n)
                time.sleep(0.001)
        os._exit(0)
    return child


def measure(name, argv, mode, stdin=None, log=None):
    pid, fd = spawn(argv, stdin)
    if stdin is not None:
        os.close(stdin)
    drain(fd, time.monotonic() + 1.0)  # the first screen, and the program settles
    if mode == "held":
        os.write(fd, press)
        drain(fd, time.monotonic() + 0.3)
    if mode in ("end", "grow"):
        os.write(fd, end_key)
        drain(fd, time.monotonic() + 1.0)
    writer = appending(log, time.monotonic() + 0.2 + seconds) if mode == "grow" else None
    switches0, cpu0 = counters(pid)
    start = time.monotonic()
    bursts = drain(fd, start + seconds)
    switches1, cpu1 = counters(pid)
    wall = time.monotonic() - start
    if writer is not None:
        os.waitpid(writer, 0)
    if mode == "held":
        os.write(fd, release)
    os.kill(pid, 15)
    drain(fd, time.monotonic() + 0.3)
    os.waitpid(pid, 0)
    os.close(fd)
    print(f"{mode:>4} {name:>4}: {(switches1 - switches0) / wall:7.1f} wake-ups/s,"
          f" {bursts / wall:5.1f} drawings/s, {100 * (cpu1 - cpu0) / wall:5.2f}% of a core"
          f" over {wall:.1f} s")


for mode in ("idle", "held"):
    measure("drk", [drk, "/" + sample.replace("/", "\\")], mode)
    measure("less", ["less", "--mouse", sample], mode)

silent_read, silent_write = os.pipe()  # held open, never written
measure("drk", [drk], "pipe", stdin=silent_read)
os.close(silent_write)
measure("drk", [drk, "/" + sample.replace("/", "\\")], "end")
with tempfile.TemporaryDirectory() as scratch:
    log = os.path.join(scratch, "grow.log")
    shutil.copyfile(sample, log)
    measure("drk", [drk, "/" + log.replace("/", "\\")], "grow", log=log)
EOF
