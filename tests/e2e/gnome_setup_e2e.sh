#!/usr/bin/env bash
# The GNOME set-up as a user makes it from a running session, each login a
# GNOME Shell of its own (with-gnome.sh) on one user's folders, so that a
# later login finds what an earlier one left:
#   1. palquin --install-desktop run inside the shell; at the next login the
#      extension runs, with nothing else done;
#   2. the README's commands by hand: its links, a new login, its enable
#      commands; then the extension runs.
#   gnome_setup_e2e.sh CMAKE BUILD_DIR README
# As root, the sessions are an unprivileged user's (as-test-user.sh).
set -euo pipefail

cmake_bin="$1"
build="$2"
readme="$3"
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$here/../scripts"
work="$(mktemp -d "${TMPDIR:-/tmp}/palquin-gnome-setup.XXXXXX")"
trap 'rm -rf "$work"' EXIT

source "$here/gnome_lib.sh"
user="$(install_for_session "$cmake_bin" "$build" "$work" --owned)" || exit 1

# The README's two blocks of GNOME commands (the links, then the enabling),
# for an install in this test's folder instead of ~/.local/share/palquin,
# and the session's data folder where the README has its default.
awk '/by hand, for an install in/ { on = 1 } on && /^```sh$/ { n++; inside = 1; next }
     inside && /^```$/ { inside = 0; if (n == 2) exit; next }
     inside { print n, $0 }' "$readme" |
    sed -e "s|~/.local/share/palquin/|$work/prefix/|g" \
        -e 's|~/.local/share/gnome-shell|"${XDG_DATA_HOME:-$HOME/.local/share}"/gnome-shell|g' \
        >"$work/readme.txt"
grep '^1 ' "$work/readme.txt" | cut -d' ' -f2- >"$work/links.sh"
grep '^2 ' "$work/readme.txt" | cut -d' ' -f2- >"$work/enable.sh"
grep -q '^ln -s ' "$work/links.sh" && grep -q '^gnome-extensions enable ' "$work/enable.sh" ||
    { echo "FAIL: the README's GNOME commands were not found" >&2; cat "$work/readme.txt" >&2; exit 1; }

# In a session: whether the program's extension comes on the bus in time.
cat >"$work/runs.sh" <<'SCRIPT'
for _ in $(seq 150); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.palquin.Shell 2>/dev/null |
        grep -q true && exit 0
    sleep 0.1
done
exit 1
SCRIPT
# Commands as a user types them, one at a time.
cat >"$work/by-hand.sh" <<'SCRIPT'
while IFS= read -r command; do
    bash -c "$command" || exit 1
    sleep 1
done <"$1"
SCRIPT
chmod a+r "$work"/*.sh

# One login: with-gnome.sh with the given arguments; says how it went.
mkdir "$work/out"
chown "$user" "$work/out"
cat >"$work/login.sh" <<SCRIPT
what="\$1"; shift
if bash "$scripts/with-gnome.sh" "\$@" >>"$work/out/session.log" 2>&1; then
    echo "ok: \$what"
else
    echo "FAIL: \$what" >&2
    grep -v dbus-daemon "$work/out/session.log" | tail -n 15 >&2
    exit 1
fi
SCRIPT
chmod a+r "$work/login.sh"

# Each way by a user of folders of its own (one keyring run each).
failures=0
bash "$scripts/as-test-user.sh" bash "$scripts/with-keyring.sh" bash -c "
    bash '$work/login.sh' 'set up from inside a running shell' -- '$work/prefix/palquin' --install-desktop &&
    bash '$work/login.sh' 'the extension runs at the next login' -- bash '$work/runs.sh'" ||
    failures=$((failures + 1))
bash "$scripts/as-test-user.sh" bash "$scripts/with-keyring.sh" bash -c "
    bash '$work/login.sh' 'the README links, then a new login' -- bash '$work/by-hand.sh' '$work/links.sh' &&
    bash '$work/login.sh' 'the README enable commands, and the extension runs' -- \
        bash -c 'bash $work/by-hand.sh $work/enable.sh && bash $work/runs.sh'" ||
    failures=$((failures + 1))
[ "$failures" -eq 0 ]
