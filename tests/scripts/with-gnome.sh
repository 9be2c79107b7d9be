#!/usr/bin/env bash
# Runs one command inside a private headless GNOME Shell session and returns
# its exit status.
#
#   with-gnome.sh [--extension DIR]... [--before COMMAND] [--] command [args...]
#
# Starts GNOME Shell on Wayland alone (no X11), with one virtual 1280x800
# monitor, in a private XDG_RUNTIME_DIR, on a D-Bus session bus of its own
# with private HOME and XDG folders (or, under with-keyring.sh, on that
# bus, with its folders, which are the test's own too), beside a second bus
# that stands in for the system bus (without one the shell aborts at start). The shell sees an extension
# only when it is in place and enabled before the shell starts: each
# --extension folder (named by its uuid) and the tests' own input extension,
# which $PALQUIN_TEST_GNOME_INPUT names (a virtual pointer and keyboard and a
# view of the windows, on the bus as org.palquin.TestInput), are copied into
# the user's extensions folder and enabled with gnome-extensions, as a user
# enables one. --before runs COMMAND (a line for bash) in the session's
# folders before the shell starts, as a user sets an extension up before
# logging in; the extensions it puts in the user's folder count as those
# given. Once the shell says it started, every such extension is
# running (or, made for other versions of the shell, left out), and the
# overview the shell opens at start is closed, the command
# runs with WAYLAND_DISPLAY, GDK_BACKEND=wayland, QT_QPA_PLATFORM=wayland and
# PALQUIN_COMPOSITOR=gnome set, DISPLAY unset, and PALQUIN_GNOME_SHELL_LOG
# naming the shell's log. Everything it started is stopped when it ends.
#
# GNOME Shell wants an unprivileged user: run this through as-test-user.sh.
# Failures of the script itself (a missing tool, a shell that does not come
# up within 30 s) end it with status 125.
set -u

fail() { echo "with-gnome.sh: $*" >&2; exit 125; }
extensions=()
before=""
while [ $# -gt 0 ]; do
    case "$1" in
        --extension) [ $# -ge 2 ] || fail "--extension needs a folder"; extensions+=("$2"); shift 2 ;;
        --before) [ $# -ge 2 ] || fail "--before needs a command"; before="$2"; shift 2 ;;
        --) shift; break ;;
        *) break ;;
    esac
done
if [ $# -eq 0 ]; then
    echo "usage: with-gnome.sh [--extension DIR]... [--] command [args...]" >&2
    exit 125
fi

[ "$(id -u)" -ne 0 ] || fail "GNOME Shell is run as an unprivileged user; use as-test-user.sh"
for tool in gnome-shell gnome-extensions gdbus gsettings dbus-daemon dbus-update-activation-environment; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done
input_dir="${PALQUIN_TEST_GNOME_INPUT:-}"
[ -f "$input_dir/metadata.json" ] || fail "PALQUIN_TEST_GNOME_INPUT names no extension folder"
extensions+=("$input_dir")

work="$(mktemp -d "${TMPDIR:-/tmp}/with-gnome.XXXXXX")" || fail "no temporary folder"
shell_pid=""
cmd_pid=""
bus_pids=()
# Stops a process and waits for it, at most 5 s before it is killed.
stop() {
    local pid="$1" i
    kill "$pid" 2>/dev/null || return 0
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
}
cleanup() {
    local pid
    for pid in $cmd_pid $shell_pid "${bus_pids[@]}"; do stop "$pid"; done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_SHELL_SESSION_MODE
# The bus's services (dconf's, which keeps the settings) run with the
# folders the bus was started with: a bus of with-keyring.sh's comes with
# private folders of its own, which are kept, its runtime folder too (where
# dconf tells its readers of a change: a shell with another would read its
# settings as they were at its start); a bus of ours gets ours.
own_bus=1
[ "${PALQUIN_KEYRING_SESSION:-}" = 1 ] && [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && own_bus=0
if [ "$own_bus" = 1 ] || [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$work/runtime" || fail "no runtime folder"
    export XDG_RUNTIME_DIR="$work/runtime"
fi
if [ "$own_bus" = 1 ]; then
    mkdir -p "$work/home" "$work/data" "$work/config" "$work/cache"
    export HOME="$work/home"
    export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
fi

# A bus daemon listening on a socket of ours, up once it answers.
start_bus() {  # socket path
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$1" >>"$work/bus.log" 2>&1 &
    bus_pids+=($!)
    local i
    for i in $(seq 50); do
        DBUS_SESSION_BUS_ADDRESS="unix:path=$1" gdbus call --session --dest org.freedesktop.DBus \
            --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetId >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    cat "$work/bus.log" >&2
    fail "no bus at $1"
}
start_bus "$work/system_bus"
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus"
if [ "$own_bus" = 1 ]; then
    start_bus "$XDG_RUNTIME_DIR/bus"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
fi

# The settings the shell reads at start, through dconf on this session bus:
# no animations (fewer frames to wait for), no welcome tour, no blanking.
gsettings set org.gnome.desktop.interface enable-animations false &&
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999' &&
gsettings set org.gnome.desktop.session idle-delay 0 || fail "could not write the shell's settings"
uuids=()
for dir in "${extensions[@]}"; do
    uuid="$(basename "$dir")"
    grep -q "\"uuid\": *\"$uuid\"" "$dir/metadata.json" 2>/dev/null ||
        fail "$dir is no extension folder named by its uuid"
    mkdir -p "$XDG_DATA_HOME/gnome-shell/extensions"
    cp -R "$dir" "$XDG_DATA_HOME/gnome-shell/extensions/$uuid" || fail "could not copy $dir"
    gnome-extensions enable "$uuid" >>"$work/enable.log" 2>&1 ||
        { cat "$work/enable.log" >&2; fail "gnome-extensions could not enable $uuid"; }
    uuids+=("$uuid")
done
if [ -n "$before" ]; then
    bash -c "$before" >"$work/before.log" 2>&1 || { cat "$work/before.log" >&2; fail "--before failed: $before"; }
    for dir in "$XDG_DATA_HOME"/gnome-shell/extensions/*/; do
        uuid="$(basename "$dir")"
        [[ " ${uuids[*]} " == *" $uuid "* ]] || uuids+=("$uuid")
    done
fi
# What --before said, for the command to read.
export PALQUIN_GNOME_BEFORE_LOG="$work/before.log"

gnome-shell --headless --wayland --no-x11 --virtual-monitor 1280x800 \
    --wayland-display=palquin-gnome >"$work/shell.log" 2>&1 &
shell_pid=$!
for _ in $(seq 300); do
    grep -q "GNOME Shell started" "$work/shell.log" && break
    kill -0 "$shell_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q "GNOME Shell started" "$work/shell.log" || { cat "$work/shell.log" >&2; fail "GNOME Shell did not start"; }
export WAYLAND_DISPLAY=palquin-gnome

shell_call() {  # method args... on org.gnome.Shell's own object
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --timeout 5 --method "$@"
}
# Every extension running (state 1, ENABLED, in the shell's list), or left
# alone as made for other versions of the shell, as its metadata says (4,
# OUT_OF_DATE); one that failed (3, ERROR) ends the session.
for uuid in "${uuids[@]}"; do
    state=""
    for _ in $(seq 50); do
        info="$(gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
            --timeout 5 --method org.gnome.Shell.Extensions.GetExtensionInfo "$uuid" 2>/dev/null)"
        state="$(sed -n "s/.*'state': <\([0-9.]*\)>.*/\1/p" <<<"$info")"
        state="${state%.*}"
        [ "$state" = 1 ] || [ "$state" = 4 ] && break
        sleep 0.1
    done
    if [ "$state" != 1 ] && [ "$state" != 4 ]; then
        echo "$info" >&2
        cat "$work/shell.log" >&2
        fail "the extension $uuid is not running (state ${state:-unknown})"
    fi
done
shell_call org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' >/dev/null ||
    fail "could not close the overview"
for _ in $(seq 50); do
    shell_call org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null |
        grep -q false && break
    sleep 0.1
done
shell_call org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive | grep -q false ||
    fail "the overview stayed open"
# For the services the bus starts later (a portal, a clipboard tool's helper).
dbus-update-activation-environment WAYLAND_DISPLAY XDG_RUNTIME_DIR >/dev/null 2>&1 ||
    fail "could not pass the display to the bus"

export GDK_BACKEND=wayland QT_QPA_PLATFORM=wayland XDG_SESSION_TYPE=wayland
export XDG_CURRENT_DESKTOP=GNOME PALQUIN_COMPOSITOR=gnome
# What the shell and its extensions log, for a test to show when it fails.
export PALQUIN_GNOME_SHELL_LOG="$work/shell.log"
"$@" <&0 &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=""
exit "$status"
