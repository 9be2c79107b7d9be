#!/usr/bin/env bash
# Runs every benchmark of the default build, each beside its floor.
set -euo pipefail
cd "$(dirname "$0")/.."
for b in build/bench/*_bench; do
    echo "== $(basename "$b")"
    QT_QPA_PLATFORM=offscreen "$b" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true "$@"
done
