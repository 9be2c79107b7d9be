#!/usr/bin/env bash
# Runs a command as an unprivileged user: as it is when the caller is not
# root; as root, as the user palquin-e2e (or $PALQUIN_TEST_USER), made first
# when it does not exist. For what refuses to run as root, such as sway.
#
#   as-test-user.sh command [args...]
#
# Everything the command is given must be readable by that user. Ends with
# status 77 (a skipped test, for CTest's SKIP_RETURN_CODE) and says why when
# it can neither run as such a user nor make one.
set -u

if [ "$(id -u)" -ne 0 ]; then
    exec "$@"
fi

user="${PALQUIN_TEST_USER:-palquin-e2e}"
skip() { echo "SKIPPED: $* (as root, the test needs an unprivileged user)" >&2; exit 77; }

if ! id -u "$user" >/dev/null 2>&1; then
    command -v useradd >/dev/null || skip "no useradd to make the user $user"
    # Another test running at the same moment may make it first.
    useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$user" 2>/dev/null || id -u "$user" >/dev/null 2>&1 ||
        skip "could not make the user $user"
fi
command -v setpriv >/dev/null || skip "no setpriv to become $user"
uid="$(id -u "$user")"
gid="$(id -g "$user")"
# A folder of the user's own for temporary files: the caller's may not be
# writable by it.
tmp="$(mktemp -d "${TMPDIR:-/tmp}/palquin-user.XXXXXX")" || skip "no temporary folder"
chown "$uid:$gid" "$tmp"
status=0
env -u XDG_RUNTIME_DIR HOME="$tmp" USER="$user" LOGNAME="$user" TMPDIR="$tmp" \
    setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$@" || status=$?
rm -rf "$tmp"
exit "$status"
