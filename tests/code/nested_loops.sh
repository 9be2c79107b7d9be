#!/usr/bin/env bash
# nested_loops.sh SOURCE_DIR
# Fails when the program's own code runs an event loop inside a handler, or
# waits on a reply: a nested loop lets timer ticks and clicks run in the
# middle of an operation. Allowed: the main loop, and the message boxes the
# windows are meant to show modally.
set -euo pipefail
src="$1/src"

# What starts a nested loop, or blocks until an answer comes.
pattern='QEventLoop|\bexec\(|waitFor[A-Z]|processEvents|qWait|QDBusInterface|QDBusReply|QDBus::Block|\.call\(|QMessageBox::(information|warning|critical|question|about)\('

# file:line text, exactly as each allowed use reads.
allowed=(
  'app/main.cpp:    const int status = app.exec();'
  'widgets/look.cpp:    box.exec();'
  'settings/ask.cpp:    return box.exec() == QMessageBox::Ok;'
  # At start, before any window, bounded: the GNOME Shell extension's first
  # answer, due before the program hides its /proc/PID/exe.
  'platform/gnome/gnome_compositor.cpp:    return QDBusConnection::sessionBus().call(message, QDBus::Block, boundMs);'
  # The desktop set-up on the command line, no window at all.
  'app/shell_extension.cpp:    if (!process.waitForFinished(kEnableBoundMs))'
)

status=0
while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  text="${rest#*:}"
  ok=0
  for a in "${allowed[@]}"; do
    [ "$file:$text" = "$a" ] && ok=1 && break
  done
  # Comments may name what they avoid.
  [[ "$text" =~ ^[[:space:]]*// ]] && ok=1
  if [ "$ok" = 0 ]; then
    echo "nested event loop or blocking wait: src/$hit" >&2
    status=1
  fi
done < <(cd "$src" && grep -rnE "$pattern" --include='*.cpp' --include='*.h' . | sed 's|^\./||')
exit "$status"
