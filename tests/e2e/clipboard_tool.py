#!/usr/bin/python3
"""The clipboard as other programs see it, on the X display of $DISPLAY.

    clipboard_tool.py read
        prints "targets NAME..." and "text HEX" (UTF-8) of the clipboard now,
        or "empty" when no one owns it
    clipboard_tool.py manager LOG READY
        a clipboard manager: owns CLIPBOARD_MANAGER and, when a program that
        ends hands its clipboard over (SAVE_TARGETS), saves what the clipboard
        holds as "saved targets NAME..." and "saved text HEX" lines in LOG, or
        "saved nothing"; creates READY once it owns the selection
"""

import sys

from Xlib import X, Xatom, display
from Xlib.protocol import event

d = display.Display()
window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
atom = d.intern_atom
CLIPBOARD, TARGETS, UTF8 = atom("CLIPBOARD"), atom("TARGETS"), atom("UTF8_STRING")
MANAGER, SAVE_TARGETS = atom("CLIPBOARD_MANAGER"), atom("SAVE_TARGETS")
PROPERTY = atom("PALQUIN_TEST_CLIPBOARD")


def owner_id(selection):
    owner = d.get_selection_owner(selection)
    return getattr(owner, "id", owner)


def convert(target):
    """The clipboard converted to `target`, or None."""
    window.convert_selection(CLIPBOARD, target, PROPERTY, X.CurrentTime)
    d.flush()
    while True:
        e = d.next_event()
        if e.type == X.SelectionNotify and getattr(e.requestor, "id", e.requestor) == window.id:
            break
    if e.property == X.NONE:
        return None
    value = window.get_full_property(PROPERTY, X.AnyPropertyType, sizehint=1 << 16)
    window.delete_property(PROPERTY)
    return value.value if value else None


def contents():
    """Lines that tell what the clipboard holds."""
    if owner_id(CLIPBOARD) == X.NONE:
        return ["nothing"]
    targets = convert(TARGETS)
    names = [d.get_atom_name(a) for a in targets] if targets is not None else []
    text = convert(UTF8)
    if isinstance(text, str):
        text = text.encode("utf-8", "surrogateescape")
    lines = ["targets " + " ".join(names)]
    lines.append("text " + (bytes(text).hex() if text is not None else ""))
    return lines


def manage(log, ready):
    window.set_selection_owner(MANAGER, X.CurrentTime)
    d.flush()
    if owner_id(MANAGER) != window.id:
        sys.exit("could not own CLIPBOARD_MANAGER")
    open(ready, "w").close()
    while True:
        e = d.next_event()
        if e.type != X.SelectionRequest:
            continue
        saved = e.selection == MANAGER and e.target == SAVE_TARGETS
        if saved:
            with open(log, "a") as out:
                for line in contents():
                    out.write("saved " + line + "\n")
        reply = event.SelectionNotify(time=e.time, requestor=e.requestor, selection=e.selection,
                                      target=e.target, property=e.property if saved else X.NONE)
        e.requestor.send_event(reply, event_mask=0)
        d.flush()


if sys.argv[1] == "read":
    for line in contents():
        print(line if line != "nothing" else "empty")
else:
    manage(sys.argv[2], sys.argv[3])
