#!/usr/bin/env bash
# The main window natively on GNOME Shell 43, pasting through the program's
# extension, installed as a user installs the program:
#   gnome_e2e.sh CMAKE BUILD_DIR TARGET_WINDOW
# Installs the build with `cmake --install` into a folder of the test's own
# and runs wayland_e2e.sh on the installed program, in a headless GNOME
# Shell session (with-gnome.sh) whose user set the program up for the
# desktop (palquin --install-desktop: both builds of the extension copied
# and enabled) before the shell started, as before logging in. As root, the session is an unprivileged user's
# (as-test-user.sh), who owns the install, as one who installed it.
set -euo pipefail

cmake_bin="$1"
build="$2"
target="$3"
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$here/../scripts"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-gnome-e2e.XXXXXX")"
trap 'rm -rf "$work"' EXIT

source "$here/gnome_lib.sh"
install_for_session "$cmake_bin" "$build" "$work" --owned >/dev/null || exit 1
PALQUIN_E2E_INSTALLED=1 bash "$scripts/as-test-user.sh" bash "$scripts/with-keyring.sh" \
    bash "$scripts/with-gnome.sh" --before "'$work/prefix/palquin' --install-desktop" \
    -- bash "$here/wayland_e2e.sh" "$work/prefix/palquin" "$target"
