#!/usr/bin/env bash
# The paste figure: from the gesture to the keystroke's text in the target's
# field, for the program and for its floor (bench/paste_floor), in one
# session. bench/figures.sh starts it on sway, on X11 (openbox) and on
# GNOME Shell as
#
#   as-test-user.sh with-keyring.sh with-sway.sh paste_figure.sh BUILD_DIR [RUNS]
#   with-keyring.sh with-x11.sh paste_figure.sh BUILD_DIR [RUNS]
#   as-test-user.sh with-keyring.sh with-gnome.sh paste_figure.sh BUILD_DIR RUNS \
#       INSTALLED_PROGRAM CALLER
#
# On GNOME the program is the installed one, set up for the shell before it
# started, and its extension's `program` file names CALLER instead: a link
# this script points at the installed program for the program's runs and
# at the floor for the floor's, as the extension answers only the one
# executable named there.
#
# The gesture is the press that makes a double-click on the program's first
# entry, and a single press in the floor's window (on GNOME a double-click's
# too: Mutter keeps the focus in a window its press just focused, against
# an activation asked at once); its time is taken just before the
# compositor (sway's IPC, on GNOME the tests' pointer extension) or the X
# server (XTest) is asked for it, and the text's time is the target's own
# (PALQUIN_TARGET_TIMES). Both
# run RUNS times, alternately, after one unmeasured run each; prints
# "paste_ms.palquin" and "paste_ms.floor" (on X11 "x11_paste_ms..."), the
# medians in ms (on GNOME "gnome_paste_ms...").
set -euo pipefail
build="$1"
runs="${2:-9}"
here="$(cd "$(dirname "$0")/.." && pwd)"
call_as() { :; }  # executable: only GNOME's extension asks who calls
if [ "${PALQUIN_COMPOSITOR:-}" = gnome ]; then
    source "$here/tests/e2e/gnome_lib.sh"
    content_of="palquin palquin_test_target paste_floor"
    figure=gnome_paste_ms
    # The shell places the target and the floor where it finds room, from
    # the top left: the main window asks for a place clear of both.
    left=12000
    floor_clicks=1
    installed="$3"
    caller="$4"
    call_as() {  # replaced at once, never missing for a call in between
        ln -sfn "$1" "$caller.next" && mv -T "$caller.next" "$caller"
    }
elif [ -n "${WAYLAND_DISPLAY:-}" ]; then
    source "$here/tests/e2e/sway_lib.sh"
    figure=paste_ms
else
    # The same moves through XTest, each window known by its title.
    figure=x11_paste_ms
    declare -A window_of
    title_of() {  # app id -> a regex of its window's title (the program's changes after a copy)
        case $1 in palquin) echo '^Palquin' ;; palquin_test_target) echo '^paste target$' ;; *) echo '^paste floor$' ;; esac
    }
    wait_for_view() {  # app id -> 0 once the X server shows its window
        local id
        for _ in $(seq 100); do
            id="$(xdotool search --onlyvisible --name "$(title_of "$1")" 2>/dev/null | head -n1 || true)"
            [ -n "$id" ] && { window_of[$1]="$id"; return 0; }
            sleep 0.1
        done
        return 1
    }
    point_at() { xdotool mousemove --window "${window_of[$1]}" "$2" "$3"; }
    click() { xdotool click 1; }
    cursor() {  # press|release button1
        if [ "$1" = press ]; then xdotool mousedown 1; else xdotool mouseup 1; fi
    }
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-paste.XXXXXX")"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

if [ -n "${installed:-}" ]; then
    ln -s "$(dirname "$installed")" "$work/app"
else
    mkdir -p "$work/app"
    cp "$build/bin/palquin" "$work/app/palquin"
fi
printf '%s\r\n' '[settei]' 'jidou=0' 'user=1' 'user1=web' 'syoki=0' "left=${left:-1500}" 'top=1500' \
    'Width=2900' 'Height=4500' 'temae=0' '[date1]' 'kazu=0' 'date0=mail' 'date0U=taro@example.org' \
    'date0P=plain-old-pass' >"$work/app/date.ini"

PALQUIN_TARGET_TIMES=1 "$build/tests/palquin_test_target" window 0 0 >"$work/target.txt" 2>/dev/null &
pids+=($!)
wait_for_view palquin_test_target || { echo "paste_figure.sh: no target window" >&2; exit 1; }
call_as "$work/app/palquin"
"$work/app/palquin" >"$work/palquin.log" 2>&1 &
pids+=($!)
wait_for_view palquin || { echo "paste_figure.sh: no main window" >&2; exit 1; }
call_as "$build/bench/paste_floor"
"$build/bench/paste_floor" >"$work/floor.log" 2>&1 &
pids+=($!)
wait_for_view paste_floor || { cat "$work/floor.log" >&2; exit 1; }
sleep 1.2  # the main window floats and gets its own limits back

texts() { grep -c '^text ' "$work/target.txt" || true; }

# One paste: the target chosen by a click into it, then the gesture at X,Y of
# an application's window; prints the milliseconds, or nothing when no text came.
paste_once() {  # app id, x, y, clicks before the measured press
    call_as "$([ "$1" = palquin ] && echo "$work/app/palquin" || echo "$build/bench/paste_floor")"
    point_at palquin_test_target 60 20
    click
    sleep 0.5  # the main window notes the target every 200 ms
    point_at "$1" "$2" "$3"
    sleep 0.1
    if [ "$4" -gt 0 ]; then click; sleep 0.12; fi
    local before t0 t1
    before="$(texts)"
    t0="$(date +%s%6N)"
    cursor press button1
    for _ in $(seq 300); do
        [ "$(texts)" -gt "$before" ] && break
        sleep 0.01
    done
    cursor release button1
    [ "$(texts)" -gt "$before" ] || return 0
    t1="$(grep '^text ' "$work/target.txt" | sed -n "$((before + 1))p" | cut -d' ' -f3)"
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", (b - a) / 1000 }'
}

program() { paste_once palquin 110 47 1; }
floor() { paste_once paste_floor 150 100 "${floor_clicks:-0}"; }

program >/dev/null
floor >/dev/null
: >"$work/program.ms"
: >"$work/floor.ms"
for _ in $(seq "$runs"); do
    program >>"$work/program.ms"
    floor >>"$work/floor.ms"
done
median() {
    sort -n "$1" | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "n/a"; exit }
        print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "$figure.palquin $(median "$work/program.ms")"
echo "$figure.floor $(median "$work/floor.ms")"
echo "${figure}_samples.palquin $(tr '\n' ' ' <"$work/program.ms")" >&2
echo "${figure}_samples.floor $(tr '\n' ' ' <"$work/floor.ms")" >&2
# A side that never typed says why, if it said anything.
[ -s "$work/program.ms" ] || cat "$work/palquin.log" >&2
[ -s "$work/floor.ms" ] || cat "$work/floor.log" >&2
