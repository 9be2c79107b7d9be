#!/usr/bin/env bash
# Runs one command inside a private headless sway session and returns its
# exit status.
#
#   with-sway.sh [--] command [args...]
#
# Starts sway with no input devices and one 1280x800 output drawn in memory,
# in a private XDG_RUNTIME_DIR (so parallel runs share nothing), without
# XWayland; gives its seat a pointer (a virtual one held by a helper, which
# $PALQUIN_TEST_INPUT names: without one, moves and clicks asked through
# `swaymsg seat seat0 cursor` reach no client); then runs the command with
# WAYLAND_DISPLAY, SWAYSOCK, QT_QPA_PLATFORM=wayland and GDK_BACKEND=wayland
# set and DISPLAY unset. Everything it started is stopped when it ends.
# The helper holds a keyboard too, unless PALQUIN_SWAY_SEAT=pointer: then the
# seat has none until a client makes one, as in a headless session.
#
# sway refuses to run as root: run this through as-test-user.sh. Failures of
# the script itself (no sway, a compositor that does not come up within 15 s)
# end it with status 125.
set -u

[ "${1:-}" = "--" ] && shift
if [ $# -eq 0 ]; then
    echo "usage: with-sway.sh [--] command [args...]" >&2
    exit 125
fi
fail() { echo "with-sway.sh: $*" >&2; exit 125; }
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

[ "$(id -u)" -ne 0 ] || fail "sway does not run as root; use as-test-user.sh"
for tool in sway swaymsg; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
input_bin="${PALQUIN_TEST_INPUT:-}"
[ -x "$input_bin" ] || fail "PALQUIN_TEST_INPUT names no program"

work="$(mktemp -d "${TMPDIR:-/tmp}/with-sway.XXXXXX")" || fail "no temporary folder"
sway_pid=""
input_pid=""
cmd_pid=""
cleanup() {
    stop_processes 10 $cmd_pid $input_pid $sway_pid
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mkdir -m 700 "$work/runtime" || fail "no runtime folder"
export XDG_RUNTIME_DIR="$work/runtime"
cat >"$work/config" <<'CONFIG'
output * mode 1280x800 position 0 0
xwayland disable
CONFIG

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
mkdir -p "$work/home"
HOME="$work/home" XDG_CONFIG_HOME="$work/home" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway --config "$work/config" >"$work/sway.log" 2>&1 &
sway_pid=$!

up() {
    kill -0 "$sway_pid" 2>/dev/null || return 2
    local socket ipc
    socket="$(cd "$XDG_RUNTIME_DIR" && ls wayland-* 2>/dev/null | grep -v '\.lock$' | head -n1)"
    ipc="$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n1)"
    [ -n "$socket" ] && [ -n "$ipc" ] || return 1
    SWAYSOCK="$ipc" swaymsg -t get_outputs >/dev/null 2>&1 || return 1
    export WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"
}
for _ in $(seq 150); do
    up; rc=$?
    [ "$rc" = 0 ] && break
    [ "$rc" = 2 ] && break
    sleep 0.1
done
if [ -z "${SWAYSOCK:-}" ]; then
    cat "$work/sway.log" >&2
    fail "sway did not come up"
fi

"$input_bin" ${PALQUIN_SWAY_SEAT:+"$PALQUIN_SWAY_SEAT"} >"$work/input.log" 2>&1 &
input_pid=$!
for _ in $(seq 50); do
    grep -q '^ready' "$work/input.log" 2>/dev/null && break
    kill -0 "$input_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^ready' "$work/input.log" 2>/dev/null || { cat "$work/input.log" >&2; fail "no virtual pointer"; }

export QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland XDG_SESSION_TYPE=wayland
"$@" <&0 &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=""
exit "$status"
