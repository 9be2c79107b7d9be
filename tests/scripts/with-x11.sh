#!/usr/bin/env bash
# Runs one command inside a private X session and returns its exit status.
#
#   with-x11.sh [--no-wm] [--screen WxHxD] [--] command [args...]
#
# Starts Xvfb on a free display number (the server picks it, so parallel runs
# such as `ctest -j` never clash), with a cookie of its own in a private
# XAUTHORITY file and no TCP listener; starts openbox and waits until it
# manages the screen; then runs the command with DISPLAY, XAUTHORITY and
# QT_QPA_PLATFORM=xcb set, and XDG_RUNTIME_DIR pointing at a private folder
# (so that parallel runs share no per-session state, such as the program's
# sole-copy lock). Everything it started is stopped and removed when it ends,
# also when it is interrupted. Works as root and as a normal user.
#
#   --no-wm          no window manager (also PALQUIN_X11_WM=0): new windows
#                    then get no focus by themselves and nothing stays on top
#   --screen WxHxD   screen size and depth, default 1280x1024x24
#
# The command also sees PALQUIN_X11_WM=1 or 0, and PALQUIN_X11_WM_PID, the
# window manager's process (for a test that pauses it, as a loaded machine would). It gets no D-Bus session bus
# unless the caller has one: a test that needs it wraps this script,
# `dbus-run-session -- with-x11.sh my-test`. In CMake:
#
#   palquin_add_test(NAME my_e2e LABEL e2e SOURCES ... LIBS ...
#     COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/with-x11.sh)
#
# Failures of the script itself (no Xvfb; a server that does not answer within
# 15 s, or a window manager within 10 s) end it with status 125.

set -u

wm="${PALQUIN_X11_WM:-1}"
screen="1280x1024x24"
while [ $# -gt 0 ]; do
    case "$1" in
        --no-wm) wm=0; shift ;;
        --screen) screen="$2"; shift 2 ;;
        --) shift; break ;;
        -*) echo "with-x11.sh: unknown option $1" >&2; exit 125 ;;
        *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: with-x11.sh [--no-wm] [--screen WxHxD] [--] command [args...]" >&2
    exit 125
fi

fail() { echo "with-x11.sh: $*" >&2; exit 125; }
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

for tool in Xvfb xauth xdpyinfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
if [ "$wm" != 0 ]; then
    command -v openbox >/dev/null || fail "openbox is not installed"
    command -v xprop >/dev/null || fail "xprop is not installed"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/with-x11.XXXXXX")" || fail "no temporary folder"
xvfb_pid=""
wm_pid=""
watchdog_pid=""
cmd_pid=""

cleanup() {
    [ -n "$watchdog_pid" ] && kill "$watchdog_pid" 2>/dev/null
    stop_processes 10 $cmd_pid $wm_pid $xvfb_pid
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Waits up to $1 tenths of a second for the command after it to succeed;
# gives up at once when it answers 2.
retry() {
    local tries="$1" rc; shift
    while [ "$tries" -gt 0 ]; do
        "$@"; rc=$?
        [ "$rc" = 0 ] && return 0
        [ "$rc" = 2 ] && return 1
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

cookie="$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')"
export XAUTHORITY="$work/Xauthority"
# The server takes every cookie in the file whatever display it names; the
# client looks its display up, so its entry is added once the number is known.
xauth -q -f "$XAUTHORITY" add ":0" MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null ||
    fail "xauth could not write $XAUTHORITY"

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -auth "$XAUTHORITY" -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!

# Should this script be killed without its traps running, the watchdog still
# takes the server down (and with it the window manager) and clears up.
( parent=$$
  while kill -0 "$parent" 2>/dev/null; do sleep 1; done
  kill "$xvfb_pid" 2>/dev/null
  sleep 1
  rm -rf "$work" ) >/dev/null 2>&1 &
watchdog_pid=$!

display_ready() {
    kill -0 "$xvfb_pid" 2>/dev/null || return 2
    [ -s "$work/display" ]
}
if ! retry 150 display_ready; then
    cat "$work/xvfb.log" >&2
    fail "Xvfb did not start"
fi
export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" ||
    fail "xauth could not add $DISPLAY"
retry 100 xdpyinfo >/dev/null 2>&1 || fail "Xvfb on $DISPLAY does not answer"

# The check window comes first in openbox's start; a window mapped before it
# has published its list of clients can be lost, so wait for that too.
wm_running() {
    kill -0 "$wm_pid" 2>/dev/null || return 2
    local root
    root="$(xprop -root _NET_SUPPORTING_WM_CHECK _NET_CLIENT_LIST 2>/dev/null)" || return 1
    case "$root" in
        *"_NET_SUPPORTING_WM_CHECK(WINDOW)"*"_NET_CLIENT_LIST(WINDOW)"*) return 0 ;;
    esac
    return 1
}
if [ "$wm" != 0 ]; then
    # A HOME of its own keeps openbox from touching the user's configuration.
    mkdir -p "$work/wm-home"
    HOME="$work/wm-home" XDG_CONFIG_HOME="$work/wm-home" XDG_CACHE_HOME="$work/wm-home" \
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    if ! retry 100 wm_running; then
        cat "$work/openbox.log" >&2
        fail "openbox did not come up on $DISPLAY"
    fi
    export PALQUIN_X11_WM=1 PALQUIN_X11_WM_PID="$wm_pid"
else
    export PALQUIN_X11_WM=0
fi

export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$work/runtime" || fail "no runtime folder"
export XDG_RUNTIME_DIR="$work/runtime"
# Without this, libdbus launches a bus for the display at a program's first
# use of it, and each Qt program stalls three seconds on that.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
fi
# In the background so that a signal reaches the traps at once; the explicit
# redirection keeps the caller's standard input, which `&` would replace.
"$@" <&0 &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=""
exit "$status"
