#!/usr/bin/env bash
# The main window on a real desktop, its geometry read from the X server:
#   desktop_e2e.sh PALQUIN [STRIP_PNG]
# Starts on a busy machine, hide-and-return cycles, the strip (a picture of
# it goes to STRIP_PNG), a stored place off every screen, and the buttons the
# windows ask the window manager for. Runs inside with-x11.sh (openbox, a
# 1280 x 1024 screen) and with-keyring.sh.
set -euo pipefail

strip_png="${2:-}"
source "$(dirname "$0")/e2e_lib.sh"
source "$(dirname "$0")/frames.sh"

[ -n "${PALQUIN_X11_WM_PID:-}" ] || { echo "needs a window manager (with-x11.sh)" >&2; exit 1; }

# The stored place and size: 1500, 1200, 4500 x 3300 twips are 100, 80,
# 300 x 220 pixels, frame included.
stored_outer="100 80 300 220"
settings_file() {  # jidou left top
    printf '%s\n' '[settei]' "jidou=$1" 'user=1' 'user1=web' 'syoki=0' \
        "left=$2" "top=$3" 'Width=4500' 'Height=3300' 'temae=0' | write_ini
}
stored_place() { echo "$(value settei left) $(value settei top) $(value settei Width) $(value settei Height)"; }

wait_for_outer() {  # expected "x y w h" -> 0 once the frame has it, within 5 s
    for _ in $(seq 50); do
        [ "$(frame_place "$palquin_win")" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# A stopped window manager stays stopped when the script ends early.
wm_paused=0
resume_wm() { [ "$wm_paused" = 1 ] && kill -CONT "$PALQUIN_X11_WM_PID"; wm_paused=0; }
trap 'resume_wm; cleanup' EXIT

# --- 1. Ten starts on a busy machine -----------------------------------------
# The program shares one processor with three busy loops; every other start,
# the window manager is held for 1.5 s, as a loaded one is slow to frame a
# new window. Each start must come up at the stored place and outer size.
cpu="$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')"
busy=()
for _ in 1 2 3; do
    taskset -c "$cpu" sh -c 'while :; do :; done' &
    busy+=("$!")
    pids+=("$!")
done
launch=(taskset -c "$cpu")
bad_starts=0
for n in $(seq 10); do
    settings_file 0 1500 1200
    if [ $((n % 2)) = 1 ]; then
        kill -STOP "$PALQUIN_X11_WM_PID"
        wm_paused=1
        ( sleep 1.5; kill -CONT "$PALQUIN_X11_WM_PID" ) &
        resumer=$!
        start_palquin
        wait_for_end "$resumer" 10 || true
        wm_paused=0
    else
        start_palquin
    fi
    if ! wait_for_outer "$stored_outer"; then
        fail "start $n: the window is at $(frame_place "$palquin_win") instead of $stored_outer"
        bad_starts=$((bad_starts + 1))
    fi
    close_palquin
    [ "$(stored_place)" = "1500 1200 4500 3300" ] ||
        fail "start $n: the close stored $(stored_place)"
done
[ "$bad_starts" = 0 ] && pass "ten starts on a busy machine give the stored place and outer size"
kill "${busy[@]}"
launch=()

# --- 2. Ten hide-and-return cycles, and the strip -----------------------------
settings_file 1 1500 1200
xdotool mousemove 250 200  # where the window comes up
start_palquin
wait_for_outer "$stored_outer" || fail "the window came up at $(frame_place "$palquin_win")"
xdotool mousemove --window "$palquin_win" 150 100
sleep 0.7
cycles_held=1
for n in $(seq 10); do
    xdotool mousemove 1100 900
    if ! wait_for_strip; then
        fail "cycle $n: the window did not shrink to its strip"
        cycles_held=0
        break
    fi
    read -r cx cy cw ch < <(geometry_of "$palquin_win")
    if [ "$n" = 1 ]; then
        # The label "マウスをおいてね" is 1695 twips wide: 113 pixels.
        if [ "$cw" -ge 113 ]; then
            pass "the strip's client area is $cw pixels wide, the label's width"
        else
            fail "the strip's client area is $cw x $ch pixels"
        fi
        # The label's text shows whole: its dark pixels run across eight
        # characters' width at least, not cut off after a few.
        sleep 0.3
        xwd -silent -root -out "$work/screen.xwd"
        xwdtopnm "$work/screen.xwd" 2>/dev/null | pamcut -left "$cx" -top "$cy" -width "$cw" -height "$ch" \
            >"$work/strip.ppm"
        [ -n "$strip_png" ] && pnmtopng "$work/strip.ppm" >"$strip_png" 2>/dev/null
        span="$(ppmtopgm "$work/strip.ppm" | pamtopnm -plain | tr -s ' \n' '\n\n' | awk '
            NR == 2 {w = $1} NR == 4 {dark = $1 * 0.4} NR <= 4 {next}
            $1 < dark { x = (NR - 5) % w; if (lo == "" || x < lo) lo = x; if (x > hi) hi = x }
            END {print (lo == "" ? 0 : hi - lo + 1)}')"
        if [ "$span" -ge 64 ]; then
            pass "the strip shows its label's text whole ($span pixels of text)"
        else
            fail "the strip shows $span pixels of its label's text"
        fi
    fi
    # One touch: the pointer moves onto the label once.
    xdotool mousemove $((cx + 40)) $((cy + 6))
    if ! wait_for_outer "$stored_outer"; then
        fail "cycle $n: back at $(frame_place "$palquin_win") instead of $stored_outer"
        cycles_held=0
        break
    fi
    sleep 0.3
done
[ "$cycles_held" = 1 ] && pass "ten hide-and-return cycles leave the place and outer size as stored; one touch brings it back"
# Closed while it is a strip: the size from before the hiding is stored.
xdotool mousemove 1100 900
wait_for_strip || fail "the window did not shrink to its strip before the close"
close_palquin
check "ten cycles and a close as a strip store the place and size as they were" \
    "$(stored_place)" "1500 1200 4500 3300"

# --- 3. A stored place off every screen --------------------------------------
# A monitor that was unplugged, far below and to the left: the window comes
# up on the screen's bottom-left corner, the least move that shows it whole.
settings_file 0 -200000 900000
cp "$ini" "$work/before.ini"
start_palquin
if wait_for_outer "0 804 300 220"; then
    pass "a place off every screen comes up wholly on the nearest screen"
else
    fail "the window is at $(frame_place "$palquin_win") for a place off every screen"
fi
cmp -s "$ini" "$work/before.ini" || fail "the file changed before the close"

# --- 4. The buttons each window asks for -------------------------------------
# _MOTIF_WM_HINTS: flags, functions, decorations. Functions: 0x1 all but
# those named, 0x8 minimise, 0x10 maximise; decorations: 0x1 all but those
# named, 0x20 minimise, 0x40 maximise.
motif() {  # window id -> "minimise maximise", each yes or no
    local hints functions decorations
    hints="$(xprop -id "$1" _MOTIF_WM_HINTS | sed 's/.*= //; s/,//g')"
    read -r _ functions decorations _ <<<"$hints"
    if (( functions & 1 || decorations & 1 )); then echo "inverted"; return; fi
    echo "$(( functions & 0x8 && decorations & 0x20 ? 1 : 0 )) $(( functions & 0x10 || decorations & 0x40 ? 1 : 0 ))" |
        sed 's/1/yes/g; s/0/no/g'
}
check "the main window asks for a minimise button and no maximise button" \
    "$(motif "$palquin_win")" "yes no"
# "設定": at 1920, 0 (855 x 255) of the top strip, which starts 1450 twips
# left of the window's centre.
xdotool mousemove --window "$palquin_win" $(( (4500 / 2 - 1450 + 1920 + 855 / 2) / 15 )) 8 click 1
if settings_win="$(wait_for_window '^設定$')"; then
    check "the settings window asks for neither" "$(motif "$settings_win")" "no no"
else
    fail "no settings window"
fi
check "the close stored the place on the screen" "$(value settei left) $(value settei top)" "0 12060"

finish
