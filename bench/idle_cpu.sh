#!/bin/sh
# Processor use of an idle program on the host terminal, and its turn rate. The test program
# polls like the main loop (one key-waiting test and one mouse state read per turn) in a
# pseudo-terminal for a few seconds:
#   idle    nothing is typed: the program must use under 1% of one core
#   held    the left button is held and the mouse keeps moving (100 reports a second): the
#           turn rate, which is the scrolling rate of a button held on the frame, must stay
#           steady whatever the mouse does
#
#   bench/idle_cpu.sh [HOST_DEMO] [SECONDS]
set -eu
demo=${1:-build/tests/machine/host/host_demo}
seconds=${2:-5}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export TERM=xterm-256color LANG=C.UTF-8

# Input that keeps the terminal open (and, for "held", reports a dragged button).
quiet() { sleep $((seconds + 1)); }
held() {
  sleep 0.3
  printf '\033[<0;5;5M'
  i=0
  while [ $i -lt $((seconds * 100)) ]; do
    printf '\033[<32;%d;5M' $((5 + i % 20))
    sleep 0.01
    i=$((i + 1))
  done
  printf '\033[<0;5;5m'
  sleep 1
}

for mode in quiet held; do
  $mode | script -qfec "$demo $log idle $seconds" /dev/null >/dev/null
  echo "$mode: $(cat "$log")"
done
