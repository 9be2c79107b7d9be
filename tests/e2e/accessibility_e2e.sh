#!/usr/bin/env bash
# What an accessibility client hears of the program, with real pointer and
# key events:
#   accessibility_e2e.sh PALQUIN
# Runs inside with-x11.sh (a window manager up) and with-keyring.sh. Starts
# the accessibility bus, listens to every event on it while the main window
# shows Passes, the settings window shows, takes and adds one, and the about
# window shows; then checks that no event or property held any part of a
# Pass, and that every control of the three windows was named and told apart.
set -euo pipefail

here="$(dirname "$0")"
source "$here/e2e_lib.sh"
python=/usr/bin/python3  # the system's, which has the GObject bindings

click_at() {  # window left top width height, in the settings window's twips
    local x=$(( ($2 + $4 / 2) / 15 )) y=$(( ($3 + $5 / 2) / 15 ))
    xdotool mousemove --window "$1" "$x" "$y" click 1
    sleep 0.3
}
snapshot() {  # the listener reads every object's properties now
    local before
    before="$(grep -c '"snapshot"' "$work/heard.jsonl" || true)"
    kill -USR1 "$listener_pid"
    for _ in $(seq 100); do
        [ "$(grep -c '"snapshot"' "$work/heard.jsonl" || true)" -gt "$before" ] && return 0
        sleep 0.1
    done
    fail "the listener did not read the tree"
}

# Passes of distinct characters, so that no other text holds three in a row.
pass0='Kq7vXz2m'
pass1='pw漢字'      # the data file is code page 932: four characters
pass2='J3#rT9!w'
typed='Hb4tWq8n'
printf '%s\r\n' '[settei]' 'jidou=0' 'user=1' 'user1=web' 'syoki=0' \
    'left=1500' 'top=1500' 'Width=2900' 'Height=4500' 'temae=0' \
    '[date1]' 'kazu=2' \
    'date0=mail' 'date0U=taro-id' "date0P=$pass0" \
    'date1=bank' 'date1U=hana-id' "date1P=$pass1" \
    'date2=shop' 'date2U=jiro-id' "date2P=$pass2" | iconv -f UTF-8 -t CP932 > "$ini"

# The bus: the launcher starts its own daemon and publishes its address on
# the session bus, where the toolkit and the listener look it up.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)
bus_up() {
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true
}
for _ in $(seq 100); do bus_up && break; sleep 0.1; done
bus_up || { cat "$work/bus.log" >&2; echo "the accessibility bus did not start" >&2; exit 1; }

"$python" "$here/atspi_listener.py" "$work/heard.jsonl" "$work/listening" 2>"$work/listener.log" &
listener_pid=$!
pids+=("$listener_pid")
for _ in $(seq 100); do [ -e "$work/listening" ] && break; sleep 0.1; done
[ -e "$work/listening" ] || { cat "$work/listener.log" >&2; echo "the listener did not start" >&2; exit 1; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/app/palquin" >"$work/palquin.log" 2>&1 &
palquin_pid=$!
pids+=("$palquin_pid")
main_win="$(wait_for_window '^Palquin')" || { echo "no main window" >&2; exit 1; }
sleep 1

# --- The main window: entries chosen by left and right presses, a drag over
# the list, the Pass box touched and clicked. Its list at the least width:
# items 17 px apart from y 47, at x 110; the Pass box at 148,26.
xdotool mousemove --window "$main_win" 110 "$(item_y 0)" click 1
sleep 0.3
xdotool mousemove --window "$main_win" 110 "$(item_y 2)" mousedown 1
sleep 0.2
xdotool mousemove --window "$main_win" 110 "$(item_y 1)"
sleep 0.2
xdotool mousemove --window "$main_win" 110 "$(item_y 0)" mouseup 1
sleep 0.3
xdotool mousemove --window "$main_win" 110 "$(item_y 2)" mousedown 3 mouseup 3
sleep 0.8
xdotool mousemove --window "$main_win" 110 "$(item_y 1)" mousedown 3
sleep 0.2
xdotool mousemove --window "$main_win" 110 "$(item_y 0)"
sleep 0.2
xdotool mousemove --window "$main_win" 110 "$(item_y 1)" mouseup 3
sleep 0.8
xdotool mousemove --window "$main_win" 148 26
sleep 0.2
xdotool mousemove --window "$main_win" 150 27 click 1
sleep 0.5
snapshot
kill -0 "$palquin_pid" 2>/dev/null || { fail "the program ended while it was read"; finish; }

# --- The settings window: a stored entry picked, then a new one typed and added.
xdotool mousemove --window "$main_win" 156 8 click 1
settings_win="$(wait_for_window '^設定$')" || { fail "no settings window"; finish; }
sleep 0.8
click_at "$settings_win" 3120 360 1695 240           # the first entry
xdotool key Down
sleep 0.3
snapshot

# --- The about window, read, then closed from the keyboard.
click_at "$settings_win" 1080 3360 1815 225          # "バージョン"
if about_win="$(wait_for_window '^バージョン情報$')"; then
    sleep 0.5
    snapshot
    xdotool windowactivate --sync "$about_win" 2>/dev/null || true
    xdotool key Escape
    sleep 0.5
    if xdotool search --onlyvisible --name '^バージョン情報$' >/dev/null 2>&1; then
        fail "Escape left the about window open"
    else
        pass "Escape closes the about window"
    fi
else
    fail "no about window"
fi
click_at "$settings_win" 3120 3640 2475 255          # "入力ボックスを空にする"
click_at "$settings_win" 3120 2715 2415 270          # the display name box
xdotool type --delay 40 gamma
xdotool key Return type --delay 40 ido
xdotool key Return type --delay 40 "$typed"
sleep 0.3
snapshot
xdotool key BackSpace type --delay 40 "${typed: -1}"
xdotool key Return
click_at "$settings_win" 4920 3120 670 255           # "追加"
for _ in $(seq 50); do [ "$(value date1 kazu)" = 3 ] && break; sleep 0.1; done
check "the typed entry was added" "$(value date1 date3U)" "ido"
snapshot
click_at "$settings_win" 120 3360 975 465            # "設定終了"
main_win="$(wait_for_window '^Palquin')" || fail "the main window did not come back"
sleep 0.5
timeout 10 xdotool windowactivate --sync "$main_win" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$palquin_pid" 2>/dev/null || break; sleep 0.1; done
sleep 0.5
stop_processes 5 "$listener_pid"

# The boxes say what they are; the Pass boxes how many characters they hold
# and nothing more; the IDs are heard, so the listener did hear the program.
# Every control of the three windows is named, and told apart from the
# others of its window.
if "$python" "$here/atspi_check.py" "$work/heard.jsonl" "$pass0" "$pass1" "$pass2" "$typed" -- \
        "text/ID/-" "password text/Pass/4" "password text/Pass/8" "text/表示名/-" \
        "text/ジャンル名/-" "list/ジャンル/-" "list/認証Pass/-" \
        "push button/ジャンルを１つ上へ/-" "push button/認証Pass を１つ上へ/-" \
        "label/バージョン情報を閉じる/-" "window:設定" "window:バージョン情報" \
        "insert:taro-id" "insert:ido"; then
    pass "no event or property held a Pass; every control is named and told apart"
else
    fail "the accessibility bus heard a Pass (log above)"
fi
finish
