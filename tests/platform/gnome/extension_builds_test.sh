#!/usr/bin/env bash
# Loads one build of the GNOME Shell extension under gjs, outside any shell,
# with stand-ins for the shell's modules (extension_builds_test.js):
#   extension_builds_test.sh 43|45 EXTENSIONS_DIR UUID
# EXTENSIONS_DIR holds the builds as the install lays them out. The test
# runs on a session bus of its own, on a copy of the build whose `program`
# names gjs: the extension then answers the test.
set -euo pipefail

build="$1"
extensions="$2"
uuid="$3"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in gjs glib-compile-resources dbus-run-session; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
# Meta's and Clutter's typelibs come with the shell's own mutter, beside the
# libraries they load.
mutter="$(ls -d /usr/lib/*/mutter-* 2>/dev/null | sort -V | tail -n1)"
[ -f "$mutter/Meta-${mutter##*-}.typelib" ] ||
    { echo "FAIL: no typelibs of GNOME Shell's mutter (gnome-shell is not installed)" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-shell-build.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp -R "$extensions/$uuid" "$work/$uuid"
command -v gjs >"$work/$uuid/program"
if [ "$build" = 43 ]; then
    standins="$here/standins/shell43"
else
    standins="$work/standins.gresource"
    glib-compile-resources --sourcedir="$here/standins/shell45" --target="$standins" \
        "$here/standins/shell45/standins.gresource.xml"
fi
GI_TYPELIB_PATH="$mutter${GI_TYPELIB_PATH:+:$GI_TYPELIB_PATH}" \
LD_LIBRARY_PATH="$mutter${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    dbus-run-session -- gjs -m "$here/extension_builds_test.js" "$build" "$work/$uuid" "$standins"
