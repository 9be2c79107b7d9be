#!/usr/bin/env bash
# The figures of the running program, each beside the bare Qt window's:
# start-up to the first frame, resident memory after start-up, and idle CPU
# with auto-hide on. Start-up has a second floor: a window showing the main
# window's widgets, texts and font alone (bench/widgets_window). Runs inside
# a private X session with a window manager and a keyring of its own;
# bench/figures.sh starts it as
#
#   with-keyring.sh with-x11.sh figures_session.sh BUILD_DIR [RUNS] [IDLE_SECONDS]
#
# and reads the "key value" lines it prints (times in ms, memory in KiB).
set -euo pipefail

build="$(cd "$1" && pwd)"
runs="${2:-9}"
idle_seconds="${3:-50}"
tools="$build/bench"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-figures.XXXXXX")"
kept=()
cleanup() {
    local pid
    for pid in "${kept[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The program runs from a folder of its own, so its date.ini is this one: a
# few genres of tens of entries, the Passes sealed with the keyring's key.
mkdir -p "$work/app"
cp "$build/bin/palquin" "$work/app/palquin"
"$tools/seed_data" "$work/app/date.ini" 4 12 1
palquin=("$work/app/palquin")

# Prints the line of first_frame; $1 is keep (leave the program running) or once.
start() {
    local mode="$1"; shift
    if [ "$mode" = keep ]; then
        "$tools/first_frame" --keep -- "$@"
    else
        "$tools/first_frame" -- "$@"
    fi
}
field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$2"; }

# The kernel's account of every thread of a process.
cpu_ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Per thread, "tid value": a thread that ends between two samples takes its
# account along, so the growth is summed thread by thread (grown).
thread_ns() {
    local f
    for f in /proc/"$1"/task/*/schedstat; do
        awk -v t="$(basename "$(dirname "$f")")" '{ print t, $1 }' "$f" 2>/dev/null || true
    done
}
thread_switches() {
    local f
    for f in /proc/"$1"/task/*/status; do
        awk -v t="$(basename "$(dirname "$f")")" \
            '/^(non)?voluntary_ctxt_switches/ { s += $2 } END { print t, s + 0 }' "$f" 2>/dev/null || true
    done
}
grown() {  # before-file after-file: growth of the threads alive at the end
    awk 'NR == FNR { v[$1] = $2; next } { s += ($1 in v) ? $2 - v[$1] : $2 } END { print s + 0 }' "$1" "$2"
}
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
pss_kib() {
    if [ -r "/proc/$1/smaps_rollup" ]; then
        awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"
    else
        echo 0
    fi
}
# Ends a program first_frame left running; it is no child of ours, so its
# end shows as its going or as a zombie nobody has reaped yet.
stop() {
    kill "$1" 2>/dev/null || return 0
    while [ -r "/proc/$1/stat" ] && [ "$(awk '{ sub(/.*\) /, ""); print $1 }' "/proc/$1/stat" 2>/dev/null)" != Z ]; do
        sleep 0.05
    done
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# --- Start-up and memory ---------------------------------------------------
# One start of each first, unmeasured, so both find their libraries in the
# page cache; it also tells the size the bare window takes.
first="$(start once "${palquin[@]}")"
size=("$(field width "$first")" "$(field height "$first")")
bare=("$tools/bare_window" "${size[@]}")
widgets=("$tools/widgets_window" "${size[@]}" 4 12)  # what seed_data wrote
start once "${bare[@]}" >/dev/null
start once "${widgets[@]}" >/dev/null

: >"$work/start.palquin"; : >"$work/start.bare"; : >"$work/start.widgets"
for _ in $(seq "$runs"); do
    for who in palquin bare widgets; do
        case "$who" in
        palquin) line="$(start keep "${palquin[@]}")" ;;
        bare) line="$(start keep "${bare[@]}")" ;;
        widgets) line="$(start keep "${widgets[@]}")" ;;
        esac
        pid="$(field pid "$line")"
        kept+=("$pid")
        sleep 1.5  # start-up done: the window shown, its first timers run
        printf '%s %s %s %s\n' "$(field painted_ms "$line")" "$(field cpu_ms "$line")" \
            "$(rss_kib "$pid")" "$(pss_kib "$pid")" >>"$work/start.$who"
        stop "$pid"
    done
done
for who in palquin bare widgets; do
    echo "startup_ms.$who $(awk '{ print $1 }' "$work/start.$who" | median)"
    echo "startup_cpu_ms.$who $(awk '{ print $2 }' "$work/start.$who" | median)"
    echo "rss_kib.$who $(awk '{ print $3 }' "$work/start.$who" | median)"
    echo "pss_kib.$who $(awk '{ print $4 }' "$work/start.$who" | median)"
    echo "startup_runs.$who $(wc -l <"$work/start.$who")"
done

# --- Idle with auto-hide ---------------------------------------------------
# All at once, through the same minute: the program, the bare window, and the
# bare window polling the active window at 200 ms as the program's timer does.
# The pointer rests over the program's window, then away from all: the
# program shrinks to its strip.
line="$(start keep "${palquin[@]}")"
p_pid="$(field pid "$line")"; p_win="$(field window "$line")"; kept+=("$p_pid")
line="$(start keep "${bare[@]}" 700 100)"
b_pid="$(field pid "$line")"; kept+=("$b_pid")
line="$(start keep "$tools/bare_window" --poll "${size[@]}" 700 550)"
q_pid="$(field pid "$line")"; kept+=("$q_pid")
xdotool mousemove --window "$((p_win))" 50 50
sleep 1

declare -A leaving hiding before after
sample() {  # into the array named $1, and files named after it
    local -n into="$1"
    local who pid
    for who in palquin bare poll; do
        case "$who" in palquin) pid="$p_pid" ;; bare) pid="$b_pid" ;; poll) pid="$q_pid" ;; esac
        into[$who]="$(cpu_ticks "$pid")"
        thread_ns "$pid" >"$work/$1.$who.ns"
        thread_switches "$pid" >"$work/$1.$who.switches"
    done
}
strip_height() { eval "$(xdotool getwindowgeometry --shell "$((p_win))")"; echo "$HEIGHT"; }
now_ms() { date +%s%3N; }
# The measurement proper starts 2 s after the pointer left. Two more start
# as the pointer leaves, taking in the hiding's own work, and as the window
# has hidden (a grace after the pointer left), seen from outside by its
# height, which asks nothing of the program.
sample leaving
left_ms="$(now_ms)"
xdotool mousemove 1200 1000
while [ "$(strip_height)" -gt 45 ] && [ $(($(now_ms) - left_ms)) -lt 2000 ]; do
    sleep 0.02
done
hid_ms="$(now_ms)"
sample hiding
rest_ms=$((2000 - (hid_ms - left_ms)))
[ "$rest_ms" -le 0 ] || sleep "$(awk -v ms="$rest_ms" 'BEGIN { print ms / 1000 }')"
HEIGHT="$(strip_height)"
echo "idle_strip_height.palquin $HEIGHT"
[ "$HEIGHT" -le 45 ] || echo "figures_session.sh: the program is not in its strip ($HEIGHT px high)" >&2

sample before
sleep "$idle_seconds"
sample after
end_ms="$(now_ms)"
hz="$(getconf CLK_TCK)"
echo "idle_seconds $idle_seconds"
awk -v ms=$((end_ms - left_ms)) 'BEGIN { printf "idle_from_leaving_seconds %.1f\n", ms / 1000 }'
awk -v ms=$((end_ms - hid_ms)) 'BEGIN { printf "idle_from_hiding_seconds %.1f\n", ms / 1000 }'
for who in palquin bare poll; do
    t0="${before[$who]}"
    t1="${after[$who]}"
    echo "idle_stat_ms.$who $(( (t1 - t0) * 1000 / hz ))"
    ns="$(grown "$work/before.$who.ns" "$work/after.$who.ns")"
    awk -v n="$ns" -v w="$who" 'BEGIN { printf "idle_sched_ms.%s %.2f\n", w, n / 1e6 }'
    echo "idle_wakeups.$who $(grown "$work/before.$who.switches" "$work/after.$who.switches")"
    echo "idle_from_leaving_wakeups.$who $(grown "$work/leaving.$who.switches" "$work/after.$who.switches")"
    echo "idle_from_hiding_wakeups.$who $(grown "$work/hiding.$who.switches" "$work/after.$who.switches")"
done
