#!/usr/bin/env bash
# bench/figures.sh [BUILD_DIR]
# Every figure of the program beside its floor, measured in one run, printed
# as one table: figure, program, floor, ratio (program / floor).
#   1 start-up to the main window's first frame    vs the same widgets and texts
#                                                   alone, and vs a bare Qt window
#   2 every writing action (settings_bench)         vs one read + one synced write+rename
#   2b the lists at their limits: a window opened,  vs one read and the same lists
#      a genre chosen (settings_bench)                 filled with the same names
#   3 ReadIni and WriteIni per call (ini_bench)      vs stat, synced write+rename
#   4 idle CPU in the auto-hide strip                vs the bare window idling
#   5 resident memory after start-up                 vs the bare window
#   6 paste on Wayland (sway): gesture to keystroke  vs the paste's wait and one keystroke
#   6b paste on X11 (openbox): the same              vs the same, through XTest
#   6c paste on GNOME Shell 43: the same             vs the program's calls on its
#                                                       extension alone
# BUILD_DIR defaults to build/. Figures 1, 4 and 5 run in a private X session
# (Xvfb, openbox) with a keyring of their own; see bench/figures_session.sh.
# Environment: FIGURES_RUNS (start-ups of each, default 9), FIGURES_IDLE
# (idle seconds, at most 60, default 50), FIGURES_REPS (benchmark
# repetitions, default 5). The repetitions of a benchmark and of its floor
# run interleaved, so that a change of load on the machine meets both.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
runs="${FIGURES_RUNS:-9}"
idle="${FIGURES_IDLE:-50}"
reps="${FIGURES_REPS:-5}"
[ "$idle" -le 60 ] || { echo "figures.sh: FIGURES_IDLE is at most 60" >&2; exit 2; }
out="$(mktemp -d "${TMPDIR:-/tmp}/palquin-figures.XXXXXX")"
trap 'rm -rf "$out"' EXIT

echo "load before: $(uptime)"
bench_csv() {  # program [flags] -> CSV of the medians on stdout
    QT_QPA_PLATFORM=offscreen "$build/bench/$1" "${@:2}" --benchmark_repetitions="$reps" \
        --benchmark_report_aggregates_only=true --benchmark_format=csv 2>"$out/$1.log"
}
# Each floor is timed in rounds of its own action, after the same
# preparation (settings_bench.cpp); a round of a deletion costs a fresh file
# and window, so few rounds are enough.
bench_csv settings_bench --benchmark_min_time=0.05 >"$out/settings.csv"
bench_csv ini_bench --benchmark_enable_random_interleaving=true >"$out/ini.csv"
bash tests/scripts/with-keyring.sh bash tests/scripts/with-x11.sh \
    bash bench/figures_session.sh "$build" "$runs" "$idle" >"$out/session.txt" 2>"$out/session.log" || {
    cat "$out/session.log" >&2
    exit 1
}
grep -v 'dbus-daemon' "$out/session.log" >&2 || true
# Figure 6 in a headless sway of its own, as an unprivileged user (sway
# refuses root); left out, saying why, where that cannot be had.
bash tests/scripts/as-test-user.sh env PALQUIN_TEST_INPUT="$build/tests/palquin_test_input" \
    bash tests/scripts/with-keyring.sh bash tests/scripts/with-sway.sh \
    bash bench/paste_figure.sh "$build" "$runs" >>"$out/session.txt" 2>"$out/paste.log" ||
    echo "figures.sh: no paste figure on sway:" "$(grep -v dbus-daemon "$out/paste.log" | tail -n 3)" >&2
bash tests/scripts/with-keyring.sh bash tests/scripts/with-x11.sh \
    bash bench/paste_figure.sh "$build" "$runs" >>"$out/session.txt" 2>"$out/paste-x11.log" ||
    echo "figures.sh: no paste figure on X11:" "$(grep -v dbus-daemon "$out/paste-x11.log" | tail -n 3)" >&2
# Figure 6c in a headless GNOME Shell 43 of its own, as an unprivileged user,
# with the program installed and set up for the shell as a user does
# (tests/e2e/gnome_e2e.sh); the extension's `program` file then names a link
# of the figure's that paste_figure.sh points at the caller of the moment.
# Left out, saying why, where that cannot be had.
gnome="$out/gnome"
if cmake --install "$build" --prefix "$gnome/prefix" >"$out/install.log" 2>&1 &&
    user="$(bash tests/scripts/as-test-user.sh id -u 2>"$out/paste-gnome.log")"; then
    chmod a+rx "$out"
    chown -R "$user" "$gnome"
    bash tests/scripts/as-test-user.sh \
        env PALQUIN_TEST_GNOME_INPUT="$PWD/tests/support/palquin-test-input@palquin.org" \
        bash tests/scripts/with-keyring.sh bash tests/scripts/with-gnome.sh \
        --before "'$gnome/prefix/palquin' --install-desktop &&
            echo '$gnome/caller' >\"\$XDG_DATA_HOME/gnome-shell/extensions/palquin-gnome43@palquin.org/program\"" \
        -- bash bench/paste_figure.sh "$build" "$runs" "$gnome/prefix/palquin" "$gnome/caller" \
        >>"$out/session.txt" 2>>"$out/paste-gnome.log" ||
        echo "figures.sh: no paste figure on GNOME Shell:" "$(grep -v dbus-daemon "$out/paste-gnome.log" | tail -n 3)" >&2
else
    echo "figures.sh: no paste figure on GNOME Shell:" "$(tail -n 3 "$out/install.log" "$out/paste-gnome.log")" >&2
fi
echo "load after:  $(uptime)"
echo

# name -> median real time in ns, from the CSV files.
awk -F, '
    FNR == 1 { next }
    {
        name = $1; gsub(/"/, "", name)
        # The medians; a single repetition has none, and its one row counts.
        if (name ~ /_(mean|stddev|cv)$/) next
        sub(/_median$/, "", name); sub(/\/process_time\/real_time$/, "", name)
        sub(/\/manual_time$/, "", name)
        scale = ($5 == "ns") ? 1 : ($5 == "us") ? 1e3 : ($5 == "ms") ? 1e6 : 1e9
        printf "bench.%s %.1f\ncpu.%s %.1f\n", name, $3 * scale, name, $4 * scale
    }' "$out/settings.csv" "$out/ini.csv" >>"$out/session.txt"

awk -v runs="$runs" -v idle="$idle" -v reps="$reps" '
    { v[$1] = $2 }
    function time(ns) {
        if (ns >= 1e6) return sprintf("%.1f ms", ns / 1e6)
        if (ns >= 1e3) return sprintf("%.1f us", ns / 1e3)
        return sprintf("%.0f ns", ns)
    }
    function ratio(a, b) { return (b > 0) ? sprintf("%.2f", a / b) : "n/a (floor 0)" }
    function row(figure, program, floor, r) {
        printf "| %-44s | %-14s | %-14s | %-18s |\n", figure, program, floor, r
    }
    # Wall time; the ratio of CPU time beside it, steadier while the disk is
    # shared with other work.
    function pair(figure, a, b,    c, d) {
        c = a; d = b; sub(/^bench\./, "cpu.", c); sub(/^bench\./, "cpu.", d)
        row(figure, time(v[a]), time(v[b]), ratio(v[a], v[b]) " (cpu " ratio(v[c], v[d]) ")")
    }
    END {
        row("Figure", "Program", "Floor", "Ratio")
        print "|----------------------------------------------|----------------|----------------|--------------------|"
        row("1 Start-up to first frame (median of " runs ")", v["startup_ms.palquin"] " ms",
            v["startup_ms.widgets"] " ms", ratio(v["startup_ms.palquin"], v["startup_ms.widgets"]))
        row("1 CPU used by the first frame", v["startup_cpu_ms.palquin"] " ms",
            v["startup_cpu_ms.widgets"] " ms", ratio(v["startup_cpu_ms.palquin"], v["startup_cpu_ms.widgets"]))
        row("1 Start-up, beside a bare Qt window", v["startup_ms.palquin"] " ms",
            v["startup_ms.bare"] " ms", ratio(v["startup_ms.palquin"], v["startup_ms.bare"]))
        row("1 CPU of the first frame, bare Qt window", v["startup_cpu_ms.palquin"] " ms",
            v["startup_cpu_ms.bare"] " ms", ratio(v["startup_cpu_ms.palquin"], v["startup_cpu_ms.bare"]))
        na = split("DeleteFirstGenre MoveGenreDown MoveGenreUp FirstGenreMove EntryToTop AddEntry MainWindowClose", actions, " ")
        ns = split("10:100 20:100 10:1000 2:32766 32766:1", files, " ")
        for (i = 1; i <= na; ++i) {
            for (k = 1; k <= ns; ++k) {
                split(files[k], gn, ":")
                a = "bench." actions[i] "/genres:" gn[1] "/entries:" gn[2]
                b = "bench.Floor/" actions[i] "/genres:" gn[1] "/entries:" gn[2]
                if (a in v)  # an entry move needs two entries: none at 32766x1
                    row("2 " actions[i] " (" gn[1] "x" gn[2] ")", time(v[a]), time(v[b]), ratio(v[a], v[b]))
            }
        }
        nl = split("OpenSettings:2:32766 OpenSettings:32766:1 OpenMain:2:32766 OpenMain:32766:1 SettingsGenreSwitch:2:32766 MainGenreSwitch:2:32766", lists, " ")
        for (k = 1; k <= nl; ++k) {
            split(lists[k], gn, ":")
            a = "bench." gn[1] "/genres:" gn[2] "/entries:" gn[3]
            b = "bench.Floor/" gn[1] "/genres:" gn[2] "/entries:" gn[3]
            row("2b " gn[1] " (" gn[2] "x" gn[3] ")", time(v[a]), time(v[b]), ratio(v[a], v[b]))
        }
        n = split("10 1000 10000", sizes, " ")
        for (i = 1; i <= n; ++i)
            pair("3 ReadIni, " sizes[i] " entries", "bench.ReadIni/" sizes[i], "bench.StatFloor/" sizes[i])
        for (i = 1; i <= n; ++i)
            pair("3 WriteIni, " sizes[i] " entries", "bench.WriteIni/" sizes[i], "bench.WriteFloor/" sizes[i])
        pair("3 30 WriteIni saved as one action, 1000 entries", "bench.WriteBatch/1000",
             "bench.BatchFloor/1000")
        row("4 Idle CPU " idle " s, utime+stime", v["idle_stat_ms.palquin"] " ms",
            v["idle_stat_ms.bare"] " ms", ratio(v["idle_stat_ms.palquin"], v["idle_stat_ms.bare"]))
        row("4 Idle CPU " idle " s, scheduler ns account", v["idle_sched_ms.palquin"] " ms",
            v["idle_sched_ms.bare"] " ms", ratio(v["idle_sched_ms.palquin"], v["idle_sched_ms.bare"]))
        row("4 Idle wakeups " idle " s", v["idle_wakeups.palquin"], v["idle_wakeups.bare"],
            ratio(v["idle_wakeups.palquin"], v["idle_wakeups.bare"]))
        row("4b Idle CPU vs a bare 200 ms X poll", v["idle_sched_ms.palquin"] " ms",
            v["idle_sched_ms.poll"] " ms", ratio(v["idle_sched_ms.palquin"], v["idle_sched_ms.poll"]))
        row("5 VmRSS after start-up", v["rss_kib.palquin"] " KiB", v["rss_kib.bare"] " KiB",
            ratio(v["rss_kib.palquin"], v["rss_kib.bare"]))
        row("5 PSS after start-up", v["pss_kib.palquin"] " KiB", v["pss_kib.bare"] " KiB",
            ratio(v["pss_kib.palquin"], v["pss_kib.bare"]))
        row("6 Paste on sway, gesture to keystroke (median of " runs ")",
            v["paste_ms.palquin"] " ms", v["paste_ms.floor"] " ms",
            ratio(v["paste_ms.palquin"], v["paste_ms.floor"]))
        row("6b Paste on X11, gesture to keystroke (median of " runs ")",
            v["x11_paste_ms.palquin"] " ms", v["x11_paste_ms.floor"] " ms",
            ratio(v["x11_paste_ms.palquin"], v["x11_paste_ms.floor"]))
        row("6c Paste on GNOME, gesture to keystroke (median of " runs ")",
            v["gnome_paste_ms.palquin"] " ms", v["gnome_paste_ms.floor"] " ms",
            ratio(v["gnome_paste_ms.palquin"], v["gnome_paste_ms.floor"]))
        printf "\nBenchmarks: median of %d repetitions, wall time (ratio of CPU time in brackets; the\n", reps
        printf "settings actions: wall time from the click to the handler'"'"'s end, against one read of the\n"
        printf "file and one write, fsync and rename of the bytes the action left, folder synced).\n"
        printf "Height of the program\047s strip during the idle run: %s px.\n", v["idle_strip_height.palquin"]
    }' "$out/session.txt"
