#!/usr/bin/env bash
# The tree's own style and checks (.clang-format, .clang-tidy).
#   lint.sh format        applies the style to every source file
#   lint.sh check-format  fails, naming the files, where a file is not in it
#   lint.sh tidy [BUILD]  clang-tidy on every file the build compiles (build/)
set -euo pipefail
cd "$(dirname "$0")/.."
# The sources of our own: the generated table is left as it is made.
sources() {
  git ls-files '*.cpp' '*.h' '*.c' | grep -v '^src/profile/cp932_table\.cpp$'
}
case "${1:-}" in
  format)
    sources | xargs clang-format -i ;;
  check-format)
    bad=()
    while IFS= read -r f; do
      clang-format --dry-run -Werror "$f" 2>/dev/null || bad+=("$f")
    done < <(sources)
    if [ ${#bad[@]} -gt 0 ]; then
      printf 'not in the style of .clang-format (scripts/lint.sh format):\n' >&2
      printf '  %s\n' "${bad[@]}" >&2
      exit 1
    fi ;;
  tidy)
    build="${2:-build}"
    # Only what the build compiles, so every file has its flags.
    mapfile -t files < <(sources | grep '\.cpp$' | while read -r f; do
      grep -q "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"; done)
    # Our own headers only: a build folder's generated ones (moc, Wayland
    # protocols) lie under src/ and tests/ too.
    run-clang-tidy-14 -quiet -p "$build" -j "$(nproc)" \
      -header-filter="^$PWD/(src|tests|bench|fuzz)/" "${files[@]}" ;;
  *)
    echo "usage: $0 format | check-format | tidy [BUILD_DIR]" >&2; exit 2 ;;
esac
