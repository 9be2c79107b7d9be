#!/usr/bin/env bash
# What a packager reads besides the program, as the build made it: the
# AppStream metainfo, validated, and the manual pages, rendered.
#   package_files_test.sh PROGRAM VERSION METAINFO SCREENSHOTS_DIR MAN_PAGE JA_MAN_PAGE
set -euo pipefail

program="$1"
version="$2"
metainfo="$3"
screenshots="$4"
pages=("$5" "$6")
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-package-files.XXXXXX")"
trap 'rm -rf "$work"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/install_lib.sh"

# --- 1. The metainfo ---------------------------------------------------------
# The machine has no network: the addresses' reachability is not checked.
if appstreamcli validate --pedantic --no-net "$metainfo" >"$work/validate.txt" 2>&1; then
    ok "appstreamcli validate --pedantic finds nothing"
else
    fail "appstreamcli validate --pedantic:"$'\n'"$(cat "$work/validate.txt")"
fi
grep -qF "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
grep -qF '<launchable type="desktop-id">palquin.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch palquin.desktop"
while read -r picture; do
    [ -f "$screenshots/$picture" ] || fail "the metainfo shows $picture, which docs/screenshots lacks"
done < <(sed -n 's|.*<image>.*/\([^/<]*\)</image>.*|\1|p' "$metainfo")
[ "$(grep -c '<image>' "$metainfo")" = "$(ls "$screenshots" | wc -l)" ] ||
    fail "the metainfo shows $(grep -c '<image>' "$metainfo") of the $(ls "$screenshots" | wc -l) screenshots"

# --- 2. The manual pages -----------------------------------------------------
# Each renders without a warning at the widths of common terminals, and
# names every option the program's help names.
options="$(env -u DISPLAY -u WAYLAND_DISPLAY LANG=C.UTF-8 "$program" --help | grep -oE -- '--[a-z-]+' | sort -u)"
for page in "${pages[@]}"; do
    warned=""
    for width in 60 80 120; do
        warnings="$(LC_ALL=C.UTF-8 MANWIDTH=$width man --warnings -l "$page" 2>&1 >/dev/null)"
        [ -z "$warnings" ] || warned+="at $width columns: $warnings"$'\n'
    done
    [ -z "$warned" ] && ok "man -l $page renders without warnings" || fail "man -l $page: $warned"
    text="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)"
    for word in $options date.ini .palquin.lock .date.ini.tmp- QT_QPA_PLATFORM QT_LOGGING_RULES current-key "Palquin $version"; do
        grep -qF -- "$word" <<<"$text" || fail "$page does not name $word"
    done
done

finish_checks "all package file checks passed"
