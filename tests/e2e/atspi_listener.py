#!/usr/bin/python3
"""Records what an accessibility client is told: every event on the bus, and
on SIGUSR1 the properties of every object in the tree.

    atspi_listener.py OUTPUT READY

Writes one JSON object a line to OUTPUT; creates READY once it listens. Each
object property is read on its own: asking a Qt object for all its
properties at once ends the program.
"""

import json
import signal
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

out = open(sys.argv[1], "w", encoding="utf-8")
ready = sys.argv[2]


def write(record):
    out.write(json.dumps(record, ensure_ascii=False) + "\n")
    out.flush()


def safe(read):
    try:
        value = read()
    except Exception as error:  # an object gone, or an interface it lacks
        return "<%s>" % type(error).__name__
    return value


def describe(acc):
    """What a client can read of one object."""
    if acc is None:
        return None
    record = {
        "role": safe(acc.get_role_name),
        "name": safe(acc.get_name),
        "description": safe(acc.get_description),
    }
    interfaces = safe(acc.get_interfaces) or []
    if "Text" in interfaces:
        count = safe(lambda: Atspi.Text.get_character_count(acc))
        record["count"] = count
        if isinstance(count, int):
            record["text"] = safe(lambda: Atspi.Text.get_text(acc, 0, count))
            record["caret"] = safe(lambda: Atspi.Text.get_caret_offset(acc))
            selections = safe(lambda: Atspi.Text.get_n_selections(acc))
            if isinstance(selections, int):
                record["selected"] = []
                for i in range(selections):
                    r = safe(lambda: Atspi.Text.get_selection(acc, i))
                    if not isinstance(r, str) and r is not None:
                        record["selected"].append(
                            safe(lambda: Atspi.Text.get_text(acc, r.start_offset, r.end_offset)))
            line = safe(lambda: Atspi.Text.get_string_at_offset(
                acc, 0, Atspi.TextGranularity.LINE))
            if line is not None and not isinstance(line, str):
                record["line"] = line.content
    if "Value" in interfaces:
        record["value"] = safe(lambda: Atspi.Value.get_current_value(acc))
    return record


def on_event(event):
    data = event.any_data
    if isinstance(data, Atspi.Accessible):
        data = describe(data)
    elif data is not None and not isinstance(data, (str, int, float, bool)):
        data = str(data)
    write({"event": event.type, "detail1": event.detail1, "detail2": event.detail2,
           "data": data, "source": describe(event.source)})


def walk(acc, depth=0):
    if acc is None or depth > 40:
        return
    write({"tree": describe(acc), "depth": depth})
    count = safe(acc.get_child_count)
    for i in range(count if isinstance(count, int) else 0):
        walk(safe(lambda: acc.get_child_at_index(i)), depth + 1)


def snapshot():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = safe(lambda: desktop.get_child_at_index(i))
        if app is not None and not isinstance(app, str):
            walk(app)
    write({"snapshot": "done"})
    return GLib.SOURCE_CONTINUE


def started():
    open(ready, "w").close()
    return GLib.SOURCE_REMOVE


Atspi.init()
listener = Atspi.EventListener.new(on_event)
for kind in ("object:", "window:", "focus:", "document:"):
    listener.register(kind)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, snapshot)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
GLib.idle_add(started)
loop.run()
out.close()
