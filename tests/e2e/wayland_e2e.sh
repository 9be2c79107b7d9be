#!/usr/bin/env bash
# The main window natively on Wayland, in a headless compositor, driven by
# pointer events asked of the compositor:
#   wayland_e2e.sh PALQUIN TARGET_WINDOW
# Runs inside with-keyring.sh and with-sway.sh, with-kwin.sh
# (PALQUIN_COMPOSITOR=kwin) or with-gnome.sh (PALQUIN_COMPOSITOR=gnome, the
# program installed with its extension: gnome_e2e.sh): sway_lib.sh,
# kwin_lib.sh or gnome_lib.sh drive it.
# PALQUIN_E2E_DEBUG=1 logs the program's Wayland messages, shown on a failure.
set -euo pipefail

target_bin="$2"
source "$(dirname "$0")/e2e_lib.sh"
if [ "${PALQUIN_COMPOSITOR:-sway}" = kwin ]; then
    source "$(dirname "$0")/kwin_lib.sh"
    # KWin lists windows and takes keys only for a program its desktop file
    # names by its path: the one the desktop set-up writes, into
    # $XDG_DATA_HOME/applications (with-kwin.sh's).
    "$work/app/palquin" --install-desktop >"$work/setup.log" 2>&1 ||
        { cat "$work/setup.log" >&2; fail "palquin --install-desktop"; }
    [ -f "$PALQUIN_KDE_APPLICATIONS/palquin.desktop" ] ||
        fail "palquin --install-desktop wrote no entry where KWin reads it"
elif [ "${PALQUIN_COMPOSITOR:-sway}" = gnome ]; then
    source "$(dirname "$0")/gnome_lib.sh"
    # The extension was set up before the shell started (gnome_e2e.sh).
    if grep -q "log in again" "${PALQUIN_GNOME_BEFORE_LOG:-/dev/null}"; then
        pass "palquin --install-desktop set the extension up and said to log in again"
    else
        fail "palquin --install-desktop said: $(cat "${PALQUIN_GNOME_BEFORE_LOG:-/dev/null}")"
    fi
    # The strip's 600 twips hold the frame Qt draws on GNOME too.
    strip_height=$((strip_height - qt_title - qt_border))
else
    source "$(dirname "$0")/sway_lib.sh"
fi

write_ini() {  # lines on stdin, written with CR LF
    sed 's/$/\r/' > "$ini"
}


start_palquin() {
    ${PALQUIN_E2E_DEBUG:+env WAYLAND_DEBUG=1} "$work/app/palquin" >>"$work/palquin.log" 2>&1 &
    palquin_pid=$!
    pids+=("$palquin_pid")
    wait_for_view palquin || { fail "the main window did not appear"; finish; }
    [ "${PALQUIN_COMPOSITOR:-sway}" = gnome ] && { sleep 0.1; nudge_pointer; }
    sleep 1.2  # the window gets its own limits back once sway has floated it
}

close_palquin() {
    stop_processes 10 "$palquin_pid"
}

start_target() {  # report file
    "$target_bin" window 0 0 >"$1" 2>/dev/null &
    target_pid=$!
    pids+=("$target_pid")
    wait_for_view palquin_test_target || { fail "the target window did not appear"; finish; }
}

click_into_target() {
    point_at palquin_test_target 60 20
    click
    sleep 0.5  # the main window notes the target every 200 ms
}

settei() {  # jidou Width
    printf '%s\n' '[settei]' "jidou=$1" 'user=1' 'user1=web' 'syoki=0' \
        'left=1500' 'top=1500' "Width=$2" 'Height=4500' 'temae=0'
}

{ settei 0 2900; entries; } | write_ini

# --- 0. The first paste of each start lands ---------------------------------
# sway's seat has no keyboard of its own here (with-sway.sh's pointer-only
# seat): the program's is the first, and a window told of it too late loses
# the keys. A race, so a few starts, pasting at once into a window already
# open; the keyboard goes with each program that ends.
start_target "$work/target0.txt"
rounds=3
[ "${PALQUIN_COMPOSITOR:-sway}" = kwin ] && rounds=1
pasted=""
for round in $(seq "$rounds"); do
    "$work/app/palquin" >>"$work/palquin.log" 2>&1 &
    palquin_pid=$!
    pids+=("$palquin_pid")
    wait_for_view palquin || fail "the main window did not appear"
    click_into_target
    point_at palquin "$list_x" "$(item_y 2)"
    double_click
    pasted+=shopper
    wait_for_target_text "$work/target0.txt" "$pasted" || true
    close_palquin
done
check "the first paste of each of $rounds starts lands" "$(target_text "$work/target0.txt")" "$pasted"
stop_processes 5 "$target_pid"

# --- 1. The window floats, the ID goes by a double-click, the Pass by a right release
start_palquin
read -r _ _ width height _ floating _ <<<"$(view palquin)"
if [ "$floating" = 1 ] && [ "$width" -lt 400 ]; then
    pass "the main window floats at its own size (${width}x${height})"
else
    fail "the main window is ${width}x${height}, floating=$floating"
fi
# GNOME Shell places a window where the program asks (settei's 1500 twips).
if [ "${PALQUIN_COMPOSITOR:-sway}" = gnome ]; then
    read -r x y _ <<<"$(view palquin)"
    check "the stored place is honoured on GNOME" "$x $y" "$((100 + qt_border)) $((100 + qt_title))"
fi

start_target "$work/target1.txt"
click_into_target
focused palquin_test_target || fail "the target did not take the focus"
point_at palquin "$list_x" "$(item_y 0)"
double_click
if wait_for_target_text "$work/target1.txt" "taro@example.org"; then
    pass "a double-click pastes the ID into a Qt window"
else
    fail "the Qt target holds '$(target_text "$work/target1.txt")' instead of the ID"
fi

click_into_target
point_at palquin "$list_x" "$(item_y 1)"
click
sleep 0.3
point_at palquin "$pass_x" "$pass_y"
sleep 0.2
click button3
# The field still holds the ID pasted before: the Pass comes after it.
if wait_for_target_text "$work/target1.txt" "taro@example.orgShift+Secret"; then
    pass "a right release over the Pass box pastes the Pass"
else
    fail "the Qt target holds '$(target_text "$work/target1.txt")' after the Pass"
fi

# The Pass is still on the clipboard, marked for clipboard managers.
types="$(timeout 5 wl-paste --list-types 2>/dev/null || true)"
if grep -qx 'x-kde-passwordManagerHint' <<<"$types"; then
    pass "the Pass on the Wayland clipboard carries the secret hint"
else
    fail "the clipboard offers: $(tr '\n' ' ' <<<"$types")"
fi

# A right drag copies the Pass of each entry it passes; its release pastes nothing.
before="$(target_text "$work/target1.txt")"
click_into_target
point_at palquin "$list_x" "$(item_y 2)"
cursor press button3
sleep 0.2
drag_to palquin "$list_x" "$(item_y 1)"
sleep 0.3
cursor release button3
sleep 0.8
copied="$(timeout 5 wl-paste --no-newline 2>/dev/null || true)"
if [ "$copied" = "Shift+Secret" ] && [ "$(target_text "$work/target1.txt")" = "$before" ]; then
    pass "a right drag copies the Pass under the pointer and pastes nothing"
else
    fail "after a right drag: copied '$copied', the target holds '$(target_text "$work/target1.txt")'"
fi

# --- 2. A GTK program takes the paste too ------------------------------------
zenity --entry --title=palquin-e2e-zenity --text=ID >"$work/zenity.txt" 2>/dev/null &
zenity_pid=$!
pids+=("$zenity_pid")
wait_for_view zenity || fail "zenity did not appear"
sleep 0.6
focused zenity || fail "zenity did not take the focus"
point_at palquin "$list_x" "$(item_y 2)"
double_click
sleep 0.8
# Return ends the dialog with its text.
activate zenity
sleep 0.3
type_key 28
for _ in $(seq 50); do kill -0 "$zenity_pid" 2>/dev/null || break; sleep 0.1; done
if [ "$(cat "$work/zenity.txt")" = "shopper" ]; then
    pass "a GTK text field (zenity --entry) receives the pasted ID"
else
    fail "zenity printed '$(cat "$work/zenity.txt")'"
fi

# --- 3. A paste after the target closed pastes nothing ----------------------
click_into_target
stop_processes 5 "$target_pid"
sleep 0.5
point_at palquin "$list_x" "$(item_y 0)"
double_click
sleep 0.8
if kill -0 "$palquin_pid" 2>/dev/null && focused palquin; then
    pass "a paste to a closed target does nothing and the program lives"
else
    fail "after a paste to a closed target: program alive=$(kill -0 "$palquin_pid" 2>/dev/null && echo yes || echo no)"
fi

# --- 3b. A compositor that stops answering holds the window up not for good
# sway stopped with the second press of a double-click on its way to the
# program (which is held meanwhile, so it reads the press only then): the
# program takes the gesture, gives the paste up on its own timers, and a
# paste after sway is back lands. (sway's IPC socket is named after it.)
if [ "${PALQUIN_COMPOSITOR:-sway}" = sway ]; then
    sway_pid="$(basename "$SWAYSOCK" | cut -d. -f3)"
    start_target "$work/target4.txt"
    click_into_target
    given_up() { grep -c 'not holding the keyboard in time' "$work/palquin.log" || true; }
    before="$(given_up)"
    point_at palquin "$list_x" "$(item_y 0)"
    click
    sleep 0.12
    kill -STOP "$palquin_pid"
    cursor press button1
    kill -STOP "$sway_pid"
    kill -CONT "$palquin_pid"
    for _ in $(seq 50); do [ "$(given_up)" -gt "$before" ] && break; sleep 0.1; done
    after="$(given_up)"
    kill -CONT "$sway_pid"
    cursor release button1
    if [ "$after" -gt "$before" ] && [ -z "$(target_text "$work/target4.txt")" ]; then
        pass "against a stopped compositor the program takes the gesture and gives the paste up"
    else
        fail "with sway stopped the program gave no paste up ($before then $after), target '$(target_text "$work/target4.txt")'"
    fi
    sleep 0.3
    click_into_target
    point_at palquin "$list_x" "$(item_y 0)"
    double_click
    if wait_for_target_text "$work/target4.txt" "taro@example.org"; then
        pass "once the compositor is back a paste lands"
    else
        fail "after sway came back the target holds '$(target_text "$work/target4.txt")'"
    fi
    stop_processes 5 "$target_pid"
fi
close_palquin


# --- 4. Auto-hide: the strip when the pointer leaves, back when it touches --
{ settei 1 4500; entries; } | write_ini
# GNOME Shell shows a new window where it likes before it moves it to the
# stored place: the pointer waits there, as elsewhere it stays where the
# last window was.
[ "${PALQUIN_COMPOSITOR:-sway}" = gnome ] && cursor set 200 200
start_palquin
point_at palquin 100 100
sleep 1.2
read -r _ _ width height _ _ <<<"$(view palquin)"
[ "$height" -gt 100 ] || fail "the window hid while the pointer was over it (${width}x${height})"
cursor set 1200 760
sleep 1.5
# The compositor tells the program of no frame (sway draws its title bar
# outside the window's content, KWin none here): the content is the strip.
read -r _ _ width height _ _ <<<"$(view palquin)"
if [ "$height" = "$strip_height" ]; then
    pass "auto-hide shrinks the window to the strip (${width}x${height})"
else
    fail "the window is ${width}x${height} after the pointer left"
fi
point_at palquin 1 1
sleep 0.3
point_at palquin 2 3
sleep 1
read -r _ _ width height _ _ <<<"$(view palquin)"
if [ "$height" -gt 100 ]; then
    pass "touching the strip brings the window back (${width}x${height})"
else
    fail "the window stayed ${width}x${height} after the pointer touched the strip"
fi
close_palquin

# --- KWin keeps the window above: 常に手前 stored on, at start, no notice --
if [ "${PALQUIN_COMPOSITOR:-sway}" = kwin ]; then
    { settei 0 2900 | sed 's/^temae=0$/temae=1/'; entries; } | write_ini
    start_palquin
    sleep 0.5
    above="$(kde windows | awk '$1 == "palquin" { print $7 }')"
    ours="$(kde windows | grep -c '^palquin ' || true)"
    if [ "$above" = 1 ] && [ "$ours" = 1 ]; then
        pass "常に手前 keeps the main window above on KWin, and no box opens at start"
    else
        fail "KWin lists $ours window(s) of ours, kept above: '$above'"
    fi
    close_palquin
fi

# --- GNOME Shell keeps the window above through the extension ---------------
if [ "${PALQUIN_COMPOSITOR:-sway}" = gnome ]; then
    { settei 0 2900 | sed 's/^temae=0$/temae=1/'; entries; } | write_ini
    start_palquin
    sleep 0.5
    above="$(view palquin | cut -d' ' -f7)"
    ours="$(own_windows "$palquin_pid")"
    if [ "$above" = 1 ] && [ "$ours" = 1 ]; then
        pass "常に手前 keeps the main window above on GNOME, and no box opens at start"
    else
        fail "GNOME Shell lists $ours window(s) of ours, kept above: '$above'"
    fi
    close_palquin
fi

# --- 5. Where the compositor lets a program neither see nor type ------------
# (as GNOME's does not): KWin offers nothing to a program no desktop file
# names, as this copy in another folder. Copying works; the user is told once.
if [ "${PALQUIN_COMPOSITOR:-sway}" = kwin ]; then
    mkdir -p "$work/other"
    cp "$work/app/palquin" "$work/other/palquin"
    { settei 0 2900; entries; } | sed 's/$/\r/' >"$work/other/date.ini"
    start_target "$work/target3.txt"
    "$work/other/palquin" >"$work/other.log" 2>&1 &
    pids+=("$!")
    wait_for_view palquin || fail "the unnamed copy did not appear"
    sleep 1.2
    click_into_target
    point_at palquin "$list_x" "$(item_y 0)"
    double_click
    sleep 0.8
    point_at palquin "$list_x" "$(item_y 2)"
    double_click
    sleep 0.8
    copied="$(timeout 5 wl-paste --no-newline 2>/dev/null || true)"
    notices="$(kde windows | grep -c '^palquin ' || true)"
    if [ "$copied" = shopper ] && [ -z "$(target_text "$work/target3.txt")" ] && [ "$notices" = 2 ]; then
        pass "without the compositor's services the ID is copied, not pasted, and the user told once"
    else
        fail "copied '$copied', target '$(target_text "$work/target3.txt")', $notices window(s) of ours"
    fi
    refusals="$(grep -c '^palquin.window: no paste: ' "$work/other.log" || true)"
    check "the log's lines for the two refused pastes" "$refusals" 2
fi

if [ "${PALQUIN_COMPOSITOR:-sway}" = gnome ]; then
    # The build that runs on this shell (the other is out of date here) off
    # or on, as the shell turns extensions off around its lock screen.
    # Off through the shell, on again through its settings as they were (the
    # shell's own call to enable it again leaves it off here).
    enabled="$(gsettings get org.gnome.shell enabled-extensions)"
    turn_extension() {  # Disable|Enable -> 0 once its name is gone or back
        local want=true
        if [ "$1" = Disable ]; then
            want=false
            gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --timeout 5 \
                --method org.gnome.Shell.Extensions.DisableExtension palquin-gnome43@palquin.org >/dev/null
        else
            gsettings set org.gnome.shell disabled-extensions "[]"
            gsettings set org.gnome.shell enabled-extensions "$enabled"
        fi
        for _ in $(seq 50); do
            gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
                --timeout 5 --method org.freedesktop.DBus.NameHasOwner org.palquin.Shell |
                grep -q "$want" && return 0
            sleep 0.1
        done
        return 1
    }

    # Turned off and on while the program runs, which by then has hidden
    # itself from the shell's look at its process: it still pastes.
    { settei 0 2900; entries; } | write_ini
    start_target "$work/target5.txt"
    start_palquin
    turn_extension Disable || fail "the extension kept its name when turned off"
    turn_extension Enable || fail "the extension did not come back when turned on"
    click_into_target
    point_at palquin "$list_x" "$(item_y 0)"
    double_click
    if wait_for_target_text "$work/target5.txt" "taro@example.org"; then
        pass "after the extension was turned off and on again, the ID is pasted"
    else
        fail "after the extension was turned off and on, the target holds '$(target_text "$work/target5.txt")'"
    fi
    close_palquin
    stop_processes 5 "$target_pid"

    # Without it: copying works; the user is told once how to set it up.
    turn_extension Disable || fail "the extension still has its name after it was disabled"
    { settei 0 2900; entries; } | write_ini
    start_target "$work/target4.txt"
    start_palquin
    click_into_target
    point_at palquin "$list_x" "$(item_y 0)"
    double_click
    sleep 0.8
    point_at palquin "$list_x" "$(item_y 2)"
    double_click
    sleep 0.8
    copied="$(timeout 5 wl-paste --no-newline 2>/dev/null || true)"
    ours="$(own_windows "$palquin_pid")"
    if [ "$copied" = shopper ] && [ -z "$(target_text "$work/target4.txt")" ] && [ "$ours" = 2 ]; then
        pass "without the extension the ID is copied, not pasted, and the user told once"
    else
        fail "copied '$copied', target '$(target_text "$work/target4.txt")', $ours window(s) of ours"
    fi
    close_palquin
fi

log_keeps_secrets taro@example.org plain-old-pass t-1234 Shift+Secret shopper

finish
