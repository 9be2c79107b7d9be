#!/usr/bin/env bash
# The program's GNOME Shell extension at work, seen from the program's side
# of the bus:
#   gnome_shell_checks.sh PROGRAM
# Runs inside with-gnome.sh with both builds of the extension installed and
# enabled; PROGRAM is the tests' caller (shell_caller) installed where the
# program goes, which the extension takes for the program.
set -euo pipefail

program="$1"
source "$(dirname "$0")/gnome_lib.sh"
content_of=""  # the frames, as the extension moves them
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-gnome.XXXXXX")"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() {  # what, actual, expected
    if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: '$2' instead of '$3'"; fi
}
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s); the shell's log:" >&2
        grep -v '^$' "$PALQUIN_GNOME_SHELL_LOG" | tail -n 40 >&2 || true
        exit 1
    fi
    echo "all GNOME Shell extension checks passed"
    exit 0
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# --- A caller on the bus, talked to through a pair of pipes ------------------
# caller NAME BINARY [TITLE]: starts it; its file descriptors in caller_in and
# caller_out name the two ends.
declare -A caller_in caller_out
start_caller() {
    mkfifo "$work/$1.in" "$work/$1.out"
    "$2" ${3:+"$3"} <"$work/$1.in" >"$work/$1.out" 2>>"$work/callers.log" &
    pids+=($!)
    local in out line
    exec {in}>"$work/$1.in"
    exec {out}<"$work/$1.out"
    caller_in[$1]=$in
    caller_out[$1]=$out
    read -r -t 10 line <&"$out" && [ "$line" = ready ] ||
        { fail "the caller $1 did not start: $(cat "$work/callers.log")"; finish; }
}
send() { echo "${*:2}" >&"${caller_in[$1]}"; }  # caller method args...
answer() {  # caller -> its next answer line
    local line=""
    read -r -t 5 line <&"${caller_out[$1]}" || line="(no answer)"
    echo "$line"
}
ask() { send "$@"; answer "$1"; }

gnome_extension_state() {  # uuid -> the shell's state number for it
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --timeout 5 \
        --method org.gnome.Shell.Extensions.GetExtensionInfo "$1" |
        sed -n "s/.*'state': <\([0-9]*\).*/\1/p"
}

# --- 0. The build for this shell runs, the other is left out ----------------
check "the build for GNOME 43 runs" "$(gnome_extension_state palquin-gnome43@palquin.org)" 1
check "the build for GNOME 45 and later is out of date here" \
    "$(gnome_extension_state palquin-gnome45@palquin.org)" 4

# --- 1. The most recent window that is not the caller's ---------------------
GDK_BACKEND=wayland zenity --entry --title=palquin-zenity >"$work/zenity.out" 2>>"$work/zenity.log" &
zenity_pid=$!
pids+=("$zenity_pid")
wait_for_view palquin-zenity || { fail "the zenity window did not appear"; finish; }
start_caller program "$program" palquin-caller
wait_for_view palquin-caller || { fail "the caller's window did not appear"; finish; }
zenity_id="$(view palquin-zenity | cut -d' ' -f8)"
caller_id="$(view palquin-caller | cut -d' ' -f8)"
if wait_for_focus palquin-caller; then
    check "the recent window is zenity's, not the caller's own in front" \
        "$(ask program RecentWindow)" "ok $zenity_id"
else
    fail "the caller's new window did not take the focus"
fi
check "the caller's own windows are its window" "$(ask program OwnWindows)" "ok $caller_id palquin-caller"

# A change of focus is told on the bus, saying nothing but that.
timeout 10 gdbus monitor --session --dest org.palquin.Shell >"$work/monitor.txt" 2>/dev/null &
pids+=("$!")
sleep 0.5
activate palquin-zenity
wait_for_focus palquin-zenity || fail "zenity did not come forward"
for _ in $(seq 30); do
    grep -q 'WindowsChanged' "$work/monitor.txt" && break
    sleep 0.1
done
check "a change of focus is told as WindowsChanged ()" \
    "$(grep -o 'org.palquin.Shell.WindowsChanged ()' "$work/monitor.txt" | head -n1)" \
    "org.palquin.Shell.WindowsChanged ()"
activate palquin-caller
wait_for_focus palquin-caller || fail "the caller's window did not come back"

# --- 2. Activate and paste ----------------------------------------------------
# Mutter takes the clipboard from the window in front: wl-copy puts up one
# of its own for the moment it takes.
text="taro.yamada@example.org"
printf '%s' "$text" | wl-copy 2>>"$work/zenity.log"
start="$(now_ms)"
check "the paste is typed once zenity has the focus" "$(ask program Paste "$zenity_id")" "ok true"
pass "(activated and typed in $(($(now_ms) - start)) ms)"
focused palquin-zenity || fail "zenity is not in front after the paste"

# A held modifier makes Ctrl+V another shortcut, and the shell cannot lift a
# key another keyboard holds: the paste waits for it, within the bound.
shift_l=65505
key "$shift_l" true
check "the seat holds Shift" "$(held_modifiers)" 1
start="$(now_ms)"
check "with Shift held throughout, nothing is typed" "$(ask program Paste "$zenity_id")" "ok false"
took=$(($(now_ms) - start))
if [ "$took" -ge 450 ] && [ "$took" -lt 1500 ]; then
    pass "the paste gave up at its bound ($took ms)"
else
    fail "the paste with Shift held answered in $took ms"
fi
send program Paste "$zenity_id"
sleep 0.15
key "$shift_l" false
check "Shift let go within the bound: the paste is typed" "$(answer program)" "ok true"

check "the caller's own window is no paste target" "$(ask program Paste "$caller_id")" \
    "error org.palquin.Shell.Error.NoSuchWindow"
check "no window 0 to paste into" "$(ask program Paste 0)" "error org.palquin.Shell.Error.NoSuchWindow"

# Enter ends zenity, which prints its field: the two pastes typed, not the
# one held back, and as Ctrl+V, not Ctrl+Shift+V.
key 65293 true
key 65293 false
for _ in $(seq 50); do
    kill -0 "$zenity_pid" 2>/dev/null || break
    sleep 0.1
done
check "zenity's field holds what was pasted, twice" "$(cat "$work/zenity.out")" "$text$text"

# --- 3. Kept above a later window, and no more --------------------------------
layer() { view "$1" | cut -d' ' -f9; }
check "the caller's window is kept above on asking" "$(ask program MakeAbove "$caller_id")" "ok"
check "the shell keeps it above" "$(view palquin-caller | cut -d' ' -f7)" 1
GDK_BACKEND=wayland zenity --entry --title=palquin-later >/dev/null 2>>"$work/zenity.log" &
pids+=($!)
wait_for_view palquin-later || { fail "the later window did not appear"; finish; }
wait_for_focus palquin-later || fail "the later window did not take the focus"
if [ "$(layer palquin-caller)" -gt "$(layer palquin-later)" ]; then
    pass "the window kept above stays over a later window in front"
else
    fail "the later window is over the one kept above"
fi
later_id="$(view palquin-later | cut -d' ' -f8)"
check "another program's window is not the caller's to keep above" \
    "$(ask program MakeAbove "$later_id")" "error org.palquin.Shell.Error.NoSuchWindow"
check "the window is let go on asking" "$(ask program UnmakeAbove "$caller_id")" "ok"
check "the shell no longer keeps it above" "$(view palquin-caller | cut -d' ' -f7)" 0
activate palquin-caller
activate palquin-later
sleep 0.2
if [ "$(layer palquin-later)" -gt "$(layer palquin-caller)" ]; then
    pass "let go, it goes under the window brought forward"
else
    fail "the window let go stays over the window brought forward"
fi

# --- 4. The frame moved to a place ---------------------------------------------
check "the caller's window is moved on asking" "$(ask program MoveFrame "$caller_id" 321 203)" "ok"
place=""
for _ in $(seq 20); do
    place="$(view palquin-caller | cut -d' ' -f1,2)"
    [ "$place" = "321 203" ] && break
    sleep 0.05
done
check "its frame's corner is at the place asked" "$place" "321 203"
check "another program's window is not the caller's to move" \
    "$(ask program MoveFrame "$later_id" 10 10)" "error org.palquin.Shell.Error.NoSuchWindow"

# --- 5. Only the program is answered ---------------------------------------------
# The same bytes from another file, and another program altogether.
cp "$program" "$work/copy"
start_caller copy "$work/copy"
denied=org.freedesktop.DBus.Error.AccessDenied
for call in RecentWindow OwnWindows "Paste $later_id" "MakeAbove $caller_id" \
    "UnmakeAbove $caller_id" "MoveFrame $caller_id 0 0"; do
    check "a copy of the program is refused $call" "$(ask copy $call)" "error $denied"
done
check "the refused move moved nothing" "$(view palquin-caller | cut -d' ' -f1,2)" "321 203"
reply="$(gdbus call --session --dest org.palquin.Shell --object-path /org/palquin/Shell --timeout 5 \
    --method org.palquin.Shell.RecentWindow 2>&1 || true)"
case "$reply" in
    *"$denied"*) pass "gdbus is refused" ;;
    *) fail "gdbus was answered: $reply" ;;
esac

finish
