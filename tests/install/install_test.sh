#!/usr/bin/env bash
# The install of a build, checked as a user would meet it:
#   install_test.sh CMAKE BUILD_DIR APPSTREAM_ID
# Runs inside with-x11.sh (a window manager up, for the start and the close).
set -euo pipefail

cmake_bin="$1"
build="$2"
appstream_id="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-install.XXXXXX")"
source "$(dirname "${BASH_SOURCE[0]}")/install_lib.sh"
cleanup() {
    [ -n "$palquin_pid" ] && kill "$palquin_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- 1. Into a folder the user chose: the layout, and nothing else ----------
# A relative folder whose name holds what the entry has to quote.
mkdir -p "$work/home"
cd "$work/home"
"$cmake_bin" --install "$build" --prefix "apps/Pal quin's \$HOME %f \"1\" (x);&" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
prefix="$work/home/apps/Pal quin's \$HOME %f \"1\" (x);&"
cd "$work"
check_layout "$prefix" "$appstream_id"

# --- 2. The entry starts the installed program and shows its icon -----------
desktop="$prefix/share/applications/palquin.desktop"
[ "$(head -n1 "$desktop")" = "[Desktop Entry]" ] || fail "the entry does not start with its group"
grep -q '@' "$desktop" && fail "the entry holds an unreplaced @VARIABLE@"
[ "$(entry_value "$desktop" Type)" = Application ] || fail "Type is not Application"
program="$(entry_program "$desktop")" || program=""
if [ "$program" = "$prefix/palquin" ]; then
    ok "Exec names the installed program by its absolute path, quoted"
else
    fail "Exec '$(entry_value "$desktop" Exec)' gives '$program'"
fi
icon="$(unescape_value "$(entry_value "$desktop" Icon)")"
if [ "$icon" = "$prefix/share/icons/hicolor/256x256/apps/palquin.png" ]; then
    ok "Icon names the installed icon"
else
    fail "Icon is '$icon'"
fi

# --- 2b. The GNOME Shell extensions answer the installed program -----------
for u in $uuids; do
    named="$(cat "$prefix/$extensions/$u/program" 2>/dev/null || true)"
    if [ "$named" = "$prefix/palquin" ]; then
        ok "$u names the installed program by its absolute path"
    else
        fail "$u names '$named' as its program"
    fi
done

# --- 3. Only the system's libraries, no path into the build -----------------
check_system_libraries "$prefix/palquin"

# --- 4. Started by its entry from elsewhere, it keeps date.ini beside itself -
check_starts_and_keeps_its_file "$program"

# --- 5. Staged with DESTDIR, the entry names the final place ----------------
DESTDIR="$work/stage" "$cmake_bin" --install "$build" --prefix /opt/palquin >"$work/stage.log" 2>&1 ||
    { cat "$work/stage.log" >&2; fail "cmake --install with DESTDIR"; }
staged="$work/stage/opt/palquin/share/applications/palquin.desktop"
[ -x "$work/stage/opt/palquin/palquin" ] || fail "DESTDIR: no program in the staged prefix"
if [ -f "$staged" ] && [ "$(entry_program "$staged")" = /opt/palquin/palquin ] &&
   [ "$(entry_value "$staged" Icon)" = /opt/palquin/share/icons/hicolor/256x256/apps/palquin.png ]; then
    ok "with DESTDIR the entry names the prefix, not the staging folder"
else
    fail "DESTDIR: the entry reads Exec=$(entry_value "$staged" Exec 2>/dev/null) Icon=$(entry_value "$staged" Icon 2>/dev/null)"
fi
for u in $uuids; do
    named="$(cat "$work/stage/opt/palquin/$extensions/$u/program" 2>/dev/null || true)"
    [ "$named" = /opt/palquin/palquin ] || fail "DESTDIR: $u names '$named' as its program"
done

finish_checks "all install checks passed"
