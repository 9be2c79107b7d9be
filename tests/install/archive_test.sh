#!/usr/bin/env bash
# The release archive, as a user meets it: made by CPack from this build,
# unpacked into a fresh folder, set up for the desktop and started there.
#   archive_test.sh CPACK BUILD_DIR VERSION APPSTREAM_ID
# Runs inside with-x11.sh (a window manager up, for the start and the close).
set -euo pipefail

cpack_bin="$1"
build="$(cd "$2" && pwd -P)"
version="$3"
appstream_id="$4"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-archive.XXXXXX")"
source "$(dirname "${BASH_SOURCE[0]}")/install_lib.sh"
cleanup() {
    [ -n "$palquin_pid" ] && kill "$palquin_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
work="$(cd "$work" && pwd -P)"

# --- 1. The archive, as `cmake --build build --target package` makes it -----
# Made in the test's own folder, so that the build's is left as it was.
"$cpack_bin" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
name="palquin-$version-linux-$(uname -m)"
archive="$work/package/$name.tar.gz"
[ -f "$archive" ] || { echo "FAIL: no $name.tar.gz: $(ls "$work/package")" >&2; exit 1; }
ok "the archive is $name.tar.gz"
tops="$(tar -tzf "$archive" | cut -d/ -f1 | sort -u)"
[ "$tops" = "$name" ] && ok "it holds one folder, $name" || fail "its top holds: $tops"

# --- 2. Unpacked anywhere, it is the install's folder -------------------------
mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
folder="$work/unpacked/$name"
check_layout "$folder" "$appstream_id" archive
if grep -rlF -e "$build" -e _CPack_Packages "$folder" >"$work/leaks.txt"; then
    fail "files that name the build machine's folders: $(cat "$work/leaks.txt")"
else
    ok "no file names a folder of the build machine"
fi
verdict="$(desktop-file-validate "$folder/share/applications/palquin.desktop" 2>&1 || true)"
grep -Eq 'error|warning' <<<"$verdict" && fail "the archive's entry: $verdict"
check_system_libraries "$folder/palquin"

# --- 3. The desktop set-up names where it was unpacked ------------------------
mkdir "$work/home"
HOME="$work/home" env -u XDG_DATA_HOME "$folder/palquin" --install-desktop >"$work/setup.log" 2>&1 ||
    fail "--install-desktop: $(cat "$work/setup.log")"
entry="$work/home/.local/share/applications/palquin.desktop"
if [ -f "$entry" ] && [ "$(entry_program "$entry")" = "$folder/palquin" ] &&
   [ "$(unescape_value "$(entry_value "$entry" Icon)")" = "$folder/share/icons/hicolor/256x256/apps/palquin.png" ]; then
    ok "--install-desktop's entry names the unpacked program and its icon"
else
    fail "--install-desktop's entry: $(cat "$entry" 2>/dev/null) $(cat "$work/setup.log")"
fi

# The GNOME Shell extension's builds, in the user's folder, naming the
# unpacked program (the archive names none); and taken away again.
extensions="$work/home/.local/share/gnome-shell/extensions"
for uuid in palquin-gnome43@palquin.org palquin-gnome45@palquin.org; do
    if [ "$(cat "$extensions/$uuid/program" 2>/dev/null)" = "$folder/palquin" ] &&
       diff -r -x program "$folder/share/gnome-shell/extensions/$uuid" "$extensions/$uuid" >/dev/null; then
        ok "--install-desktop sets up $uuid for the unpacked program"
    else
        fail "$uuid in the user's folder: $(ls -A "$extensions/$uuid" 2>&1) $(cat "$work/setup.log")"
    fi
done
grep -q "log in again" "$work/setup.log" || fail "--install-desktop does not say to log in again: $(cat "$work/setup.log")"
HOME="$work/home" env -u XDG_DATA_HOME "$folder/palquin" --uninstall-desktop >"$work/setup.log" 2>&1 ||
    fail "--uninstall-desktop: $(cat "$work/setup.log")"
[ -z "$(ls -A "$extensions" 2>/dev/null)" ] || fail "--uninstall-desktop left: $(ls -A "$extensions")"

# --- 4. Started from the unpacked folder, it keeps date.ini beside itself ----
check_starts_and_keeps_its_file "$folder/palquin"

finish_checks "all archive checks passed"
