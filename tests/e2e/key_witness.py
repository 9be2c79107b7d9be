#!/usr/bin/python3
"""Every key pressed on the X display of $DISPLAY, whichever window has the
focus, XTest's keys included (the RECORD extension sees them as the server
takes them from its devices).

    key_witness.py READY
        prints "press NAME" (the key's unshifted keysym, such as v or
        Control_L) at every key press; creates READY once it records
"""

import sys

from Xlib import X, XK, display
from Xlib.ext import record
from Xlib.protocol import rq

ready = sys.argv[1]
names = {getattr(XK, n): n[3:] for n in dir(XK) if n.startswith("XK_")}
local = display.Display()
recording = display.Display()
context = recording.record_create_context(
    0, [record.AllClients],
    [{"core_requests": (0, 0), "core_replies": (0, 0),
      "ext_requests": (0, 0, 0, 0), "ext_replies": (0, 0, 0, 0),
      "delivered_events": (0, 0), "device_events": (X.KeyPress, X.KeyPress),
      "errors": (0, 0), "client_started": False, "client_died": False}])


def heard(reply):
    if reply.category == record.StartOfData:
        open(ready, "w").close()
        return
    if reply.category != record.FromServer or reply.client_swapped:
        return
    data = reply.data
    while len(data):
        event, data = rq.EventField(None).parse_binary_value(data, recording.display, None, None)
        if event.type == X.KeyPress:
            keysym = local.keycode_to_keysym(event.detail, 0)
            print("press", names.get(keysym, keysym), flush=True)


recording.record_enable_context(context, heard)
