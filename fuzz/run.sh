#!/usr/bin/env bash
# Runs each fuzzer of build-fuzz/ for SECONDS (default 15), one after the
# other, and stops at the first that breaks its check.
#
#   fuzz/run.sh SECONDS [TARGET...]
#   fuzz/run.sh smoke [TARGET...]
#
# The smoke run, part of make test, is the same on every machine: a fixed
# seed and a fixed number of inputs per target (about 15 s each here), so
# a test run that passed passes again; the timed runs explore afresh.
#
# Each target starts from seeds made afresh from tests/fixtures/ini-oracle,
# from its regression fixtures (tests/fixtures/fuzz/<target>/) and from what
# earlier runs kept in build-fuzz/corpus/<target>/. An input that breaks a
# check lands in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
shift || true
smoke=false
[ "$seconds" != smoke ] || smoke=true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(profile_read profile_edits cp932 pass)
build=build-fuzz

rm -rf "$build/seeds"
"$build/fuzz/palquin_fuzz_seeds" tests/fixtures/ini-oracle "$build/seeds" >/dev/null

# Halt on the first report of either sanitizer; leaks count as crashes.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
symbolizer=$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)
[ -z "$symbolizer" ] || export ASAN_SYMBOLIZER_PATH="$symbolizer"

for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  log="$build/fuzz-$target.log"
  if $smoke; then
    # What timed runs kept would make this run differ from a fresh clone's.
    corpus="$build/smoke-corpus/$target"
    log="$build/fuzz-smoke-$target.log"
    rm -rf "$corpus"
  fi
  artifacts="$build/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  inputs=("$corpus" "$build/seeds/$target")
  [ ! -d "tests/fixtures/fuzz/$target" ] || inputs+=("tests/fixtures/fuzz/$target")
  options=(-timeout=10 -rss_limit_mb=2048 -max_len=4096
           -print_final_stats=1 -artifact_prefix="$artifacts/")
  if $smoke; then
    # Inputs per target: each runs at its own pace.
    case $target in
      profile_read) runs=12000 ;; profile_edits) runs=4000 ;; cp932) runs=150000 ;; *) runs=25000 ;;
    esac
    options+=(-seed=1 -runs="$runs")
  else
    options+=(-max_total_time="$seconds")
  fi
  case $target in profile_*) options+=(-dict=fuzz/ini.dict) ;; esac

  if ! "$build/fuzz/palquin_fuzz_$target" "${options[@]}" "${inputs[@]}" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz $target: a check broke; the input is in $artifacts/ (log: $log)."
    echo "Copy it to tests/fixtures/fuzz/$target/ under a name that says what it shows,"
    echo "fix the fault, and the unit test fuzz_regressions_test replays it from then on."
    exit 1
  fi
  echo "fuzz $target: $(grep -a -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') inputs, no check broke"
done
