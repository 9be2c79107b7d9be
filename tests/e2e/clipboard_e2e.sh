#!/usr/bin/env bash
# The clipboard at the program's end, with a clipboard manager of the test's
# own that takes the clipboard over from a program that ends:
#   clipboard_e2e.sh PALQUIN
# Runs inside with-x11.sh (a window manager up) and with-keyring.sh.
set -euo pipefail

here="$(dirname "$0")"
source "$here/e2e_lib.sh"
python=/usr/bin/python3  # the system's, which has python3-xlib

printf '%s\r\n' '[settei]' 'jidou=0' 'user=1' 'user1=web' 'syoki=0' \
    'left=1500' 'top=1500' 'Width=2900' 'Height=4500' 'temae=0' \
    '[date1]' 'kazu=1' 'date0=mail' 'date0U=taro-id' 'date0P=Kq7vXz2m' \
    'date1=bank' 'date1U=hana-id' 'date1P=J3rT9wQx' > "$ini"

"$python" "$here/clipboard_tool.py" manager "$work/saved.txt" "$work/managing" 2>"$work/manager.log" &
pids+=($!)
for _ in $(seq 100); do [ -e "$work/managing" ] && break; sleep 0.1; done
[ -e "$work/managing" ] || { cat "$work/manager.log" >&2; echo "the clipboard manager did not start" >&2; exit 1; }

hex() { printf '%s' "$1" | od -An -tx1 | tr -d ' \n'; }
start_palquin() {
    "$work/app/palquin" >"$work/palquin.log" 2>&1 &
    palquin_pid=$!
    pids+=("$palquin_pid")
    main_win="$(wait_for_window '^Palquin')" || { echo "no main window" >&2; exit 1; }
    sleep 0.5
}
close_palquin() {
    timeout 10 xdotool windowactivate --sync "$main_win" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 100); do kill -0 "$palquin_pid" 2>/dev/null || return 0; sleep 0.1; done
    fail "the program did not end"
}

# An ID: handed over at exit, as any text.
start_palquin
limits="$(grep 'Max core file size' "/proc/$palquin_pid/limits" | tr -s ' ' | sed 's/ $//')"
check "the program allows itself no core file" "$limits" "Max core file size 0 0 bytes"
xdotool mousemove --window "$main_win" 110 "$(item_y 0)" click 1
sleep 0.3
check "the ID is on the clipboard" "$(timeout 10 "$python" "$here/clipboard_tool.py" read | grep '^text')" \
    "text $(hex taro-id)"
close_palquin
sleep 0.3
check "the clipboard manager took the ID over at exit" "$(grep '^saved text' "$work/saved.txt" || true)" \
    "saved text $(hex taro-id)"

# A Pass: on the clipboard while the program runs, marked for history
# managers; taken off when it ends, so the manager gets nothing of it.
: > "$work/saved.txt"
start_palquin
xdotool mousemove --window "$main_win" 110 "$(item_y 1)" mousedown 3 mouseup 3
sleep 0.8
now="$(timeout 10 "$python" "$here/clipboard_tool.py" read)"
check "the Pass is on the clipboard" "$(grep '^text' <<<"$now")" "text $(hex J3rT9wQx)"
case "$now" in
    *x-kde-passwordManagerHint*) pass "the Pass is marked for history managers" ;;
    *) fail "the Pass is not marked: $now" ;;
esac
close_palquin
sleep 0.3
if grep -q "$(hex J3rT9wQx)" "$work/saved.txt"; then
    fail "the clipboard manager got the Pass at exit"
else
    pass "no clipboard manager gets the Pass at exit ($(tr '\n' ' ' < "$work/saved.txt"))"
fi
check "the clipboard is empty after the program" "$(timeout 10 "$python" "$here/clipboard_tool.py" read)" "empty"
finish
