# Bounded waits on the processes a test script started, so that one that
# never ends fails its step instead of holding the test until CTest's
# time-out. Sourced by the test scripts (bash), also under set -e.
#
#   wait_for_end PID SECONDS      waits until PID, a child of this shell, has
#                                 ended; kills it at the bound. Its status, or
#                                 124 when it had to be killed.
#   stop_processes SECONDS PID... asks each to end (TERM), kills those still
#                                 running after SECONDS, and reaps them all.

wait_for_end() {
    local pid="$1" tenths=$(($2 * 10))
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$tenths" -le 0 ]; then
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            return 124
        fi
        sleep 0.1
        tenths=$((tenths - 1))
    done
    wait "$pid" 2>/dev/null
}

stop_processes() {
    local tenths=$(($1 * 10)) pid
    shift
    for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
    for pid in "$@"; do
        while kill -0 "$pid" 2>/dev/null && [ "$tenths" -gt 0 ]; do
            sleep 0.1
            tenths=$((tenths - 1))
        done
        if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
        wait "$pid" 2>/dev/null || true
    done
    return 0
}
