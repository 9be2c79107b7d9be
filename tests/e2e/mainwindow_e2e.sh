#!/usr/bin/env bash
# The main window in a real X session, driven by real pointer events:
#   mainwindow_e2e.sh PALQUIN TARGET_WINDOW SILENT_KEYRING
# Runs inside with-x11.sh (a window manager up) and with-keyring.sh.
set -euo pipefail

target_bin="$2"
silent_bin="$3"
here="$(dirname "$0")"
source "$here/e2e_lib.sh"
source "$here/frames.sh"
python=/usr/bin/python3  # the system's, which has python3-xlib


start_target() {  # report file [refuse file] -> window id in target_win
    "$target_bin" window 600 400 ${2:+"$2"} >"$1" 2>/dev/null &
    target_pid=$!
    pids+=("$target_pid")
    for _ in $(seq 100); do
        target_win="$(grep '^window ' "$1" 2>/dev/null | cut -d' ' -f2 || true)"
        [ -n "$target_win" ] && return 0
        sleep 0.1
    done
    fail "the target window did not appear"
    exit 1
}

click_into_target() {
    xdotool mousemove --window "$target_win" 100 20 click 1
    sleep 0.5  # the main window notes the target every 200 ms
}

place_and_size() {  # the main window's settings as the file holds them
    echo "$(value settei left) $(value settei top) $(value settei Width) $(value settei Height)"
}

# --- 1. The ID pasted by a double-click, the Pass by a right release --------
{
    printf '%s\n' '[settei]' 'jidou=0' 'user=1' 'user1=web' 'syoki=0' \
        'left=1500' 'top=1500' 'Width=2900' 'Height=4500' 'temae=0'
    entries
} | write_ini

start_palquin

# A second copy tells the user and ends, leaving the file as it was.
cp "$ini" "$work/before.ini"
"$work/app/palquin" >/dev/null 2>&1 &
second=$!
pids+=("$second")
if box="$(wait_for_window '^Palquin$')"; then
    timeout 10 xdotool windowactivate --sync "$box" key Return
    for _ in $(seq 50); do kill -0 "$second" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$second" 2>/dev/null; then
        fail "the second copy did not end after its notice"
    elif cmp -s "$ini" "$work/before.ini" && kill -0 "$palquin_pid" 2>/dev/null; then
        pass "a second copy is turned away; the first and the file are untouched"
    else
        fail "the second copy changed the file or ended the first"
    fi
else
    fail "the second copy showed no notice"
fi

start_target "$work/target1.txt"

# The same without the mouse: the window opens with the keys of its entry
# list. Down chooses an entry, Return pastes its ID, Shift+Return its Pass;
# the menu key opens a menu of the same (its second item pastes the Pass),
# which closes on one Escape (X11 reports that key twice).
keys_into_target() {  # keys -> typed into Palquin, having come from the empty target
    xdotool windowactivate --sync "$target_win" key ctrl+a BackSpace
    sleep 0.5  # the main window notes the target every 200 ms
    xdotool windowactivate --sync "$palquin_win"
    sleep 0.3
    xdotool key "$@"
}
keys_into_target Down Return
if wait_for_target_text "$work/target1.txt" "taro@example.org"; then
    pass "Down and Return paste the ID into the target"
else
    fail "after Down and Return the target holds '$(target_text "$work/target1.txt")'"
fi
keys_into_target Down shift+Return
if wait_for_target_text "$work/target1.txt" "Shift+Secret"; then
    pass "Shift+Return pastes the Pass"
else
    fail "after Shift+Return the target holds '$(target_text "$work/target1.txt")'"
fi
keys_into_target Down Menu
sleep 0.3
xdotool key Down Down Return
if wait_for_target_text "$work/target1.txt" "p3"; then
    pass "the menu key's menu pastes the Pass"
else
    fail "after the menu's paste the target holds '$(target_text "$work/target1.txt")'"
fi
keys_into_target Menu
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key Return
if wait_for_target_text "$work/target1.txt" "shopper"; then
    pass "the menu closes on Escape, and Return pastes the ID"
else
    fail "after the menu's Escape the target holds '$(target_text "$work/target1.txt")'"
fi
xdotool windowactivate --sync "$target_win" key ctrl+a BackSpace

click_into_target
xdotool mousemove --window "$palquin_win" "$list_x" "$(item_y 0)" click --repeat 2 --delay 120 1
if wait_for_target_text "$work/target1.txt" "taro@example.org"; then
    pass "a double-click pastes the ID into the target"
else
    fail "target holds '$(target_text "$work/target1.txt")' instead of the ID"
fi

# The Pass of the second entry, while Shift is held: it must still paste.
click_into_target
xdotool key --window "$target_win" ctrl+a BackSpace
xdotool mousemove --window "$palquin_win" "$list_x" "$(item_y 1)" click 1
sleep 0.3
xdotool mousemove --window "$palquin_win" "$pass_x" "$pass_y"
sleep 0.2
xdotool keydown shift mousedown 3 mouseup 3 keyup shift
if wait_for_target_text "$work/target1.txt" "Shift+Secret"; then
    pass "a right release over the Pass box pastes the Pass, Shift held"
else
    fail "target holds '$(target_text "$work/target1.txt")' instead of the Pass"
fi

# --- 2. A program no one here wrote takes the paste too ---------------------
zenity --entry --title=palquin-e2e-zenity --text=ID >"$work/zenity.txt" 2>/dev/null &
zenity_pid=$!
pids+=("$zenity_pid")
zenity_win="$(wait_for_window 'palquin-e2e-zenity')"
timeout 10 xdotool windowactivate --sync "$zenity_win"
sleep 0.6
xdotool mousemove --window "$palquin_win" "$list_x" "$(item_y 2)" click --repeat 2 --delay 120 1
sleep 0.8
timeout 10 xdotool windowactivate --sync "$zenity_win" key Return
wait_for_end "$zenity_pid" 10 || true
if [ "$(cat "$work/zenity.txt")" = "shopper" ]; then
    pass "zenity --entry receives the pasted ID"
else
    fail "zenity printed '$(cat "$work/zenity.txt")'"
fi

# --- 3. A paste after the target closed pastes nothing ----------------------
click_into_target
kill "$target_pid"
sleep 0.5
before="$(xdotool getactivewindow 2>/dev/null || echo none)"
xdotool mousemove --window "$palquin_win" "$list_x" "$(item_y 0)" click --repeat 2 --delay 120 1
sleep 0.8
if kill -0 "$palquin_pid" 2>/dev/null; then
    pass "a paste to a closed target does nothing and the program lives"
else
    fail "the program ended after a paste to a closed target"
fi

# --- 4. A target whose activation the window manager declines: no paste ----
# The target takes the focus, so that the main window notes it, and then
# refuses it: openbox cannot activate it, and the Ctrl+V must not go out (it
# would reach whatever window has the focus). A witness hears every key
# pressed on the display; it hears the paste while the target still takes it.
"$python" "$here/key_witness.py" "$work/witnessing" >"$work/keys.txt" 2>"$work/witness.log" &
pids+=("$!")
for _ in $(seq 100); do [ -e "$work/witnessing" ] && break; sleep 0.1; done
pastes_heard() { grep -c '^press v$' "$work/keys.txt" || true; }
refusals_logged() { grep -cE 'no paste: window 0x[0-9a-f]+ not (holding the keyboard in time|brought forward)' "$work/palquin.log" || true; }
if [ -e "$work/witnessing" ]; then
    start_target "$work/target3.txt" "$work/refuse"
    click_into_target
    xdotool mousemove --window "$palquin_win" "$list_x" "$(item_y 0)" click --repeat 2 --delay 120 1
    if wait_for_target_text "$work/target3.txt" "taro@example.org" && [ "$(pastes_heard)" = 1 ]; then
        pass "the witness hears the paste into a target that takes the activation"
    else
        fail "the target holds '$(target_text "$work/target3.txt")', the witness heard $(pastes_heard) paste(s)"
    fi
    touch "$work/refuse"
    for _ in $(seq 50); do grep -q '^refusing' "$work/target3.txt" && break; sleep 0.1; done
    grep -q '^refusing' "$work/target3.txt" || fail "the target did not start refusing the focus"
    refusals="$(refusals_logged)"
    xdotool mousemove --window "$palquin_win" "$list_x" "$(item_y 1)" click --repeat 2 --delay 120 1
    sleep 1  # past the main window's bound for the target to come forward
    active="$(xdotool getactivewindow 2>/dev/null || echo none)"
    if [ "$active" = "$target_win" ]; then
        fail "the window manager activated the refusing target: the case proves nothing"
    elif [ "$(pastes_heard)" = 1 ] && [ "$(target_text "$work/target3.txt")" = "taro@example.org" ] &&
            [ "$(refusals_logged)" -gt "$refusals" ]; then
        pass "a target the window manager does not activate gets no paste, and none goes out"
    else
        fail "after a declined activation the witness heard $(pastes_heard) paste(s) in all," \
            "the target holds '$(target_text "$work/target3.txt")'," \
            "the log tells $(( $(refusals_logged) - refusals )) paste(s) dropped"
    fi
else
    fail "the key witness did not start: $(cat "$work/witness.log")"
fi
stop_processes 5 "$target_pid"

# --- 5. The close writes the settings; the next start restores them ---------
xdotool windowmove "$palquin_win" 210 180
sleep 0.5
close_palquin
for key in left top Width Height temae user jidou syoki; do
    [ -n "$(value settei "$key")" ] || fail "the close did not write $key"
done
[ "$(value settei syoki)" = "0" ] || fail "syoki is '$(value settei syoki)'"
[ "$(value settei user)" = "1" ] || fail "user is '$(value settei user)'"
saved="$(place_and_size)"
start_palquin
close_palquin
now="$(place_and_size)"
if [ "$now" = "$saved" ]; then
    pass "a restart restores the place and size ($saved twips)"
else
    fail "place and size went from $saved to $now over a restart"
fi

# At a scale of 1.5 the window manager gives the window a native pixel off
# what it asked: the close must not write that back as the user's.
{
    printf '%s\n' '[settei]' 'jidou=0' 'user=1' 'user1=web' 'syoki=0' \
        'left=1500' 'top=1500' 'Width=4500' 'Height=4500' 'temae=0'
    entries
} | write_ini
launch=(env QT_SCALE_FACTOR=1.5)
start_palquin
close_palquin
check "at scale 1.5 a window left alone writes back its place and size" \
    "$(place_and_size)" "1500 1500 4500 4500"
start_palquin
xdotool windowmove "$palquin_win" 210 180
sleep 0.5
close_palquin
saved="$(place_and_size)"
start_palquin
close_palquin
check "at scale 1.5 a moved window keeps its size and comes back where it was moved" \
    "$(place_and_size)" "$saved"
[ "${saved#* * }" = "4500 4500" ] || fail "moving at scale 1.5 changed the size: $saved"
launch=()

# --- 6. Auto-hide: the strip when the pointer leaves, back when it touches --
{
    printf '%s\n' '[settei]' 'jidou=1' 'user=1' 'user1=web' 'syoki=0' \
        'left=1500' 'top=1500' 'Width=4500' 'Height=4500' 'temae=0'
    entries
} | write_ini
start_palquin
xdotool mousemove --window "$palquin_win" 100 100
sleep 1.2
eval "$(xdotool getwindowgeometry --shell "$palquin_win")"
[ "$HEIGHT" -gt 100 ] || fail "the window hid while the pointer was over it"
xdotool mousemove 1100 900
# The outer height, as the X server has the frame: the client area and what
# the window manager adds around it.
stripped=0
wait_for_strip 2>/dev/null && stripped=1
read -r _ _ WIDTH outer < <(frame_place "$palquin_win")
read -r _ _ _ HEIGHT < <(geometry_of "$palquin_win")
if [ "$stripped" = 1 ] && [ "$outer" = "$strip_height" ]; then
    pass "auto-hide shrinks the window to the strip ($HEIGHT pixels and $((outer - HEIGHT)) of frame)"
else
    fail "the window is $WIDTH x $outer, frame included ($HEIGHT without), after the pointer left"
fi
xdotool mousemove --window "$palquin_win" 1 1
sleep 0.3
xdotool mousemove --window "$palquin_win" 2 3
sleep 1
eval "$(xdotool getwindowgeometry --shell "$palquin_win")"
if [ "$HEIGHT" -gt 100 ]; then
    pass "touching the strip brings the window back"
else
    fail "the window stayed $WIDTH x $HEIGHT after the pointer touched the strip"
fi
# Minimised and put back, the pointer over it all along: openbox grows it
# back out of its icon, and a look at the pointer meanwhile found the
# desktop. Several rounds, as the look falls anywhere in its interval.
strips=0
for _ in 1 2 3 4 5 6; do
    xdotool windowminimize --sync "$palquin_win"
    sleep 0.3
    xdotool windowactivate --sync "$palquin_win"
    sleep 0.8
    eval "$(xdotool getwindowgeometry --shell "$palquin_win")"
    if [ "$HEIGHT" -le 100 ]; then
        strips=$((strips + 1))
        # Touched, the strip gives the window back for the next round.
        xdotool mousemove --window "$palquin_win" 1 1
        sleep 0.3
        xdotool mousemove --window "$palquin_win" 2 3
        sleep 1
    fi
done
check "back from minimised under the pointer the window is whole (strips in 6 rounds)" "$strips" 0
close_palquin

# --- 7. Always on top stays above a newly activated window ------------------
{
    printf '%s\n' '[settei]' 'jidou=0' 'user=1' 'user1=web' 'syoki=0' \
        'left=1500' 'top=1500' 'Width=4500' 'Height=4500' 'temae=1'
    entries
} | write_ini
start_palquin
start_target "$work/target2.txt"
timeout 10 xdotool windowactivate --sync "$target_win"
sleep 0.5
stacking="$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')"
top_index=-1; target_index=-1; i=0
for w in $stacking; do
    [ "$((w))" = "$palquin_win" ] && top_index=$i
    [ "$((w))" = "$target_win" ] && target_index=$i
    i=$((i + 1))
done
if xprop -id "$palquin_win" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && [ "$top_index" -gt "$target_index" ]; then
    pass "always on top keeps the window above a newly activated one"
else
    fail "stacking: palquin at $top_index, target at $target_index"
fi
close_palquin

# --- 8. A keyring that takes calls and never answers -------------------------
# On a bus of its own, whose keyring service owns its name and is silent. The
# window comes up at once where it was, auto-hide on and the pointer over it
# does not collapse it, and an ID is copied while the key read still waits.
{
    printf '%s\n' '[settei]' 'jidou=1' 'user=1' 'user1=web' 'syoki=0' \
        'left=1500' 'top=1500' 'Width=4500' 'Height=4500' 'temae=0'
    entries
} | write_ini
bus="$(dbus-daemon --session --fork --print-address=1 --print-pid=1)"
bus_address="$(sed -n 1p <<<"$bus")"
pids+=("$(sed -n 2p <<<"$bus")")
DBUS_SESSION_BUS_ADDRESS="$bus_address" "$silent_bin" >"$work/silent.txt" 2>&1 &
pids+=("$!")
for _ in $(seq 50); do grep -q '^owned' "$work/silent.txt" && break; sleep 0.1; done
grep -q '^owned' "$work/silent.txt" || fail "the silent keyring did not take its name"
xdotool mousemove 250 250  # where the window will come up
started=$(date +%s%N)
DBUS_SESSION_BUS_ADDRESS="$bus_address" "$work/app/palquin" >>"$work/palquin.log" 2>&1 &
palquin_pid=$!
pids+=("$palquin_pid")
palquin_win="$(wait_for_window 'Palquin')"
shown_ms=$(( ($(date +%s%N) - started) / 1000000 ))
# The key read is bounded at 10 s: a window that waited for it comes after that.
if [ "$shown_ms" -lt 5000 ]; then
    pass "with a silent keyring the window is up in $shown_ms ms"
else
    fail "with a silent keyring the window took $shown_ms ms"
fi
sleep 1.2  # past several ticks of the auto-hide timer
eval "$(xdotool getwindowgeometry --shell "$palquin_win")"
if [ "$HEIGHT" -gt 100 ] && [ "$WIDTH" -gt 100 ]; then
    pass "the window is not collapsed while the keyring is silent ($WIDTH x $HEIGHT at $X,$Y)"
else
    fail "the window is $WIDTH x $HEIGHT while the keyring is silent"
fi
xdotool mousemove --window "$palquin_win" "$list_x" "$(item_y 0)" click 1
sleep 0.3
timeout 20 "$target_bin" clipboard >"$work/clip.txt" 2>/dev/null || true
check "an ID is copied while the key read waits" "$(target_text "$work/clip.txt")" "taro@example.org"
close_palquin  # also while the key read still waits
check "the window stood at its stored place and size" \
    "$(value settei left) $(value settei top) $(value settei Width) $(value settei Height)" \
    "1500 1500 4500 4500"

log_keeps_secrets taro@example.org plain-old-pass t-1234 Shift+Secret shopper

finish
