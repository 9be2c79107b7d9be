#!/usr/bin/python3
# A stand-in for the program's GNOME Shell extension on the session bus, as
# the back-end sees it, scripted by the test through a second interface:
#   shell_standin.py [--deny]
# --deny answers every call of org.palquin.Shell with AccessDenied, as the
# extension answers a program it was not installed with. Paste answers after
# a moment, as the shell does once the window has the focus.
import sys
from gi.repository import Gio, GLib

XML = """<node>
  <interface name="org.palquin.Shell">
    <method name="RecentWindow"><arg type="u" direction="out"/></method>
    <method name="OwnWindows"><arg type="a(us)" direction="out"/></method>
    <method name="Paste"><arg type="u" direction="in"/><arg type="b" direction="out"/></method>
    <method name="MakeAbove"><arg type="u" direction="in"/></method>
    <method name="UnmakeAbove"><arg type="u" direction="in"/></method>
    <method name="MoveFrame">
      <arg type="u" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <signal name="WindowsChanged"/>
  </interface>
  <interface name="org.palquin.TestShell">
    <method name="Script">
      <arg type="u" name="recent" direction="in"/>
      <arg type="a(us)" name="own" direction="in"/>
      <arg type="b" name="typed" direction="in"/>
    </method>
    <method name="Tell"/>
    <method name="Calls"><arg type="as" direction="out"/></method>
  </interface>
</node>"""

deny = "--deny" in sys.argv
state = {"recent": 0, "own": [], "typed": True, "calls": []}
node = Gio.DBusNodeInfo.new_for_xml(XML)


def call(connection, sender, path, interface, method, params, invocation):
    args = params.unpack()
    if interface == "org.palquin.TestShell":
        if method == "Script":
            state["recent"], state["own"], state["typed"] = args
        elif method == "Tell":
            connection.emit_signal(None, path, "org.palquin.Shell", "WindowsChanged", None)
        elif method == "Calls":
            invocation.return_value(GLib.Variant("(as)", (state["calls"],)))
            return
        invocation.return_value(None)
        return
    state["calls"].append(" ".join([method] + [str(a) for a in args]))
    if deny:
        invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "not the program")
    elif method == "RecentWindow":
        invocation.return_value(GLib.Variant("(u)", (state["recent"],)))
    elif method == "OwnWindows":
        invocation.return_value(GLib.Variant("(a(us))", (state["own"],)))
    elif method == "Paste":
        typed = state["typed"]
        GLib.timeout_add(50, lambda: invocation.return_value(GLib.Variant("(b)", (typed,))) or False)
    else:
        invocation.return_value(None)


def registered(connection, name):
    for interface in node.interfaces:
        connection.register_object("/org/palquin/Shell", interface, call, None, None)


Gio.bus_own_name(Gio.BusType.SESSION, "org.palquin.Shell", Gio.BusNameOwnerFlags.NONE,
                 registered, None, lambda c, n: loop.quit())
loop = GLib.MainLoop()
loop.run()
