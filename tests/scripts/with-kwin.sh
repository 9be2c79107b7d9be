#!/usr/bin/env bash
# Runs one command inside a private headless KDE Plasma compositor (KWin) and
# returns its exit status.
#
#   with-kwin.sh [--] command [args...]
#
# Starts kwin_wayland with a virtual 1280x800 output and no GPU, in a private
# XDG_RUNTIME_DIR and private XDG data, configuration and cache folders, on
# the D-Bus session bus the caller gives it (with-keyring.sh has one). KWin
# offers its window list and fake input only to a program that a desktop file
# on its data folders authorises, by the program's exact path: this writes
# one for $PALQUIN_TEST_KDE_INPUT, which holds a fake input device for the
# session (the seat's pointer and keyboard), and the command may add its own
# into $PALQUIN_KDE_APPLICATIONS. The command runs with WAYLAND_DISPLAY,
# QT_QPA_PLATFORM=wayland and GDK_BACKEND=wayland set, DISPLAY unset, and
# PALQUIN_COMPOSITOR=kwin.
#
# The installed kwin_wayland carries a file capability that some containers
# refuse to run; a copy, which has none, runs. KWin refuses no user, but like
# sway it is run through as-test-user.sh in the tests. Failures of the script
# itself end it with status 125.
set -u

[ "${1:-}" = "--" ] && shift
if [ $# -eq 0 ]; then
    echo "usage: with-kwin.sh [--] command [args...]" >&2
    exit 125
fi
fail() { echo "with-kwin.sh: $*" >&2; exit 125; }
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"

kwin="$(command -v kwin_wayland)" || fail "kwin_wayland is not installed"
input_bin="${PALQUIN_TEST_KDE_INPUT:-}"
[ -x "$input_bin" ] || fail "PALQUIN_TEST_KDE_INPUT names no program"
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no D-Bus session bus"

work="$(mktemp -d "${TMPDIR:-/tmp}/with-kwin.XXXXXX")" || fail "no temporary folder"
kwin_pid=""
input_pid=""
cmd_pid=""
cleanup() {
    stop_processes 10 $cmd_pid $input_pid $kwin_pid
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

mkdir -m 700 "$work/runtime" || fail "no runtime folder"
mkdir -p "$work/data/applications" "$work/config" "$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export XDG_DATA_DIRS="$work/data:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export PALQUIN_KDE_APPLICATIONS="$work/data/applications"
cat >"$PALQUIN_KDE_APPLICATIONS/palquin-test-kde-input.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Test input
NoDisplay=true
Exec=$input_bin
X-KDE-Wayland-Interfaces=org_kde_plasma_window_management,org_kde_kwin_fake_input
DESKTOP
# New windows where they overlap least, so that each stays reachable by the
# pointer (KWin's default here centres them all).
printf '[Windows]\nPlacement=Smart\n' >"$work/config/kwinrc"
cp "$kwin" "$work/kwin_wayland" || fail "could not copy kwin_wayland"

unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
KWIN_COMPOSE=Q "$work/kwin_wayland" --virtual --no-lockscreen --no-global-shortcuts \
    --no-kactivities --width 1280 --height 800 --socket palquin-kwin >"$work/kwin.log" 2>&1 &
kwin_pid=$!
for _ in $(seq 150); do
    [ -S "$XDG_RUNTIME_DIR/palquin-kwin" ] && break
    kill -0 "$kwin_pid" 2>/dev/null || break
    sleep 0.1
done
[ -S "$XDG_RUNTIME_DIR/palquin-kwin" ] || { cat "$work/kwin.log" >&2; fail "KWin did not come up"; }
export WAYLAND_DISPLAY=palquin-kwin

"$input_bin" >"$work/input.log" 2>&1 &
input_pid=$!
for _ in $(seq 50); do
    grep -q '^ready' "$work/input.log" 2>/dev/null && break
    kill -0 "$input_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^ready' "$work/input.log" 2>/dev/null || { cat "$work/input.log" >&2; fail "no fake input device"; }

export QT_QPA_PLATFORM=wayland GDK_BACKEND=wayland XDG_SESSION_TYPE=wayland PALQUIN_COMPOSITOR=kwin
"$@" <&0 &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=""
exit "$status"
