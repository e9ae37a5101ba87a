#!/bin/sh
# Wake-ups and processor use of DRK in a pseudo-terminal, against less in the same run, on the
# same file and with the same input:
#   idle   nothing is typed: an idle viewer should not wake at all
#   held   the left button is held still on the frame's bottom (DRK scrolls a line each turn,
#          20 a second; less, with its mouse reporting on, has nothing to do)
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
import fcntl, os, pty, select, struct, sys, termios, time

drk, seconds = sys.argv[1], float(sys.argv[2])
sample = "samples/sample.txt"
press, release = b"\x1b[<0;40;21M", b"\x1b[<0;40;21m"


def spawn(argv):
    pid, fd = pty.fork()
    if pid == 0:
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8")
        for name in ("COLORTERM", "STY", "TMUX"):
            env.pop(name, None)
        os.execvpe(argv[0], argv, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def drain(fd, until):
    while True:
        left = until - time.monotonic()
        if left <= 0:
            return
        if select.select([fd], [], [], left)[0]:
            try:
                if not os.read(fd, 65536):
                    return
            except OSError:
                return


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


def measure(name, argv, mode):
    pid, fd = spawn(argv)
    drain(fd, time.monotonic() + 1.0)  # the first screen, and the program settles
    if mode == "held":
        os.write(fd, press)
        drain(fd, time.monotonic() + 0.3)
    switches0, cpu0 = counters(pid)
    start = time.monotonic()
    drain(fd, start + seconds)
    switches1, cpu1 = counters(pid)
    wall = time.monotonic() - start
    if mode == "held":
        os.write(fd, release)
    os.kill(pid, 15)
    drain(fd, time.monotonic() + 0.3)
    os.waitpid(pid, 0)
    os.close(fd)
    print(f"{mode:>4} {name:>4}: {(switches1 - switches0) / wall:7.1f} wake-ups/s,"
          f" {100 * (cpu1 - cpu0) / wall:5.2f}% of a core over {wall:.1f} s")


for mode in ("idle", "held"):
    measure("drk", [drk, "/" + sample.replace("/", "\\")], mode)
    measure("less", ["less", "--mouse", sample], mode)
EOF
