#!/usr/bin/env bash
# The settings window in a real X session, driven by real pointer and key
# events, with the real keyring sealing the Pass:
#   settings_e2e.sh PALQUIN KEYRING_SECRETS
# Runs inside with-x11.sh (a window manager up) and with-keyring.sh.
set -euo pipefail

secrets_bin="$2"
source "$(dirname "$0")/e2e_lib.sh"

# Centre of a control of the settings window, from its design place in
# twips (left top width height): 15 twips to a pixel.
click_at() {  # window left top width height
    local x=$(( ($2 + $4 / 2) / 15 )) y=$(( ($3 + $5 / 2) / 15 ))
    xdotool mousemove --window "$1" "$x" "$y" click 1
    sleep 0.3
}

printf '%s\r\n' '[settei]' 'jidou=0' 'user=1' 'user1=web' 'syoki=0' \
    'left=1500' 'top=1500' 'Width=2900' 'Height=4500' 'temae=0' \
    '[date1]' 'kazu=1' 'date0=alpha' 'date0U=ida' 'date0P=pa' \
    'date1=beta' 'date1U=idb' 'date1P=pb' > "$ini"

"$work/app/palquin" >"$work/palquin.log" 2>&1 &
palquin_pid=$!
pids+=("$palquin_pid")
main_win="$(wait_for_window '^Palquin')" || { echo "no main window" >&2; exit 1; }
sleep 0.5

# "設定" of the main window: at 1920, 0 (855 x 255) of its top strip, which
# starts at the left edge at the least width of 2900 twips.
xdotool mousemove --window "$main_win" 156 8 click 1
settings_win="$(wait_for_window '^設定$')" || { fail "no settings window"; exit 1; }
sleep 0.5
check "the main window wrote its settings when it closed" "$(value settei syoki)" "0"

# The second entry: a click on the first item, then the Down key.
click_at "$settings_win" 3120 360 1695 240
xdotool key Down
sleep 0.3
click_at "$settings_win" 4920 840 670 255            # "１番上"
check "to the top: the moved entry is first" "$(value date1 date0)" "beta"
check "to the top: its Pass moved as stored" "$(value date1 date0P)" "pb"
check "to the top: the first moved down" "$(value date1 date1U)" "ida"
check "to the top: held in save" "$(value save date1)" "beta"

# A new entry, typed with Enter from box to box.
click_at "$settings_win" 3120 3640 2475 255          # "入力ボックスを空にする"
click_at "$settings_win" 3120 2715 2415 270          # the display name box
xdotool type --delay 30 gamma
xdotool key Return type --delay 30 idg
xdotool key Return type --delay 30 secret-g
xdotool key Return
sleep 0.3
click_at "$settings_win" 4920 3120 670 255           # "追加"
check "add: kazu" "$(value date1 kazu)" "2"
check "add: name" "$(value date1 date2)" "gamma"
check "add: ID" "$(value date1 date2U)" "idg"
stored="$(value date1 date2P)"
case "$stored" in
    '{pq2}'*) echo "ok: add: the Pass is stored sealed" ;;
    *) fail "add: the Pass is stored as '$stored'" ;;
esac

# Delete the first entry; the confirmation's OK is the default button.
click_at "$settings_win" 3120 360 1695 240
click_at "$settings_win" 4920 1320 670 255           # "削除"
box_win="$(wait_for_window '^Palquin$')" || fail "no confirmation box"
timeout 10 xdotool windowactivate --sync "$box_win" key Return
sleep 0.5
check "delete: kazu" "$(value date1 kazu)" "1"
check "delete: the next entry moved down" "$(value date1 date0)" "alpha"
check "delete: the new entry moved down with its sealed Pass" "$(value date1 date1P)" "$stored"

# A new genre named in the genre box.
click_at "$settings_win" 120 2880 2775 270           # Ttuika
xdotool type --delay 30 second
click_at "$settings_win" 120 2280 705 495            # "新規"
check "new genre: user" "$(value settei user)" "2"
check "new genre: its name" "$(value settei user2)" "second"
check "new genre: no entries" "$(value date2 kazu)" "-1"

# "バージョン" opens the about window; coming back to this window closes it.
click_at "$settings_win" 1080 3360 1815 225
if wait_for_window '^バージョン情報$' >/dev/null; then
    echo "ok: the about window opened"
    click_at "$settings_win" 3120 120 2535 255        # the title label: no control acts
    sleep 0.5
    if xdotool search --onlyvisible --name '^バージョン情報$' >/dev/null 2>&1; then
        fail "the about window stayed open when the settings window became active"
    else
        echo "ok: coming back to the settings window closed the about window"
    fi
else
    fail "no about window"
fi

# "設定終了": the main window comes back and lists both genres.
click_at "$settings_win" 120 3360 975 465
main_win="$(wait_for_window '^Palquin')" || fail "the main window did not come back"
sleep 0.3
if xdotool search --onlyvisible --name '^設定$' >/dev/null 2>&1; then
    fail "the settings window is still open"
else
    echo "ok: the settings window closed"
fi
check "closing rewrote nothing but what the list holds" "$(value date1 date1)" "gamma"

timeout 10 xdotool windowactivate --sync "$main_win" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
for _ in $(seq 50); do
    kill -0 "$palquin_pid" 2>/dev/null || break
    sleep 0.1
done
check "the main window's close kept both genres" "$(value settei user)" "2"

# The IDs, the typed Pass, its sealed form and the key in the keyring.
mapfile -t keyring < <("$secrets_bin" Palquin)
[ "${#keyring[@]}" -ge 2 ] || fail "the keyring holds ${#keyring[@]} secrets of the program"
log_keeps_secrets ida idb idg secret-g "$stored" "${keyring[@]}"

finish
