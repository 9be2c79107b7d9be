// The tests' own hands inside GNOME Shell (with-gnome.sh enables it): input
// through Clutter virtual devices, as a person's pointer and keyboard would
// give it, and the shell's view of its windows for the tests to check.
// Nothing of the program goes through here, and it answers any caller: it
// only ever runs in a test's private session.
/* exported init */
const {Gio, GLib, Clutter, Meta} = imports.gi;
const Main = imports.ui.main;

const BUS_NAME = 'org.palquin.TestInput';
const OBJECT_PATH = '/org/palquin/TestInput';
const INTERFACE = `<node>
  <interface name="org.palquin.TestInput">
    <method name="PointerMove">
      <arg type="d" name="x" direction="in"/>
      <arg type="d" name="y" direction="in"/>
    </method>
    <method name="PointerButton">
      <arg type="u" name="button" direction="in"/>
      <arg type="b" name="pressed" direction="in"/>
    </method>
    <method name="Key">
      <arg type="u" name="keyval" direction="in"/>
      <arg type="b" name="pressed" direction="in"/>
    </method>
    <method name="Activate">
      <arg type="u" name="window" direction="in"/>
    </method>
    <method name="Windows">
      <arg type="s" name="json" direction="out"/>
    </method>
  </interface>
</node>`;

class TestInput {
    constructor() {
        const seat = Clutter.get_default_backend().get_default_seat();
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
    }

    PointerMove(x, y) {
        this._pointer.notify_absolute_motion(GLib.get_monotonic_time(), x, y);
    }

    PointerButton(button, pressed) {
        this._pointer.notify_button(GLib.get_monotonic_time(), button,
            pressed ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
    }

    Key(keyval, pressed) {
        this._keyboard.notify_keyval(GLib.get_monotonic_time(), keyval,
            pressed ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
    }

    // As a person picks a window (Alt+Tab, a click on its title).
    Activate(id) {
        const window = global.display.list_all_windows().find(w => w.get_stable_sequence() === id);
        if (!window)
            throw new Error(`no window ${id}`);
        Main.activateWindow(window, global.display.get_current_time_roundtrip());
    }

    // Every window, in the order the shell stacks them (lowest first).
    Windows() {
        const display = global.display;
        const windows = display.sort_windows_by_stacking(display.list_all_windows());
        const [, , mods] = global.get_pointer();
        return JSON.stringify({
            modifiers: mods & Clutter.ModifierType.MODIFIER_MASK,
            windows: windows.map(w => {
                const r = w.get_frame_rect();
                return {
                    id: w.get_stable_sequence(),
                    title: w.get_title(),
                    app_id: w.get_wm_class(),
                    pid: w.get_pid(),
                    type: w.get_window_type(),
                    normal: w.get_window_type() === Meta.WindowType.NORMAL,
                    above: w.is_above(),
                    focused: display.focus_window === w,
                    x: r.x, y: r.y, width: r.width, height: r.height,
                };
            }),
        });
    }
}

class Extension {
    enable() {
        this._input = new TestInput();
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this._input);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        Gio.bus_unown_name(this._nameId);
        this._object.unexport();
        this._object = null;
        this._input = null;
    }
}

function init() {
    return new Extension();
}
