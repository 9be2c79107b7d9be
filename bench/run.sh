#!/usr/bin/env bash
# Runs every benchmark of the default build, each beside its floor.
#   run.sh [BENCHMARK FLAGS...]   the benchmark programs, as they report
#   run.sh --figures [BUILD_DIR]  every figure of the program, the running
#                                 program's too, as one table (bench/figures.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --figures ]; then
    shift
    exec bash bench/figures.sh "$@"
fi
for b in build/bench/*_bench; do
    echo "== $(basename "$b")"
    QT_QPA_PLATFORM=offscreen "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
done
