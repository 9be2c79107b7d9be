#!/usr/bin/env bash
# with-keyring.sh PROGRAM [ARGS...]
# Runs PROGRAM against a keyring of its own: a private D-Bus session bus, a
# throwaway HOME and XDG folders, and gnome-keyring's secret service started
# and unlocked before the first call. A service that D-Bus starts on demand
# asks for a password at a prompt and hangs, so it must be running first.
set -euo pipefail

if [ -z "${PALQUIN_KEYRING_SESSION:-}" ]; then
  scratch="$(mktemp -d "${TMPDIR:-/tmp}/palquin-keyring.XXXXXX")"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch"/{home,data,config,cache,run}
  chmod 700 "$scratch/run"
  export HOME="$scratch/home"
  export XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
  export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run"
  # No display: an unlock prompt must fail here, never show on a real screen.
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
  # qtkeychain picks its backend by desktop: keep it on the Secret Service.
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID
  export PALQUIN_KEYRING_SESSION=1
  status=0
  dbus-run-session -- bash "$0" "$@" || status=$?
  exit "$status"
fi

# Inside the session bus from here on.
export PALQUIN_KEYRING_PASSWORD="palquin-test-keyring"
printf '%s' "$PALQUIN_KEYRING_PASSWORD" |
  gnome-keyring-daemon --foreground --unlock --components=secrets >"$XDG_RUNTIME_DIR/daemon.log" 2>&1 &
daemon=$!
source "$(dirname "${BASH_SOURCE[0]}")/processes.sh"
stop_daemon() { stop_processes 5 "$daemon"; }
trap stop_daemon EXIT

has_owner() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true
}
for _ in $(seq 100); do
  has_owner && break
  if ! kill -0 "$daemon" 2>/dev/null; then
    echo "with-keyring.sh: gnome-keyring-daemon ended:" >&2
    cat "$XDG_RUNTIME_DIR/daemon.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! has_owner; then
  echo "with-keyring.sh: org.freedesktop.secrets has no owner after 10 s" >&2
  exit 1
fi

status=0
"$@" || status=$?
exit "$status"
