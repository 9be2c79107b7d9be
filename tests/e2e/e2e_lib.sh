# What the end-to-end scripts share. Sourced after `set -euo pipefail`, with
# the program's path in $1: sets up $work/app/palquin beside its own date.ini
# ($ini), failure counting, and the clean-up of every process in $pids.

palquin_bin="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-e2e.XXXXXX")"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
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

# The program runs from a folder of its own, so its date.ini is the test's.
mkdir -p "$work/app"
cp "$palquin_bin" "$work/app/palquin"
ini="$work/app/date.ini"

value() {  # section key -> the key's value in date.ini
    tr -d '\r' < "$ini" | awk -F= -v s="[$1]" -v k="$2" \
        '/^\[/{in_s = ($0 == s); next} in_s && $1 == k {print substr($0, length(k) + 2); exit}'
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

finish() {  # the script's status from its failures
    if [ "$failures" -ne 0 ]; then
        echo "$failures failure(s)"
        [ -f "$work/palquin.log" ] && cat "$work/palquin.log" >&2
        exit 1
    fi
    echo "all end-to-end checks passed"
}
