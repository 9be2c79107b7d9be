#!/usr/bin/env bash
# The program's GNOME Shell extension in a real GNOME Shell 43, installed as
# a user installs it:
#   gnome_shell_e2e.sh CMAKE BUILD_DIR CALLER
# Installs the build with `cmake --install` into a folder of the test's
# own, puts the tests' caller where the program goes (the extension answers
# only the file its install named), and runs gnome_shell_checks.sh in a
# headless GNOME Shell session with both builds of the extension enabled.
# As root, the session is an unprivileged user's (as-test-user.sh).
set -euo pipefail

cmake_bin="$1"
build="$2"
caller="$3"
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$here/../scripts"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-gnome-install.XXXXXX")"
trap 'rm -rf "$work"' EXIT

source "$here/gnome_lib.sh"
install_for_session "$cmake_bin" "$build" "$work" || exit 1
extensions="$work/prefix/share/gnome-shell/extensions"
program="$(cat "$extensions/palquin-gnome43@palquin.org/program")"
if [ "$program" != "$work/prefix/palquin" ]; then
    echo "FAIL: the extension names '$program' as the program" >&2
    exit 1
fi
cp "$caller" "$program"
# The session's user reads the install and runs the caller from it.
chmod -R a+rX "$work"

status=0
bash "$scripts/as-test-user.sh" bash "$scripts/with-gnome.sh" \
    --extension "$extensions/palquin-gnome43@palquin.org" \
    --extension "$extensions/palquin-gnome45@palquin.org" \
    -- bash "$here/gnome_shell_checks.sh" "$program" || status=$?
exit "$status"
