# What the end-to-end scripts share. Sourced after `set -euo pipefail`, with
# the program's path in $1: sets up $work/app/palquin beside its own date.ini
# ($ini), failure counting, the clean-up of every process in $pids, and the
# start and close of the program.

palquin_bin="$1"
# The program logs as it would for a bug report; its output goes to
# $work/palquin.log, which log_keeps_secrets searches.
export QT_LOGGING_RULES="palquin.*=true"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-e2e.XXXXXX")"
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/processes.sh"
pids=()
cleanup() {
    stop_processes 5 "${pids[@]}"
    rm -rf "$work"
}
trap cleanup EXIT
# PALQUIN_E2E_KEEP=folder keeps a copy of the work folder (logs, date.ini).
[ -n "${PALQUIN_E2E_KEEP:-}" ] && trap 'cp -r "$work" "$PALQUIN_E2E_KEEP"; cleanup' EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() {  # what, actual, expected
    if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: '$2' instead of '$3'"; fi
}

# The program runs from a folder of its own, so its date.ini is the test's:
# a copy, or, for a program the test installed (PALQUIN_E2E_INSTALLED=1,
# as GNOME Shell's extension answers only the very file it was installed
# with), its install folder, reached through $work/app.
if [ "${PALQUIN_E2E_INSTALLED:-}" = 1 ]; then
    ln -s "$(cd "$(dirname "$palquin_bin")" && pwd)" "$work/app"
else
    mkdir -p "$work/app"
    cp "$palquin_bin" "$work/app/palquin"
fi
ini="$work/app/date.ini"

value() {  # section key -> the key's value in date.ini
    tr -d '\r' < "$ini" | awk -F= -v s="[$1]" -v k="$2" \
        '/^\[/{in_s = ($0 == s); next} in_s && $1 == k {print substr($0, length(k) + 2); exit}'
}

write_ini() {  # lines on stdin, written with CR LF
    sed 's/$/\r/' > "$ini"
}

wait_for_window() {  # title regex -> window id
    local id=""
    for _ in $(seq 100); do
        id="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# The program's main window in $palquin_win; $launch (an array, empty by
# default) goes before the program's path, such as a taskset.
launch=()
start_palquin() {
    "${launch[@]}" "$work/app/palquin" >>"$work/palquin.log" 2>&1 &
    palquin_pid=$!
    pids+=("$palquin_pid")
    palquin_win="$(wait_for_window 'Palquin')"
    sleep 0.5
}

close_palquin() {
    timeout 10 xdotool windowactivate --sync "$palquin_win" 2>/dev/null || true
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 50); do
        kill -0 "$palquin_pid" 2>/dev/null || return 0
        sleep 0.1
    done
    fail "the main window did not close on alt+F4"
    kill "$palquin_pid" 2>/dev/null || true
}

log_keeps_secrets() {  # text... -> a failure for each one found in the program's log
    local log="$work/palquin.log"
    if grep -q '^palquin\.' "$log"; then
        pass "the log is on ($(grep -c '^palquin\.' "$log") lines of the program's own)"
    else
        fail "the log holds no line of the program's own"
    fi
    local text leaked=0
    for text in "$@"; do
        [ -n "$text" ] || continue
        if grep -qF -- "$text" "$log"; then
            fail "the log holds a secret: '$text'"
            leaked=1
        fi
    done
    [ "$leaked" -eq 1 ] || pass "the log holds none of the $# Passes, IDs and keys looked for"
}

finish() {  # the script's status from its failures
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        [ -f "$work/palquin.log" ] && cat "$work/palquin.log" >&2
        exit 1
    fi
    echo "all end-to-end checks passed"
}

# The genre of three entries the main window's scripts drive: a plain Pass,
# one that needs Shift, a short one.
entries() {
    cat <<'INI'
[date1]
kazu=2
date0=mail
date0U=taro@example.org
date0P=plain-old-pass
date1=bank
date1U=t-1234
date1P=Shift+Secret
date2=shop
date2U=shopper
date2P=p3
INI
}

# The strip, the main window hidden to its bar: 600 twips high, frame included.
strip_height=40

# Client-area layout of the main window at its least size (2900 twips wide):
# the entry list starts at 80,40 px, the Pass box at 115,18 px, 66 px wide.
list_x=110
item_y() { echo $((47 + $1 * 17)); }  # centre of the entry list's item n
pass_x=148
pass_y=26

# The target reports "text HEX" (UTF-8) at every change of its field.
target_text() {  # report file -> the field's text now
    local hex
    hex="$(grep '^text ' "$1" 2>/dev/null | tail -n1 | cut -d' ' -f2 || true)"
    printf '%b' "$(printf '%s' "$hex" | sed 's/../\\x&/g')"
}

wait_for_target_text() {  # report file, expected -> 0 when the field holds exactly that
    for _ in $(seq 40); do
        [ "$(target_text "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}
