#!/bin/sh
# Smoke run of a full-screen program in a real terminal (tmux): starts it in a detached
# session, plays a script of steps against it, then checks that it ended with exit code 0 and
# left the terminal as it found it (main screen, cursor shown, mouse reporting off, autowrap on,
# the same tty modes).
#
#   tmux_smoke.sh [STEP...] -- COMMAND [ARG...]
#
# Steps, in order:
#   expect:TEXT   wait (up to 5 s) until TEXT shows on the screen
#   keys:K1 K2    send keys with tmux send-keys (names such as Up, PgDn, Escape, Enter, C-c)
#   raw:BYTES     send bytes literally (printf escapes allowed, e.g. raw:\033[<0;5;5M)
#   sleep:SECS    wait
# The last step must make the program end. Environment: SMOKE_COLS and SMOKE_ROWS (default
# 100 x 30), SMOKE_TERM (default xterm-256color).
#
# Examples:
#   tmux_smoke.sh 'expect:Host terminal test' 'keys:Up' 'expect:key 00 48' 'keys:q' -- \
#       build/tests/machine/host/host_demo /tmp/smoke.log
#   tmux_smoke.sh 'expect:F1' 'keys:PgDn' 'keys:Escape' 'keys:Enter' -- build/drk /README.md
set -u

steps_count=0
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  steps_count=$((steps_count + 1))
  eval "step_$steps_count=\$1"
  shift
done
if [ $# -lt 2 ]; then
  echo "usage: $0 [STEP...] -- COMMAND [ARG...]" >&2
  exit 2
fi
shift

socket="drk-smoke-$$"
session="smoke"
tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() { tm kill-server >/dev/null 2>&1; }
trap cleanup EXIT INT TERM

command=""
for arg in "$@"; do
  command="$command '$(printf '%s' "$arg" | sed "s/'/'\\\\''/g")'"
done

# The pane runs a shell that records the tty modes, runs the program, and reports.
script='before=$(stty -g); '"$command"'; rc=$?; after=$(stty -g); '
script="$script"'[ "$before" = "$after" ] && echo SMOKE-TTY-SAME; echo SMOKE-EXIT:$rc; sleep 600'

export LANG=C.UTF-8
tm -u new-session -d -s "$session" -x "${SMOKE_COLS:-100}" -y "${SMOKE_ROWS:-30}" \
  "env TERM=${SMOKE_TERM:-xterm-256color} sh -c '$(printf '%s' "$script" | sed "s/'/'\\\\''/g")'"

screen() { tm capture-pane -p -t "$session"; }
fail() {
  echo "tmux_smoke: $1" >&2
  echo "---- screen ----" >&2
  screen >&2
  exit 1
}
wait_for() {
  tries=0
  while ! screen | grep -qF -- "$1"; do
    tries=$((tries + 1))
    [ $tries -gt 300 ] && fail "\"$1\" did not show"  # 30 s: a loaded machine is slow to draw
    sleep 0.1
  done
}

i=1
while [ $i -le $steps_count ]; do
  eval "step=\$step_$i"
  case "$step" in
    expect:*) wait_for "${step#expect:}" ;;
    keys:*) eval "tm send-keys -t $session ${step#keys:}" ;;
    raw:*) tm send-keys -t "$session" -l "$(printf "${step#raw:}")" ;;
    sleep:*) sleep "${step#sleep:}" ;;
    *) fail "unknown step: $step" ;;
  esac
  i=$((i + 1))
done

wait_for "SMOKE-EXIT:"
screen | grep -qF "SMOKE-EXIT:0" || fail "the program did not end with exit code 0"
screen | grep -qF "SMOKE-TTY-SAME" || fail "the tty modes were not restored"
flags=$(tm display-message -p -t "$session" \
  '#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_button_flag} #{mouse_standard_flag} #{mouse_sgr_flag} #{wrap_flag}')
[ "$flags" = "0 1 0 0 0 0 1" ] ||
  fail "terminal not restored (alternate cursor any button standard sgr wrap): $flags"
echo "tmux_smoke: ok"
